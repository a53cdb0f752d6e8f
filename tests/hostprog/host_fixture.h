// tests/hostprog/host_fixture.h — runs the real flotilla-host in a fresh working directory.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace hosttest {

using testsupport::ProcessResult;

inline std::string HostBinary() { return FLOTILLA_BINARY_DIR "/flotilla-host"; }
inline std::string RealModule() { return FLOTILLA_BINARY_DIR "/libflotilla.so"; }

// A loopback port that nothing listens on, so the module's connection attempts fail at once.
inline int ClosedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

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
        args.insert(args.begin(), HostBinary());
        return testsupport::RunProcess(args, dir_.path(), input, timeoutMs);
    }
    // netMFD.ini with a nickname and a server where nobody listens.
    void WriteSettings(const std::string& nick) {
        dir_.Write("netMFD.ini", nick + "\n0\n0\nCLIENT\n127.0.0.1:" + std::to_string(ClosedPort()) + "\n");
    }
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::path(dir_.path()) / relative);
    }
    std::string Read(const std::string& relative) const { return dir_.Read(relative); }
    void Write(const std::string& relative, const std::string& text) const { dir_.Write(relative, text); }
    const std::string& Dir() const { return dir_.path(); }

    testsupport::TempDir dir_;
};

}  // namespace hosttest
