// tests/support/ngircd.cpp — starting, stopping and linking ngircd processes for integration tests.
#include "support/ngircd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

int serverCount = 0;

bool PortAccepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

std::string NgircdServer::Program() {
    for (const char* p : {"/usr/sbin/ngircd", "/usr/local/sbin/ngircd", "/usr/bin/ngircd"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

NgircdServer::NgircdServer() : NgircdServer(Options{}) {}

NgircdServer::NgircdServer(const Options& options) : options_(options) {
    ++serverCount;
    if (options_.name.empty()) options_.name = "irc" + std::to_string(serverCount) + ".flotilla.test";
    port_ = FreeLoopbackPort();
}

NgircdServer::~NgircdServer() { Stop(); }

void NgircdServer::Link(NgircdServer& a, NgircdServer& b, const std::string& password) {
    a.peers_.push_back(Peer{b.name(), b.port(), password, true});
    b.peers_.push_back(Peer{a.name(), a.port(), password, false});
}

// The server runs in the foreground (-n) as whoever starts it. Started as root, ngircd gives up its
// privileges for the user "nobody" after reading this file, so nothing it needs later lies in the
// (private) test directory: no PID file, no MOTD file, and the log goes to its standard error.
void NgircdServer::WriteConfig() const {
    std::ostringstream c;
    c << "[Global]\n"
      << "Name = " << options_.name << "\n"
      << "Info = Flotilla test server\n"
      << "Listen = 127.0.0.1\n"
      << "Ports = " << port_ << "\n"
      << "MotdPhrase = Flotilla test server\n"
      << "AdminInfo1 = Flotilla tests\n"
      << "AdminInfo2 = 127.0.0.1\n"
      << "AdminEMail = tests@flotilla.test\n"
      << "[Limits]\n"
      << "ConnectRetry = 5\n"
      << "MaxConnectionsIP = 0\n"
      << "MaxNickLength = " << options_.maxNickLength << "\n"
      << "PingTimeout = " << options_.pingTimeout << "\n"
      << "PongTimeout = " << options_.pongTimeout << "\n"
      << "[Options]\n"
      << "DNS = no\n"
      << "Ident = no\n"
      << "PAM = no\n";
    for (const Peer& p : peers_) {
        c << "[Server]\n"
          << "Name = " << p.name << "\n"
          << "Host = 127.0.0.1\n"
          << "MyPassword = " << p.password << "\n"
          << "PeerPassword = " << p.password << "\n";
        if (p.active) c << "Port = " << p.port << "\n";
    }
    dir_.Write("ngircd.conf", c.str());
}

bool NgircdServer::WaitUntilAccepting(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "ngircd exited at start-up: " + Log();
            return false;
        }
        if (PortAccepts(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "ngircd did not accept connections on port " + std::to_string(port_) + ": " + Log();
    return false;
}

bool NgircdServer::Start(int timeoutMs) {
    if (Running()) return true;
    std::string program = Program();
    if (program.empty()) {
        error_ = "ngircd is not installed (apt-get install ngircd)";
        return false;
    }
    WriteConfig();
    std::string conf = dir_.path() + "/ngircd.conf";
    std::string log = dir_.path() + "/ngircd.log";
    pid_ = fork();
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        execl(program.c_str(), "ngircd", "-n", "-f", conf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (WaitUntilAccepting(timeoutMs)) return true;
    Stop();
    return false;
}

void NgircdServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

bool NgircdServer::Restart(int timeoutMs) {
    Stop();
    return Start(timeoutMs);
}

std::string NgircdServer::Log() const { return dir_.Read("ngircd.log"); }

}  // namespace testsupport
