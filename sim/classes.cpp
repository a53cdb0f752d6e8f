// sim/classes.cpp — whether a vessel class has its file config/<class>.cfg, as the simulator's loader decides.
//
// The simulator runs on a file system that ignores letter case and names subdirectories of a class with a
// backslash; here every path component is matched without regard to case and '\' or '/' both separate.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "sim/world.h"

namespace fs = std::filesystem;

namespace sim::detail {
namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Walks parts[i..] below dir; several entries may differ only in case, so each one is tried.
bool Walk(const fs::path& dir, const std::vector<std::string>& parts, size_t i) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) return false;
    bool last = i + 1 == parts.size();
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        if (Lower(it->path().filename().string()) != parts[i]) continue;
        bool isDir = it->is_directory(ec);
        if (last ? (!isDir && it->exists(ec)) : (isDir && Walk(it->path(), parts, i + 1))) return true;
    }
    return false;
}

}  // namespace

bool ClassFileExists(const char* cls) {
    std::vector<std::string> parts{"config"};
    std::string part;
    for (const char* c = cls; ; ++c) {
        if (*c == '\\' || *c == '/' || *c == '\0') {
            if (part.empty()) return false;  // empty class, or a leading, doubled or trailing separator
            parts.push_back(Lower(part));
            part.clear();
            if (*c == '\0') break;
        } else {
            part += *c;
        }
    }
    parts.back() += ".cfg";
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return !ec && Walk(cwd, parts, 0);
}

}  // namespace sim::detail
