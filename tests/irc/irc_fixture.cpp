// tests/irc/irc_fixture.cpp — the loopback-connected module fixture, and the probe on the telemetry receiver.
#include "irc_fixture.h"

#include "core/state.h"
#include "irc/irc.h"
#include "sim/sim.h"

namespace irctest {

std::vector<std::pair<std::string, std::string>>& TelemetryCalls() {
    static std::vector<std::pair<std::string, std::string>> calls;
    return calls;
}

int& Greetings() {
    static int greetings = 0;
    return greetings;
}

}  // namespace irctest

// The test binary is linked with --wrap for flotilla::HandleTelemetry: the dispatcher's calls land here,
// so the tests see exactly what reaches the receiver, without the receiver acting on it.
extern "C" void __wrap__ZN8flotilla15HandleTelemetryEPKcS1_(const char* text, const char* sender) {
    irctest::TelemetryCalls().emplace_back(text, sender);
}

// Likewise for flotilla::GreetChannel, the send on joining the telemetry channel (the telemetry tests show what
// it sends): the tests here count the calls.
extern "C" void __wrap__ZN8flotilla12GreetChannelEv() { ++irctest::Greetings(); }

namespace irctest {

std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool feed = c == '\n';
        piece += (c < 32 || c >= 128) ? ' ' : static_cast<char>(c);
        if (feed || piece.size() == 36) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

std::vector<std::string> WrappedPieces(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (text.size() - start > 36) {
        size_t blank = text.rfind(' ', start + 35);
        size_t end = blank == std::string::npos || blank <= start ? start + 36 : blank + 1;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

void IrcModuleTest::SetUpFiles() {
    if (serverWord_.empty()) serverWord_ = "127.0.0.1:" + std::to_string(server_.port());
    dir_.Write("netMFD.ini", std::string(kNick) + " 0 0 x " + serverWord_ + "\n");
}

void IrcModuleTest::SetUp() {
    TelemetryCalls().clear();
    ModuleTest::SetUp();
}

void IrcModuleTest::TearDown() {
    ModuleTest::TearDown();
    TelemetryCalls().clear();
}

bool IrcModuleTest::OpenAndAccept(bool welcome) {
    AddShip("GL-01");
    sim::OpenDisplay(0, 256, 220);
    if (!flotilla::connected || !server_.Accept()) return false;
    bool registered = server_.WaitFor("USER Orbiteer X X FlotillaMFD\n");
    wireSeen_ = server_.Received(0).size();
    if (welcome) Deliver(":irc.test 001 pilot :Welcome\r\n");
    return registered;
}

void IrcModuleTest::Deliver(const std::string& bytes) {
    server_.Send(bytes);
    flotilla::PollSocket();
}

std::string IrcModuleTest::Wire(int quietMs) {
    // Lines sent one after another may arrive in separate pieces: read until nothing more has come for quietMs.
    size_t size = server_.Received(0).size();
    for (;;) {
        size_t now = server_.Received(quietMs).size();
        if (now == size) break;
        size = now;
    }
    const std::string& all = server_.Received(0);
    std::string fresh = all.substr(wireSeen_);
    wireSeen_ = all.size();
    return fresh;
}

std::vector<std::string> IrcModuleTest::RowTexts() {
    std::vector<std::string> texts;
    for (const testsupport::Row& r : Rows()) texts.push_back(r.text);
    return texts;
}

bool IrcModuleTest::Shows(const std::string& text, COLORREF colour) {
    std::vector<testsupport::Row> rows = Rows();
    std::vector<std::string> pieces = Pieces(text);
    for (size_t start = 0; start + pieces.size() <= rows.size(); ++start) {
        bool all = true;
        for (size_t k = 0; k < pieces.size() && all; ++k)
            all = rows[start + k].text == pieces[k] && rows[start + k].colour == colour;
        if (all) return true;
    }
    return false;
}

std::vector<std::string> IrcModuleTest::LoggedPieces() {
    std::vector<std::string> pieces;
    for (const std::string& line : LogLines())
        if (line.size() >= 2) pieces.push_back(line.substr(1, line.size() - 2));
    return pieces;
}

void IrcModuleTest::Run(double seconds) { sim::Advance(seconds); }

}  // namespace irctest
