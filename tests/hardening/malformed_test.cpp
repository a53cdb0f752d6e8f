// tests/hardening/malformed_test.cpp — damaged telemetry, binary and control bytes, oversized and unfinished lines,
// through a real ngircd and, for what a real server never passes (zero bytes, lines beyond 512 bytes, lines
// without an end), through a scripted loopback server: no vessel is created, moved or deleted, no flag
// changes, and the module stays connected and goes on reading.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "core/state.h"
#include "hostile_fixture.h"
#include "irc/irc.h"
#include "sim/sim.h"
#include "support/loopback_server.h"
#include "support/ngircd.h"

namespace hardening {
namespace {

using testsupport::IrcClient;

// Everything after the position of an absolute state message, for a well-formed one.
const std::string kRest = " 0.000000 7660.000000 0.000000 0.000000 0.000000 0.000000 0.100000 0.200000 0.300000";
const std::string kTail = " 123456 deltaglider PeerShip :DeltaGlider [ABS]";

// Telemetry texts that must change nothing, each short enough for a real server's 512-byte lines.
std::vector<std::string> DamagedTexts() {
    return {
        "!Earth 6771000.0 300000.0",                                           // cut short
        "!Earth 6771000.0 abc 0.0" + kRest + kTail,                            // a word for a number
        "!Earth nan 300000.0 0.0" + kRest + kTail,                             // not a number
        "!Earth 6771000.0 inf 0.0" + kRest + kTail,                            // infinite
        "!Earth 1e400 300000.0 0.0" + kRest + kTail,                           // beyond a double
        "!Earth 6771000.0\x01 300000.0 0.0" + kRest + kTail,                   // control byte in a number
        "!Earth 6771000.0 300000.0 0.0" + kRest + " 99999999999 deltaglider PeerShip :DeltaGlider [ABS]",
        "!Earth 6771000.0 300000.0 0.0" + kRest + " 123456 deltaglider " + std::string(200, 'V') +
            " :DeltaGlider [ABS]",                                             // vessel name too long
        "!Earth 6771000.0 300000.0 0.0" + kRest + " 123456 deltaglider PeerShip :" + std::string(260, 'C') +
            " [ABS]",                                                          // class name too long
        "!Earth 6771000.0 300000.0 0.0" + kRest + " 123456 deltaglider PeerShip :DeltaGlider [REL:" +
            std::string(260, 'R') + "]",                                       // tag name too long
        "?pilot 1.0 2.0",                                                      // relative, cut short
        "!", "?", "<", "*", "*POL",
        "\x01\x02\x03\x1b[2J\x7f\x80\xfe\xff",                                 // binary and terminal escapes
        "!\x80\x81\xfe\xff 1 2 3",                                             // binary body, cut short
        "<\xff\xfe -1 -1",                                                     // undock naming nobody here
    };
}

// Other lines a hostile user sends us: odd CTCP, binary private messages, a fake join confirmation.
std::vector<std::string> OddLines(const std::string& nick) {
    return {
        "PRIVMSG " + nick + " :\x01PING",
        "PRIVMSG " + nick + " :\x01\x01\x01\x01",
        "NOTICE " + nick + " :\x01PING \xff\xfe\x01",
        "PRIVMSG " + nick + " :\x02\x03\x04\x1f\x7f\x80\x9b\xff",
        "PRIVMSG #Telemetry :JOIN :#ORBITER " + nick,
    };
}

struct Scene {
    std::vector<std::string> names;
    std::vector<VECTOR3> positions;
    bool connected, telemetryJoined, orbiterJoined, forceUpdate;
};

Scene Snapshot() {
    Scene s{sim::VesselNames(), {}, flotilla::connected, flotilla::telemetryJoined, flotilla::orbiterJoined,
            flotilla::forceUpdate};
    for (const std::string& n : s.names) s.positions.push_back(sim::Status(oapiGetVesselByName(n.c_str())).position);
    return s;
}

void ExpectUnchanged(const Scene& before) {
    Scene now = Snapshot();
    EXPECT_EQ(now.names, before.names);
    ASSERT_EQ(now.positions.size(), before.positions.size());
    for (size_t i = 0; i < now.positions.size(); ++i) {
        EXPECT_EQ(now.positions[i].x, before.positions[i].x) << now.names[i];
        EXPECT_EQ(now.positions[i].y, before.positions[i].y) << now.names[i];
        EXPECT_EQ(now.positions[i].z, before.positions[i].z) << now.names[i];
    }
    EXPECT_TRUE(now.connected);
    EXPECT_EQ(now.telemetryJoined, before.telemetryJoined);
    EXPECT_EQ(now.orbiterJoined, before.orbiterJoined);
    EXPECT_EQ(now.forceUpdate, before.forceUpdate);
    for (const std::string& e : sim::Events())
        EXPECT_TRUE(e.rfind("create", 0) != 0 && e.rfind("delete", 0) != 0 && e.rfind("state", 0) != 0) << e;
}

class DamagedOnNgircd : public HostileOnNgircd {};

TEST_F(DamagedOnNgircd, DamagedTelemetryAndOddBytesChangeNothing) {
    ASSERT_TRUE(OpenAndJoin()) << server_->Log();
    // The server passes on a few lines a second from each client: the damage comes from several.
    const std::vector<std::string> nicks = {"peer", "vandal0", "vandal1", "vandal2", "vandal3"};
    auto clients = Clients(server_->port(), nicks);
    ASSERT_EQ(clients.size(), 5u);
    IrcClient& peer = *clients[0];
    peer.Send("PRIVMSG #Telemetry :" + AbsoluteText({kHome.x, 200000.0, 0.0}));
    ASSERT_TRUE(RunUntil([] { return oapiGetVesselByName("peer") != nullptr; }, 5));
    ASSERT_TRUE(RunFrames(4.0));  // the forced update of first contact and its skip window are over
    Scene before = Snapshot();
    sim::ClearRecords();

    // The peer's own texts are damaged too: its copy must stay where it is.
    std::vector<std::string> lines;
    for (const std::string& text : DamagedTexts()) lines.push_back("PRIVMSG #Telemetry :" + text);
    for (const std::string& line : OddLines(kNick)) lines.push_back(line);
    for (size_t i = 0; i < lines.size(); ++i) clients[i % clients.size()]->Send(lines[i]);
    for (size_t c = 0; c < clients.size(); ++c) clients[c]->Send("PRIVMSG pilot :done");
    bool all = RunUntil(
        [&] {
            for (auto& c : clients) c->Lines(0);
            for (const std::string& nick : nicks)
                if (!Logged("MSG: " + nick + ": done")) return false;
            return true;
        },
        30);
    ASSERT_TRUE(all) << server_->Log();
    ExpectUnchanged(before);

    // Still reading: the peer's next good state moves its copy.
    peer.Send("PRIVMSG #Telemetry :" + AbsoluteText({kHome.x, 201000.0, 0.0}));
    EXPECT_TRUE(RunUntil([] { return sim::Status(oapiGetVesselByName("peer")).position.y == 201000.0; }, 5));
}

// The scripted server stands for a broken or hostile server: it can send anything.
class DamagedFromServer : public testsupport::ModuleTest {
protected:
    void SetUpFiles() override {
        dir_.Write("config/DeltaGlider.cfg", "ClassName = DeltaGlider\n");
        dir_.Write("netMFD.ini", std::string(kNick) + " 0 0 CLIENT 127.0.0.1:" + std::to_string(server_.port()) + "\n");
    }
    void OpenAndJoin() {
        AddShip("GL-01", kHome);
        ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
        ASSERT_TRUE(server_.Accept());
        ASSERT_TRUE(server_.WaitFor("USER Orbiteer X X FlotillaMFD\n"));
        Deliver(":pilot!~pilot@127.0.0.1 JOIN :#Telemetry\r\n");
        ASSERT_TRUE(flotilla::telemetryJoined);
    }
    // Sends bytes and polls until the module has had time to read them all.
    void Deliver(const std::string& bytes) {
        server_.Send(bytes);
        for (int i = 0; i < 20; ++i) {
            flotilla::PollSocket();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static std::string From(const std::string& nick, const std::string& text) {
        return ":" + nick + "!~" + nick + "@127.0.0.1 PRIVMSG #Telemetry :" + text;
    }
    testsupport::LoopbackServer server_;
};

TEST_F(DamagedFromServer, ZeroBytesOverlongAndUnfinishedLinesChangeNothing) {
    OpenAndJoin();
    const std::string good = AbsoluteText({kHome.x, 200000.0, 0.0});
    sim::Advance(5.0);  // past any skip window
    Scene before = Snapshot();
    sim::ClearRecords();

    std::string damage;
    for (const std::string& text : DamagedTexts()) damage += From("vandal", text) + "\r\n";
    for (const std::string& line : OddLines(kNick)) damage += ":vandal!~v@127.0.0.1 " + line + "\r\n";
    damage += From("zero", good) + std::string(1, '\0') + "junk\r\n";          // a zero byte behind a good text
    damage += From("zero", "!Ea" + std::string(1, '\0') + good.substr(3)) + "\r\n";  // and inside one
    damage += From("longer", good + std::string(5000, ' ') + "x") + "\r\n";   // a good head, too long a line
    damage += From("wide", "!" + std::string(600, 'E') + good.substr(6)) + "\r\n";   // body name beyond 511
    std::string binary;
    for (int i = 0; i < 3000; ++i) {
        int b = 1 + i % 255;  // every byte but zero; the line feed stands in for itself only at the end
        binary += static_cast<char>(b == '\n' ? 'n' : b);
    }
    damage += From("binary", binary) + "\r\n";
    damage += "\r\n\r\n:\r\n::::\r\n \r\n!!!!\r\nPRIVMSG\r\n:x PRIVMSG\r\n:x!y PRIVMSG #Telemetry\r\n";
    Deliver(damage);
    // A good text that never ends, then carriage returns only: no line until the line feed, and by then
    // too long a line to take.
    Deliver(From("unended", good));
    std::string crs;
    while (crs.size() < 5000) crs += From("unended", good) + "\r";
    Deliver(crs);
    ExpectUnchanged(before);
    Deliver("\n");
    ExpectUnchanged(before);

    // The reader is back in step: the next good line is taken.
    Deliver(From("goodpeer", good) + "\r\n");
    EXPECT_NE(oapiGetVesselByName("goodpeer"), nullptr);
    for (const char* nobody : {"vandal", "zero", "longer", "wide", "binary", "unended"})
        EXPECT_EQ(oapiGetVesselByName(nobody), nullptr) << nobody;
    EXPECT_TRUE(flotilla::connected);
}

}  // namespace
}  // namespace hardening
