// tests/support/temp_dir.cpp — temporary working directories for tests.
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "flotilla-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory, so the pattern holds the
    // final path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& content) const {
    fs::path p = fs::path(path_) / relative;
    // This throws when a component of the path is already a file, which Generator's Put relies on.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string TempDir::Read(const std::string& relative) const {
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened yields an empty string.
    ss << in.rdbuf();
    return ss.str();
}

void TempDir::MakeDir(const std::string& relative) const { fs::create_directories(fs::path(path_) / relative); }

ChangeDir::ChangeDir(const std::string& dir) {
    old_ = fs::current_path().string();
    // If this throws, construction fails and no restore is attempted.
    fs::current_path(dir);
}

ChangeDir::~ChangeDir() {
    std::error_code ec;
    fs::current_path(old_, ec);
}

}  // namespace testsupport
