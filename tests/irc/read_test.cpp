// tests/irc/read_test.cpp — no received line is lost or cut, wherever the reads split the server's data.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "core/state.h"
#include "irc/irc.h"
#include "irc_fixture.h"

namespace irctest {
namespace {

using Calls = std::vector<std::pair<std::string, std::string>>;

// A telemetry message of realistic size (about 170 bytes on the wire), numbered.
std::string Payload(int i) {
    char text[256];
    snprintf(text, sizeof text,
             "ABS %d Earth 6771003.25 -1204.5 330.125 12.5 7660.75 -0.25 0.0010 0.0020 0.0030 1.5707 0.7853 3.1415 "
             "1700000000.123 DeltaGlider",
             i);
    return text;
}

std::string Sender(int i) { return "peer" + std::to_string(i % 7); }

std::string WireLine(int i) { return ":" + Sender(i) + "!~p@127.0.0.1 PRIVMSG #Telemetry :" + Payload(i) + "\r\n"; }

// The first count numbered lines as one stream, and the receiver calls they must become.
std::string Stream(int count, Calls& expected) {
    std::string stream;
    for (int i = 0; i < count; ++i) {
        stream += WireLine(i);
        expected.push_back({Payload(i), Sender(i)});
    }
    return stream;
}

class Reads : public IrcModuleTest {
protected:
    // Polls until the receiver has seen count calls or a second has passed.
    void DrainUntil(size_t count) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (TelemetryCalls().size() < count && std::chrono::steady_clock::now() < end) {
            flotilla::PollSocket();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

TEST_F(Reads, EverySplitPointOfALinePair) {
    ASSERT_TRUE(OpenAndAccept());
    std::string pair = WireLine(1) + WireLine(2);
    Calls expected;
    for (size_t cut = 1; cut < pair.size(); ++cut) {
        Deliver(pair.substr(0, cut));
        Deliver(pair.substr(cut));
        expected.push_back({Payload(1), Sender(1)});
        expected.push_back({Payload(2), Sender(2)});
    }
    DrainUntil(expected.size());
    EXPECT_EQ(TelemetryCalls(), expected);
}

TEST_F(Reads, TwoThousandLinesCutAtRandomPoints) {
    ASSERT_TRUE(OpenAndAccept());
    Calls expected;
    std::string stream = Stream(2000, expected);
    std::mt19937 random(20040515);
    std::uniform_int_distribution<size_t> size(1, 700);
    for (size_t at = 0; at < stream.size();) {
        size_t n = std::min(size(random), stream.size() - at);
        Deliver(stream.substr(at, n));
        at += n;
    }
    DrainUntil(expected.size());
    EXPECT_EQ(TelemetryCalls(), expected);
}

TEST_F(Reads, BurstLargerThanOneReadArrivesWhole) {
    ASSERT_TRUE(OpenAndAccept());
    Calls expected;
    std::string stream = Stream(2000, expected);
    // All at once: the module reads at most 4095 bytes a poll, so the reads cut lines wherever they fall.
    std::thread sender([&] { server_.Send(stream); });
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TelemetryCalls().size() < expected.size() && std::chrono::steady_clock::now() < end)
        flotilla::PollSocket();
    sender.join();
    EXPECT_EQ(TelemetryCalls(), expected);
}

TEST_F(Reads, OverlongLineIsDroppedWholeAndTheNextLineIsRead) {
    ASSERT_TRUE(OpenAndAccept());
    const std::string head = ":peer!~p@127.0.0.1 PRIVMSG #Telemetry :";
    // 4095 bytes before the line feed (the carriage return counts) is the longest line taken.
    std::string longest = head + std::string(4095 - head.size() - 1, 'a') + "\r\n";
    std::string tooLong = head + std::string(4096 - head.size() - 1, 'b') + "\r\n";
    std::string stream = longest + tooLong + WireLine(5) + tooLong + tooLong + WireLine(6);
    for (size_t at = 0; at < stream.size(); at += 1000) Deliver(stream.substr(at, 1000));
    DrainUntil(3);
    Calls expected = {{std::string(4095 - head.size() - 1, 'a'), "peer"}, {Payload(5), Sender(5)}, {Payload(6), Sender(6)}};
    EXPECT_EQ(TelemetryCalls(), expected);
    EXPECT_TRUE(flotilla::connected);
}

TEST_F(Reads, UnfinishedLineWaitsForItsEnd) {
    ASSERT_TRUE(OpenAndAccept());
    Deliver("PING :one\r\nPING :two\r\nPING :thr");
    EXPECT_EQ(Wire(), "PONG :one\nPONG :two\n");
    Deliver("ee\r\n");
    EXPECT_EQ(Wire(), "PONG :three\n");
}

}  // namespace
}  // namespace irctest
