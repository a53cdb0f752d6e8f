// tests/support/temp_dir.h — a fresh working directory per test, removed afterwards.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    // Writes a file below the directory, creating its parent directories.
    void Write(const std::string& relative, const std::string& content) const;
    std::string Read(const std::string& relative) const;
    void MakeDir(const std::string& relative) const;

private:
    std::string path_;
};

// Changes into a directory for the lifetime of the object.
class ChangeDir {
public:
    explicit ChangeDir(const std::string& dir);
    ~ChangeDir();

private:
    std::string old_;
};

}  // namespace testsupport
