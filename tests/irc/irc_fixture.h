// tests/irc/irc_fixture.h — the module on the simulated host, connected to a scripted loopback IRC server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/loopback_server.h"
#include "support/module_fixture.h"

namespace irctest {

// Every call the dispatcher made to the telemetry receiver: (text, sender), oldest first.
std::vector<std::pair<std::string, std::string>>& TelemetryCalls();
// Calls of the greeting on joining the telemetry channel.
int& Greetings();

// The console pieces a text becomes: at most 36 characters, a line feed ends a piece as a blank, control
// bytes and bytes of 128 and above show as blanks.
std::vector<std::string> Pieces(const std::string& text);
// The pieces of one of the connection's own longer lines, which it breaks at the last blank that keeps a
// piece within 36 characters (the blank shown at the piece's end).
std::vector<std::string> WrappedPieces(const std::string& text);

constexpr const char* kNick = "pilot";

class IrcModuleTest : public testsupport::ModuleTest {
protected:
    void SetUpFiles() override;
    void SetUp() override;
    void TearDown() override;

    // Opens the page, which connects to the loopback server; accepts the module's connection and takes
    // its NICK and USER lines, then welcomes the nickname unless told not to. False when the module did not
    // connect.
    bool OpenAndAccept(bool welcome = true);
    // Sends bytes from the server and has the module poll once.
    void Deliver(const std::string& bytes);
    // What the module has sent since the last call, once nothing more has come for quietMs.
    std::string Wire(int quietMs = 100);
    // The rows' texts in order, and whether a row with this text and colour is shown.
    std::vector<std::string> RowTexts();
    bool Shows(const std::string& text, COLORREF colour);
    // The log's pieces (without their quotes).
    std::vector<std::string> LoggedPieces();
    // Frames of the virtual clock until seconds have passed.
    void Run(double seconds);

    // The settings file's fifth word: where the module connects.
    std::string serverWord_;
    testsupport::LoopbackServer server_;
    size_t wireSeen_ = 0;
};

}  // namespace irctest
