// tests/hostprog/host_fixture.h — runs the real flotilla-host in a fresh working directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace hosttest {

using testsupport::ProcessResult;

// FLOTILLA_BINARY_DIR must expand to a string literal, since it is joined to "/flotilla-host" by
// adjacent-literal concatenation; the tests therefore run the built program by full path, never
// one found on PATH.
inline std::string HostBinary() { return FLOTILLA_BINARY_DIR "/flotilla-host"; }
inline std::string RealModule() { return FLOTILLA_BINARY_DIR "/libflotilla.so"; }

// Splits on '\n' with getline. A final newline adds no empty last element, but an empty line in
// the middle does, so "a\n\nb\n" gives three lines.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class HostTest : public ::testing::Test {
protected:
    // Runs flotilla-host with the arguments in the test's directory.
    ProcessResult Host(std::vector<std::string> args, const std::string& input = "", int timeoutMs = 20000) {
        // args is taken by value, so putting the program path first never changes the caller's
        // vector.
        args.insert(args.begin(), HostBinary());
        return testsupport::RunProcess(args, dir_.path(), input, timeoutMs);
    }
    // netMFD.ini with a nickname and a server where nobody listens.
    void WriteSettings(const std::string& nick) {
        // The nickname is the file's first line and is what the page title later ends with, such
        // as "... - Ace".
        dir_.Write("netMFD.ini", nick + "\n0\n0\nCLIENT\n127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "\n");
    }
    bool Exists(const std::string& relative) const {
        // The tests check flotilla.log and config this way to tell whether the host got as far as
        // loading the module.
        return std::filesystem::exists(std::filesystem::path(dir_.path()) / relative);
    }
    std::string Read(const std::string& relative) const { return dir_.Read(relative); }
    void Write(const std::string& relative, const std::string& text) const { dir_.Write(relative, text); }
    const std::string& Dir() const { return dir_.path(); }

    // gtest builds a new fixture object for every test, so each test gets its own dir_.
    testsupport::TempDir dir_;
};

}  // namespace hosttest
