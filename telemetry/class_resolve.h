// telemetry/class_resolve.h — does the local installation hold a configuration file for a vessel class?
#pragma once

namespace flotilla {

constexpr const char* kConfigDir = "config";  // the host's vessel configuration directory
constexpr int kClassTargetSize = 128;  // "config\<class>.cfg" in small letters, terminator included

// Builds the small-letter target "config\<cls>.cfg"; false when it would not fit kClassTargetSize.
bool BuildClassTarget(const char* cls, char* target);

// True when the tree under configDir (standing for "config") holds the file of cls: the whole path compared
// in small letters, ".cfg" included, subdirectories named in cls with a backslash, dot-directories never
// entered, a directory named like the file compared rather than entered only when its name begins with ".".
// Only directories whose small-letter name is the next part of the target are enumerated.
bool HasClassFile(const char* configDir, const char* cls);

}  // namespace flotilla
