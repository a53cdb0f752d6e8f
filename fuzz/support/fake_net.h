// fuzz/support/fake_net.h — control of the scripted socket layer the fuzz targets link instead of real sockets.
#pragma once

#include <cstddef>

namespace fuzzsupport {

// Forgets queued reads and counts; the next connection attempt succeeds.
void NetReset();
// Queues the bytes of one socket read; a read larger than the module's buffer room arrives over several polls.
void NetQueueRead(const char* data, size_t length);
// True while queued bytes wait to be read.
bool NetPending();
// Lines the module has sent since NetReset.
size_t NetLinesSent();

}  // namespace fuzzsupport
