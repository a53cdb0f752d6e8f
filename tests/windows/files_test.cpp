// tests/windows/files_test.cpp — the log file and the settings file as a Windows installation has them: the log
// written in text mode (CRLF line ends), a settings file saved by a Windows editor (CRLF) read alike.
#include <cstring>
#include <string>

#include "check.h"
#include "core/settings.h"
#include "core/state.h"
#include "mfd/console.h"

using namespace flotilla;
using wintest::Fail;

namespace flotilla {
extern char startLine[1024];  // what the file code last said at start-up (module_values.cpp)
}

namespace {

void LogLinesEndInCrLf() {
    wintest::WriteFile("flotilla.log", "\"left from the last run\"\r\n");
    ResetLog();
    CHECK_EQ_STR(wintest::ReadFile("flotilla.log"), "");
    LogPiece("Joined #TELEMETRY");
    LogPiece("Parsed: alice > Earth");
    LogPiece("");
    CHECK_EQ_STR(wintest::ReadFile("flotilla.log"), "\"Joined #TELEMETRY\"\r\n\"Parsed: alice > Earth\"\r\n\"\"\r\n");
}

void LogStartsWhenMissing() {
    LogPiece("first");  // no ResetLog: the append creates the file
    CHECK_EQ_STR(wintest::ReadFile("flotilla.log"), "\"first\"\r\n");
}

void LogThatCannotBeOpenedLosesPiecesSilently() {
    wintest::MakeDir("flotilla.log");  // a folder in the log's place
    startLine[0] = 0;
    ResetLog();
    LogPiece("lost");
    CHECK_EQ_STR(wintest::ReadFile("flotilla.log"), "<missing>");
    CHECK_EQ_STR(startLine, "flotilla.log is not a regular file");
}

void SettingsThatAreNotAFileAreLeftAlone() {
    wintest::MakeDir("netMFD.ini");  // a folder in the settings file's place
    snprintf(nickname, sizeof nickname, "Kestrel");
    startLine[0] = 0;
    ReadSettings();
    CHECK_EQ_STR(nickname, "Kestrel");
    CHECK_EQ_STR(startLine, "netMFD.ini is not a regular file");
}

void ReadsSettingsSavedOnWindows() {
    struct {
        const char* name;
        const char* file;
        const char* nick;
        bool server;
        const char* host;
        int port;
    } cases[] = {
        {"one field a line, CRLF", "Kestrel\r\n0\r\n0\r\nSERVER\r\n127.0.0.1:7000\r\n", "Kestrel", true, "127.0.0.1", 7000},
        {"one line, CRLF", "Kestrel 0 0 CLIENT irc.example.net\r\n", "Kestrel", false, "irc.example.net", 6667},
        {"no server word, CRLF", "Kestrel\r\n0\r\n0\r\nCLIENT\r\n", "Kestrel", false, "localhost", 6667},
    };
    for (const auto& c : cases) {
        snprintf(nickname, sizeof nickname, "StupidUser");
        snprintf(serverHost, sizeof serverHost, "localhost");
        serverPort = 6667;
        wintest::WriteFile("netMFD.ini", c.file);
        ReadSettings();
        std::string label = std::string(c.name) + ": ";
        if (strcmp(nickname, c.nick) != 0) Fail(__FILE__, __LINE__, label + "nickname " + wintest::Visible(nickname));
        if (serverMode != c.server) Fail(__FILE__, __LINE__, label + "server mode");
        if (strcmp(serverHost, c.host) != 0) Fail(__FILE__, __LINE__, label + "host " + wintest::Visible(serverHost));
        if (serverPort != c.port) Fail(__FILE__, __LINE__, label + "port " + std::to_string(serverPort));
    }
}

// What start-up said, with the line breaks put in at blanks turned back into blanks.
std::string StartLine() {
    std::string line = startLine;
    for (char& c : line)
        if (c == '\n') c = ' ';
    return line;
}

// The values stand, and the first page names the Windows folder and what to do.
void MissingSettingsLeaveTheValuesAsTheyAre() {
    snprintf(nickname, sizeof nickname, "Kestrel");
    snprintf(serverHost, sizeof serverHost, "irc.example.net");
    startLine[0] = 0;
    ReadSettings();
    CHECK_EQ_STR(nickname, "Kestrel");
    CHECK_EQ_STR(serverHost, "irc.example.net");
    std::string line = StartLine();
    if (line.rfind("no netMFD.ini in ", 0) != 0 || line.find(":\\") == std::string::npos ||
        line.find(": flying as Kestrel on irc.example.net:6667; write one (see INSTALL.txt) and restart") ==
            std::string::npos)
        Fail(__FILE__, __LINE__, "said " + wintest::Visible(line));
}

// Notepad saves "netMFD.ini.txt" while Explorer shows "netMFD.ini": the page names the real file. A name
// that differs only in letter case is the file itself on Windows.
void NearSettingsNamesAreNamed() {
    wintest::WriteFile("netMFD.ini.txt", "Kestrel 0 0 CLIENT\r\n");
    startLine[0] = 0;
    ReadSettings();
    CHECK_EQ_STR(StartLine(), "found netMFD.ini.txt: rename it to netMFD.ini and restart");

    snprintf(nickname, sizeof nickname, "StupidUser");
    wintest::WriteFile("NETMFD.INI", "Kestrel 0 0 CLIENT\r\n");
    startLine[0] = 0;
    ReadSettings();
    CHECK_EQ_STR(nickname, "Kestrel");
    CHECK_EQ_STR(startLine, "");
}

}  // namespace

extern const wintest::Case kFileCases[] = {
    {"files: log lines end in CRLF", LogLinesEndInCrLf},
    {"files: the log starts when missing", LogStartsWhenMissing},
    {"files: a folder in the log's place loses the pieces, and is said", LogThatCannotBeOpenedLosesPiecesSilently},
    {"files: reads settings saved on Windows", ReadsSettingsSavedOnWindows},
    {"files: a missing settings file changes nothing, and is said", MissingSettingsLeaveTheValuesAsTheyAre},
    {"files: a settings file of a near name is named", NearSettingsNamesAreNamed},
    {"files: a folder in the settings file's place is left alone, and said", SettingsThatAreNotAFileAreLeftAlone},
};
extern const int kFileCaseCount = sizeof kFileCases / sizeof kFileCases[0];
