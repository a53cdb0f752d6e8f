// telemetry/class_resolve.h — does the local installation hold a configuration file for a vessel class?
#pragma once

namespace flotilla {

constexpr const char* kConfigDir = "config";  // the host's vessel configuration directory
constexpr int kClassTargetSize = 128;  // "config\<class>.cfg" in small letters, terminator included

// Builds the small-letter target "config\<cls>.cfg"; false when it would not fit kClassTargetSize.
bool BuildClassTarget(const char* cls, char* target);

// True when configDir (standing for "config") holds the file of cls where the host opens it: vessels\<cls>.cfg
// or <cls>.cfg, letter case ignored, subfolders named in cls with a backslash. A class that could reach outside
// the folder (a drive, a leading backslash, "..", a forward slash) or through a dot-folder has no file, and
// neither has one whose "config\<cls>.cfg" does not fit kClassTargetSize. Only a file counts, never a folder.
bool HasClassFile(const char* configDir, const char* cls);

}  // namespace flotilla
