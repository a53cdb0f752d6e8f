// tests/support/ngircd.h — a real IRC server (ngircd) for integration tests, on 127.0.0.1 on a free port.
#pragma once

#include <string>
#include <vector>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace testsupport {

class NgircdServer {
public:
    struct Options {
        std::string name;       // server name, must hold a dot; default "ircN.flotilla.test"
        int pingTimeout = 120;  // seconds of silence before the server PINGs a client
        int pongTimeout = 20;   // seconds the server waits for the PONG before it drops the client
        int maxNickLength = 31;
        bool ipv6 = false;      // listens on ::1 as well, on the same port
    };

    NgircdServer();
    explicit NgircdServer(const Options& options);
    ~NgircdServer();  // stops the server
    NgircdServer(const NgircdServer&) = delete;
    NgircdServer& operator=(const NgircdServer&) = delete;

    // Starts ngircd in the foreground and waits until the port accepts connections; false (with the
    // reason in error()) when it does not come up within timeoutMs.
    bool Start(int timeoutMs = 10000);
    // SIGTERM, then waits for the process to end (SIGKILL after a grace period).
    void Stop();
    // Stop and Start again on the same port.
    bool Restart(int timeoutMs = 10000);
    bool Running() const { return process_.Running(); }

    int port() const { return port_; }
    const std::string& name() const { return options_.name; }
    const std::string& error() const { return error_; }
    // What the server printed (its log), for failure messages.
    std::string Log() const;

    // Links two servers (server-to-server, with passwords) before either is started: a's config gets a
    // [Server] block that connects to b, b's one that accepts a.
    static void Link(NgircdServer& a, NgircdServer& b, const std::string& password);

    // The path of the ngircd program, or empty when it is not installed.
    static std::string Program();

private:
    struct Peer {
        std::string name;
        int port;
        std::string password;
        bool active;  // this side connects
    };
    void WriteConfig() const;

    Options options_;
    TempDir dir_;
    int port_ = 0;
    std::string error_;
    std::vector<Peer> peers_;
    ServerProcess process_;  // last: stopped before the directory goes
};

}  // namespace testsupport
