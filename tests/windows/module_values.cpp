// tests/windows/module_values.cpp — the module-wide values the settings reader fills, without the rest of the
// module (whose other parts need a host).
#include <stdarg.h>
#include <stdio.h>

#include "core/state.h"

namespace flotilla {

char nickname[kNameLength + 1] = "StupidUser";
bool serverMode = false;
char serverHost[256] = "localhost";
int serverPort = kDefaultServerPort;

// What the file code says at start-up (a settings file or log that is not a regular file), kept for the tests.
char startLine[1024];
void SayAtStart(COLORREF, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(startLine, sizeof startLine, format, args);
    va_end(args);
}

}  // namespace flotilla
