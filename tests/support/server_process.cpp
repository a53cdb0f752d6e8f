// tests/support/server_process.cpp — spawning, waiting for and stopping a server program for integration tests.
#include "support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/process.h"

namespace testsupport {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// In the child: stdin from /dev/null, stdout and stderr appended to the log.
void RedirectOutput(const char* logPath) {
    // O_APPEND makes several spawns that share one log add to it instead of overwriting it; if the
    // open fails, the child keeps the test's own stdout and stderr.
    int out = open(logPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
        close(out);
    }
    int in = open("/dev/null", O_RDONLY);
    // A server that reads stdin sees end of file at once instead of sharing the test's input.
    if (in >= 0) dup2(in, 0);
}

}  // namespace

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr = Loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t len = sizeof addr;
    // getsockname reads back the port the kernel picked for port 0; closing the socket then frees
    // that port for the server to bind.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

bool PortAccepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr = Loopback(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

std::string FindProgram(const std::string& name) {
    // The directories are tried in this order, and the first executable match wins.
    for (const char* dir : {"/usr/sbin/", "/usr/local/sbin/", "/usr/bin/"}) {
        std::string path = dir + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

std::optional<RunAs> NobodyWhenRoot() {
    if (geteuid() != 0) return std::nullopt;
    const passwd* pw = getpwnam("nobody");
    if (!pw) return std::nullopt;
    return RunAs{pw->pw_uid, pw->pw_gid};
}

// Everything the child needs is made before the fork; between fork and exec it only makes system calls.
// A change of user clears the request to end with the parent, so it comes first.
bool ServerProcess::Spawn(const std::string& program, const std::vector<std::string>& argv,
                          const std::string& logPath, const std::optional<RunAs>& runAs) {
    // The pointers point into argv's own strings and are built before the fork, so the child only
    // makes system calls; execv needs the trailing null.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Read before the fork, because getpid in the child would return the child's own pid.
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        RedirectOutput(logPath.c_str());
        // Supplementary groups are dropped and the gid is set while still root, since neither is
        // allowed after setuid. Exit 126 marks a failed change of user and 127 a failed exec;
        // WaitUntilAccepting reports both as kExited.
        if (runAs && (setgroups(0, nullptr) != 0 || setgid(runAs->gid) != 0 || setuid(runAs->uid) != 0)) _exit(126);
        DieWithParent(parent);
        execv(program.c_str(), args.data());
        _exit(127);
    }
    return true;
}

ServerProcess::Started ServerProcess::WaitUntilAccepting(const std::vector<int>& ports, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // WNOHANG returns pid_ only once the child has ended; reaping it here and clearing pid_
        // makes a later Stop return at once.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return Started::kExited;
        }
        bool all = true;
        // An empty port list counts as accepting, as soon as the child is seen still running.
        for (int port : ports) all = all && PortAccepts(port);
        if (all) return Started::kAccepting;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Started::kTimedOut;
}

void ServerProcess::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid returns 0 while the child runs; any other result ends the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid_, SIGKILL);
            // The blocking wait reaps the child after SIGKILL.
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

}  // namespace testsupport
