// tests/hardening/hostile_fixture.h — the module in-process on the simulated host's real clock, connected to a
// real IRC server, with every line it sends recorded and every frame timed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/irc_client.h"
#include "support/module_fixture.h"
#include "support/ngircd.h"

namespace hardening {

constexpr const char* kNick = "pilot";
constexpr VECTOR3 kHome{6771000.0, 0.0, 0.0};  // where the user's own vessel, GL-01, flies

// One line the module handed to SendLine (all but NICK and USER), with the host time it went.
struct SentLine {
    double at;
    std::string text;
};
std::vector<SentLine>& SentLines();

// An absolute state message as a peer's module writes it, for a vessel at pos around Earth.
std::string AbsoluteText(VECTOR3 pos);
// Lines among lines that contain text.
int CountContaining(const std::vector<std::string>& lines, const std::string& text);

// True for a line that carries one of our own state messages, as another member of the channel sees it
// (the server writes the channel name its own way).
bool IsOwnState(const std::string& line);

// Test clients, registered side by side (servers make each new client wait a moment) and, when channel is
// given, joined to it; empty (with a test failure) when one of them does not get there.
std::vector<std::unique_ptr<testsupport::IrcClient>> Clients(int port, const std::vector<std::string>& nicks,
                                                             const std::string& channel = "#Telemetry");

class HostileTest : public testsupport::ModuleTest {
protected:
    // Starts the server the module is to connect to, before the module loads; false (with a failure) if it
    // does not come up.
    virtual bool StartServer() = 0;
    // The port the module connects to.
    virtual int ModulePort() = 0;
    void SetUpFiles() override;
    void SetUp() override;

    // Adds GL-01, opens the page (which connects) and runs frames until the telemetry channel is joined.
    bool OpenAndJoin(double seconds = 10.0);
    // Frames for seconds of real time, about one every 5 ms, calling pump between frames (clients read,
    // answer their server's PINGs, flood). Records the longest frame. False as soon as the module is found
    // disconnected after a frame.
    bool RunFrames(double seconds, const std::function<void()>& pump = nullptr);

    double maxFrameMs_ = 0.0;
    long frames_ = 0;
};

// The module against a real ngircd of its own.
class HostileOnNgircd : public HostileTest {
protected:
    bool StartServer() override {
        server_ = std::make_unique<testsupport::NgircdServer>();
        bool ok = server_->Start();
        EXPECT_TRUE(ok) << server_->error();
        return ok;
    }
    int ModulePort() override { return server_->port(); }
    std::unique_ptr<testsupport::NgircdServer> server_;
};

}  // namespace hardening
