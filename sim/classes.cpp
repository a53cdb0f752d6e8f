// sim/classes.cpp — whether a vessel class has its file (config/vessels/<class>.cfg or config/<class>.cfg), as
// the simulator's loader decides.
//
// The simulator runs on a file system that ignores letter case and names subdirectories of a class with a
// backslash; here every path component is matched without regard to case and '\' or '/' both separate.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "hostrules/rules.h"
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
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return false;
    char paths[hostrules::kClassFolders][1024];
    for (int which = 0; which < hostrules::kClassFolders; ++which)
        if (!hostrules::ClassFilePath(cls, which, '/', paths[which], sizeof paths[which])) return false;
    // Spelt as on disk, the file is found at once, as the simulator's file system finds any spelling; only
    // another spelling needs the folders read.
    for (const char* path : paths)
        if (!std::strstr(path, "..") && fs::is_regular_file(cwd / path, ec)) return true;
    for (const char* path : paths) {
        std::vector<std::string> parts;
        std::string part;
        for (const char* c = path;; ++c) {
            if (*c == '/' || *c == '\0') {
                parts.push_back(Lower(part));
                part.clear();
                if (*c == '\0') break;
            } else {
                part += *c;
            }
        }
        if (Walk(cwd, parts, 0)) return true;
    }
    return false;
}

}  // namespace sim::detail
