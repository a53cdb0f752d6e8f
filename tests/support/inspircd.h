// tests/support/inspircd.h — a real InspIRCd 3 for integration tests, on 127.0.0.1, with strict flood limits
// on the port the module uses and loose ones on the port the test clients use.
#pragma once

#include <string>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace testsupport {

class InspircdServer {
public:
    struct Options {
        std::string name = "irc.flotilla.test";
        // The module's port: a client whose command penalty reaches the threshold is disconnected with
        // "Excess Flood" (fakelag off). Each line costs 1, and the penalty falls by commandRate/1000 a second.
        int threshold = 10;
        int commandRate = 1000;
        // Channels every client joins as it registers (conn_join); empty for none.
        std::string autojoin;
    };

    InspircdServer();
    explicit InspircdServer(const Options& options);
    ~InspircdServer();  // stops the server
    InspircdServer(const InspircdServer&) = delete;
    InspircdServer& operator=(const InspircdServer&) = delete;

    // Starts inspircd in the foreground and waits until both ports accept connections; false (with the
    // reason in error()) when it does not come up within timeoutMs.
    bool Start(int timeoutMs = 10000);
    // SIGTERM, then waits for the process to end (SIGKILL after a grace period).
    void Stop();
    bool Running() const { return process_.Running(); }

    // The port with the strict flood limits, for the module.
    int port() const { return port_; }
    // The port for test clients: flood limits high enough that a test's own floods pass.
    int clientPort() const { return clientPort_; }
    const std::string& name() const { return options_.name; }
    const std::string& error() const { return error_; }
    // What the server printed and logged, for failure messages.
    std::string Log() const;

    // The path of the inspircd program, or empty when it is not installed.
    static std::string Program();

private:
    void WriteConfig() const;

    Options options_;
    TempDir dir_;
    int port_ = 0;
    int clientPort_ = 0;
    std::string error_;
    ServerProcess process_;  // last: stopped before the directory goes
};

}  // namespace testsupport
