// core/settings.h — reading netMFD.ini: nickname, server mode and the optional IRC server word.
#pragma once

namespace flotilla {

// Reads the settings file from the current directory into nickname, serverMode, serverHost and serverPort.
// A missing file leaves the defaults; a field that does not read stops reading.
void ReadSettings(const char* path = "netMFD.ini");
// The same, from text already in memory (len bytes, no terminator needed).
void ParseSettings(const char* text, unsigned long len);

}  // namespace flotilla
