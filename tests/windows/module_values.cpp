// tests/windows/module_values.cpp — the module-wide values the settings reader fills, without the rest of the
// module (whose other parts need a host).
#include "core/state.h"

namespace flotilla {

char nickname[kNameLength + 1] = "StupidUser";
bool serverMode = false;
char serverHost[256] = "localhost";
int serverPort = kDefaultServerPort;

}  // namespace flotilla
