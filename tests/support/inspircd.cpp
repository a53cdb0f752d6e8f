// tests/support/inspircd.cpp — starting and stopping InspIRCd processes for integration tests.
#include "support/inspircd.h"

#include <unistd.h>

#include <sstream>

namespace testsupport {

// Start treats an empty result as not installed.
std::string InspircdServer::Program() { return FindProgram("inspircd"); }

InspircdServer::InspircdServer() : InspircdServer(Options{}) {}

// Two separate loopback ports are drawn: the configuration gives the "module" connect class to
// port_ and the "clients" class to clientPort_. The loop draws again until they differ.
InspircdServer::InspircdServer(const Options& options) : options_(options) {
    port_ = FreeLoopbackPort();
    do clientPort_ = FreeLoopbackPort();
    while (clientPort_ == port_);
}

// Destroying the object stops the process, so a test that fails early leaves no server behind.
InspircdServer::~InspircdServer() { Stop(); }

// Connect classes are chosen by port. No host name or ident lookups, so nothing leaves the machine; the PID
// file, the log and the MOTD stay in the test's directory.
void InspircdServer::WriteConfig() const {
    const std::string& d = dir_.path();
    // When set, autojoin goes into both connect classes; when empty, the attribute is left out
    // entirely.
    std::string autojoin = options_.autojoin.empty() ? "" : " autojoin=\"" + options_.autojoin + "\"";
    std::ostringstream c;
    c << "<server name=\"" << options_.name << "\" description=\"Flotilla test server\" network=\"FlotillaTest\">\n"
      << "<admin name=\"Flotilla tests\" nick=\"admin\" email=\"tests@flotilla.test\">\n"
      << "<bind address=\"127.0.0.1\" port=\"" << port_ << "\" type=\"clients\">\n"
      << "<bind address=\"127.0.0.1\" port=\"" << clientPort_ << "\" type=\"clients\">\n"
      << "<connect name=\"module\" allow=\"*\" port=\"" << port_ << "\" timeout=\"20\" pingfreq=\"120\""
      << " hardsendq=\"1M\" softsendq=\"10240\" recvq=\"10K\" threshold=\"" << options_.threshold << "\""
      << " commandrate=\"" << options_.commandRate << "\" fakelag=\"no\" localmax=\"200\" globalmax=\"200\""
      << " resolvehostnames=\"no\" useident=\"no\" limit=\"5000\"" << autojoin << ">\n"
      << "<connect name=\"clients\" allow=\"*\" port=\"" << clientPort_ << "\" timeout=\"20\" pingfreq=\"120\""
      << " hardsendq=\"4M\" softsendq=\"1M\" recvq=\"1M\" threshold=\"100000\" commandrate=\"1000000\""
      << " fakelag=\"no\" localmax=\"200\" globalmax=\"200\" resolvehostnames=\"no\" useident=\"no\""
      << " limit=\"5000\"" << autojoin << ">\n"
      << "<module name=\"conn_join\">\n"
      << "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
      << "<pid file=\"" << d << "/inspircd.pid\">\n"
      << "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\"" << d
      << "/ircd.log\">\n"
      << "<files motd=\"" << d << "/motd.txt\">\n"
      << "<options prefixquit=\"Quit: \">\n"
      << "<performance quietbursts=\"yes\" softlimit=\"1024\" somaxconn=\"128\" clonesonconnect=\"no\">\n";
    // Both files go into the test's directory, which the config names for the PID file, the log
    // and the MOTD.
    dir_.Write("inspircd.conf", c.str());
    dir_.Write("motd.txt", "Flotilla test server\n");
}

// Start returns true at once if the server is already running. Otherwise it writes the config and
// runs the server with --nofork so it stays a child of process_, capturing its output in
// inspircd.out. It then waits until both ports accept connections. On exit or timeout, the error
// holds the captured output and log, and the process is stopped.
bool InspircdServer::Start(int timeoutMs) {
    if (Running()) return true;
    std::string program = Program();
    if (program.empty()) {
        error_ = "inspircd is not installed (apt-get install inspircd)";
        return false;
    }
    WriteConfig();
    std::vector<std::string> argv = {"inspircd", "--config", dir_.path() + "/inspircd.conf", "--nofork"};
    // InspIRCd refuses to run as root unless told to; CI runs as root.
    if (geteuid() == 0) argv.push_back("--runasroot");
    if (!process_.Spawn(program, argv, dir_.path() + "/inspircd.out")) {
        error_ = "fork failed";
        return false;
    }
    switch (process_.WaitUntilAccepting({port_, clientPort_}, timeoutMs)) {
        case ServerProcess::Started::kAccepting:
            return true;
        case ServerProcess::Started::kExited:
            error_ = "inspircd exited at start-up: " + Log();
            break;
        case ServerProcess::Started::kTimedOut:
            error_ = "inspircd did not accept connections on ports " + std::to_string(port_) + " and " +
                     std::to_string(clientPort_) + ": " + Log();
            break;
    }
    // Stopping here ensures a start that timed out does not leave a half-started server behind.
    Stop();
    return false;
}

void InspircdServer::Stop() { process_.Stop(); }

// The server's console output comes first, followed by its own log file.
std::string InspircdServer::Log() const { return dir_.Read("inspircd.out") + dir_.Read("ircd.log"); }

}  // namespace testsupport
