// tests/support/ngircd.cpp — starting, stopping and linking ngircd processes for integration tests.
#include "support/ngircd.h"

#include <sys/stat.h>

#include <sstream>

namespace testsupport {

namespace {

int serverCount = 0;

}  // namespace

std::string NgircdServer::Program() { return FindProgram("ngircd"); }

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

// The server runs in the foreground (-n), as "nobody" when the test runs as root (see Start). Nothing it
// needs after start-up lies in the test directory: no PID file, no MOTD file, and the log goes to its
// standard error.
void NgircdServer::WriteConfig() const {
    std::ostringstream c;
    c << "[Global]\n"
      << "Name = " << options_.name << "\n"
      << "Info = Flotilla test server\n"
      << "Listen = " << (options_.ipv6 ? "127.0.0.1,::1" : "127.0.0.1") << "\n"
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

// Started as root, ngircd would give up its privileges for "nobody" by itself, and a change of user makes
// the kernel forget that the server is to end with the test; so it starts as "nobody", which must be able to
// read its configuration.
bool NgircdServer::Start(int timeoutMs) {
    if (Running()) return true;
    std::string program = Program();
    if (program.empty()) {
        error_ = "ngircd is not installed (apt-get install ngircd)";
        return false;
    }
    WriteConfig();
    std::string conf = dir_.path() + "/ngircd.conf";
    std::optional<RunAs> nobody = NobodyWhenRoot();
    if (nobody) {
        chmod(dir_.path().c_str(), 0755);
        chmod(conf.c_str(), 0644);
    }
    if (!process_.Spawn(program, {"ngircd", "-n", "-f", conf}, dir_.path() + "/ngircd.log", nobody)) {
        error_ = "fork failed";
        return false;
    }
    switch (process_.WaitUntilAccepting({port_}, timeoutMs)) {
        case ServerProcess::Started::kAccepting:
            return true;
        case ServerProcess::Started::kExited:
            error_ = "ngircd exited at start-up: " + Log();
            break;
        case ServerProcess::Started::kTimedOut:
            error_ = "ngircd did not accept connections on port " + std::to_string(port_) + ": " + Log();
            break;
    }
    Stop();
    return false;
}

void NgircdServer::Stop() { process_.Stop(); }

bool NgircdServer::Restart(int timeoutMs) {
    Stop();
    return Start(timeoutMs);
}

std::string NgircdServer::Log() const { return dir_.Read("ngircd.log"); }

}  // namespace testsupport
