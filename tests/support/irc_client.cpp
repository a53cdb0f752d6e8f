// tests/support/irc_client.cpp — the plain test IRC client.
#include "support/irc_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

IrcClient::~IrcClient() { Close(); }

// Registration counts as done only when a line holding " 001 <nick>" arrives; any ERROR or
// nick-in-use reply just runs out the time-out.
bool IrcClient::Connect(int port, const std::string& nick, int timeoutMs, bool overIpv6) {
    nick_ = nick;
    if (!Open(port, overIpv6)) return false;
    if (!Send("NICK " + nick) || !Send("USER " + nick + " 0 * :test client")) return false;
    return WaitFor(" 001 " + nick, timeoutMs);
}

// Any earlier connection is closed first, so one client holds at most one socket; a failed connect
// leaves it closed.
bool IrcClient::Open(int port, bool overIpv6) {
    Close();
    fd_ = socket(overIpv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    sockaddr_in6 addr6{};
    addr6.sin6_family = AF_INET6;
    addr6.sin6_addr = in6addr_loopback;
    addr6.sin6_port = htons(static_cast<uint16_t>(port));
    int connectedTo = overIpv6 ? connect(fd_, reinterpret_cast<sockaddr*>(&addr6), sizeof addr6)
                               : connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (connectedTo != 0) {
        Close();
        return false;
    }
    return true;
}

// Success means the end of a name list addressed to this nick arrived, not necessarily the one for
// this channel.
bool IrcClient::Join(const std::string& channel, int timeoutMs) {
    return Send("JOIN " + channel) && WaitFor(" 366 " + nick_, timeoutMs);
}

bool IrcClient::Send(const std::string& line) {
    if (fd_ < 0) return false;
    std::string data = line + "\r\n";
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a peer that has hung up into a false return instead of
        // SIGPIPE.
        ssize_t n = send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool IrcClient::Pump(int waitMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timed-out or interrupted poll is not an error: the connection is still usable.
    if (poll(&p, 1, waitMs) <= 0) return true;
    char buf[8192];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    // Zero (peer closed) or an error both close the socket, so later calls fail at once.
    if (n <= 0) {
        Close();
        return false;
    }
    pending_.append(buf, static_cast<size_t>(n));
    size_t nl;
    // Only complete lines are split off; a partial tail stays in pending_ for the next read.
    while ((nl = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Answered here, because tests may sit in WaitFor longer than the server's ping time-out.
        if (line.compare(0, 5, "PING ") == 0) Send("PONG " + line.substr(5));
        lines_.push_back(line);
        // matched_ runs in step with lines_, index for index.
        matched_.push_back(false);
    }
    return true;
}

bool IrcClient::WaitFor(const std::string& text, int timeoutMs, std::string* found) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The first pass always pumps once, so a zero time-out still reads what is already waiting.
    for (bool first = true;; first = false) {
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (!matched_[i] && lines_[i].find(text) != std::string::npos) {
                if (found) *found = lines_[i];
                matched_[i] = true;
                return true;
            }
        }
        int left = RemainingMs(end);
        if (!first && left == 0) return false;
        // Reads in slices of at most 20 ms and rescans all lines after each, e.g. 50 ms left pumps
        // 20, 20, then 10.
        if (!Pump(left < 20 ? left : 20)) return false;  // reads at least once, even with no time left
    }
}

std::string IrcClient::TextFrom(const std::string& nick, const std::string& part, int timeoutMs) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        std::string line;
        // Each WaitFor consumes a matching line even when another nick sent it, so such lines are
        // skipped for good.
        if (!WaitFor(part, 200, &line)) continue;
        if (line.rfind(":" + nick + "!", 0) == 0) return line.substr(line.find(" :") + 2);
    }
    return "";
}

const std::vector<std::string>& IrcClient::Lines(int waitMs) {
    auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    // do-while: with waitMs 0 this still pumps once without blocking.
    do {
        if (!Pump(RemainingMs(end))) break;
    } while (RemainingMs(end) > 0);
    return lines_;
}

void IrcClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

}  // namespace testsupport
