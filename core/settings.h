// core/settings.h — reading netMFD.ini: nickname, server mode and the optional IRC server word.
#pragma once

namespace flotilla {

constexpr const char* kSettingsFile = "netMFD.ini";

// Reads the settings file from the current directory into nickname, serverMode, serverHost and serverPort.
// A missing file leaves the defaults; a field that does not read stops reading.
void ReadSettings(const char* path = "netMFD.ini");
// Says, at start-up, that the settings file is missing and what to do: rename a near name (netMFD.ini.txt,
// any letter case) found in the working directory, or write one; ReadSettings calls it for a missing file.
void SaySettingsMissing();
// The same, from text already in memory (len bytes, no terminator needed).
void ParseSettings(const char* text, unsigned long len);

// What the last reading skipped or ignored, and why ("netMFD.ini: ..."), one note a line. The file is read
// at load, before any page exists to show them, so the connection shows them at its first attempt.
constexpr int kSettingsNotes = 4;
constexpr int kSettingsNoteSize = 192;
int SettingsNoteCount();
const char* SettingsNote(int index);  // "" outside 0 .. count-1

}  // namespace flotilla
