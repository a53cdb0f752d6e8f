// tests/support/inspircd.cpp — starting and stopping InspIRCd processes for integration tests.
#include "support/inspircd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "support/ngircd.h"

namespace testsupport {

namespace {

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

std::string InspircdServer::Program() {
    for (const char* p : {"/usr/sbin/inspircd", "/usr/local/sbin/inspircd", "/usr/bin/inspircd"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

InspircdServer::InspircdServer() : InspircdServer(Options{}) {}

InspircdServer::InspircdServer(const Options& options) : options_(options) {
    port_ = FreeLoopbackPort();
    do clientPort_ = FreeLoopbackPort();
    while (clientPort_ == port_);
}

InspircdServer::~InspircdServer() { Stop(); }

// Connect classes are chosen by port. No host name or ident lookups, so nothing leaves the machine; the PID
// file, the log and the MOTD stay in the test's directory.
void InspircdServer::WriteConfig() const {
    const std::string& d = dir_.path();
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
    dir_.Write("inspircd.conf", c.str());
    dir_.Write("motd.txt", "Flotilla test server\n");
}

bool InspircdServer::WaitUntilAccepting(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "inspircd exited at start-up: " + Log();
            return false;
        }
        if (PortAccepts(port_) && PortAccepts(clientPort_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "inspircd did not accept connections on ports " + std::to_string(port_) + " and " +
             std::to_string(clientPort_) + ": " + Log();
    return false;
}

bool InspircdServer::Start(int timeoutMs) {
    if (Running()) return true;
    std::string program = Program();
    if (program.empty()) {
        error_ = "inspircd is not installed (apt-get install inspircd)";
        return false;
    }
    WriteConfig();
    std::string conf = dir_.path() + "/inspircd.conf";
    std::string out = dir_.path() + "/inspircd.out";
    pid_ = fork();
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        // InspIRCd refuses to run as root unless told to; CI runs as root.
        if (geteuid() == 0)
            execl(program.c_str(), "inspircd", "--config", conf.c_str(), "--nofork", "--runasroot",
                  static_cast<char*>(nullptr));
        else
            execl(program.c_str(), "inspircd", "--config", conf.c_str(), "--nofork", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (WaitUntilAccepting(timeoutMs)) return true;
    Stop();
    return false;
}

void InspircdServer::Stop() {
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

std::string InspircdServer::Log() const { return dir_.Read("inspircd.out") + dir_.Read("ircd.log"); }

}  // namespace testsupport
