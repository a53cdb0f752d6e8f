// fuzz/fuzz_settings.cpp — the settings reader on arbitrary file contents.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"
#include "support/harness.h"

// Puts the globals back to the start values each time, because they persist across inputs.
// Whatever the file holds, ParseSettings must leave a nickname of 1 to kNameLength characters with
// no space, tab or line break, a terminated non-empty serverHost, and a port from 1 to 65535.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace flotilla;
    // The start values opcDLLInit gives before it reads the file.
    std::snprintf(nickname, sizeof nickname, "%s", "StupidUser");
    std::snprintf(serverHost, sizeof serverHost, "%s", kDefaultServerHost);
    serverPort = kDefaultServerPort;
    serverMode = true;

    ParseSettings(reinterpret_cast<const char*>(data), size);

    // The search is bounded by the array size, so a nickname left without a terminator is reported
    // instead of read past.
    const void* nickEnd = std::memchr(nickname, '\0', sizeof nickname);
    if (!nickEnd) fuzzsupport::Fail("nickname is not terminated");
    size_t nickLength = static_cast<size_t>(static_cast<const char*>(nickEnd) - nickname);
    if (nickLength > static_cast<size_t>(kNameLength)) fuzzsupport::Fail("nickname of %zu characters", nickLength);
    if (nickLength == 0) fuzzsupport::Fail("empty nickname");
    for (size_t i = 0; i < nickLength; ++i)
        if (nickname[i] == ' ' || nickname[i] == '\n' || nickname[i] == '\r' || nickname[i] == '\t')
            fuzzsupport::Fail("nickname holds white space");
    const void* hostEnd = std::memchr(serverHost, '\0', sizeof serverHost);
    if (!hostEnd || hostEnd == serverHost) fuzzsupport::Fail("server host is not terminated or empty");
    if (serverPort < 1 || serverPort > 65535) fuzzsupport::Fail("server port %d", serverPort);
    return 0;
}
