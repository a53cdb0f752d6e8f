// tests/support/irc_client.h — a plain IRC client for tests: registers, joins, sends lines and waits for lines.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class IrcClient {
public:
    IrcClient() = default;
    ~IrcClient();
    IrcClient(const IrcClient&) = delete;
    IrcClient& operator=(const IrcClient&) = delete;

    // Connects to 127.0.0.1:port (::1 with overIpv6), sends NICK and USER and waits for the welcome (001).
    bool Connect(int port, const std::string& nick, int timeoutMs = 5000, bool overIpv6 = false);
    // Only opens the connection, for a test that speaks the protocol itself (a server link, say).
    bool Open(int port, bool overIpv6 = false);
    // Joins a channel and waits for the end of its name list (366).
    bool Join(const std::string& channel, int timeoutMs = 5000);
    // Sends one line; "\r\n" is added.
    bool Send(const std::string& line);
    // Waits for a line that contains text, among the lines not yet matched by an earlier WaitFor; the
    // line is stored in *found when given. Server PINGs are answered meanwhile.
    bool WaitFor(const std::string& text, int timeoutMs = 5000, std::string* found = nullptr);
    // The text of the next message from nick whose line contains part (what follows the first " :"), among
    // the lines not yet matched; empty on time-out.
    std::string TextFrom(const std::string& nick, const std::string& part, int timeoutMs);
    // Reads what has arrived within waitMs and returns every line received so far (without "\r\n").
    const std::vector<std::string>& Lines(int waitMs = 0);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& nick() const { return nick_; }

private:
    // Reads for at most waitMs; false when the connection is closed.
    bool Pump(int waitMs);
    int fd_ = -1;
    std::string nick_;
    std::string pending_;
    std::vector<std::string> lines_;
    std::vector<bool> matched_;  // lines already returned by WaitFor
};

}  // namespace testsupport
