// tests/support/loopback_server.h — a scripted TCP server on 127.0.0.1 that records the bytes a client sends.
#pragma once

#include <string>

namespace testsupport {

class LoopbackServer {
public:
    // Listens on 127.0.0.1 on a free port; backlog as given.
    explicit LoopbackServer(int backlog = 4);
    ~LoopbackServer();
    int port() const { return port_; }
    // Accepts one client, waiting at most timeoutMs; false on time-out.
    bool Accept(int timeoutMs = 2000);
    bool HasClient() const { return client_ >= 0; }
    // Sends bytes to the accepted client.
    bool Send(const std::string& bytes);
    // Everything received so far, after waiting up to waitMs for more to arrive.
    const std::string& Received(int waitMs = 50);
    // Waits until the received bytes contain text; false on time-out.
    bool WaitFor(const std::string& text, int timeoutMs = 2000);
    void ClearReceived() { received_.clear(); }
    // Closes the client connection (the server stays listening).
    void CloseClient();
    // Stops listening.
    void CloseListener();

private:
    void Drain(int waitMs);
    int listen_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::string received_;
};

}  // namespace testsupport
