// tests/support/socket_probe.h — finding this process's own TCP connection to a loopback port, to look at the
// options the code under test set on it.
#pragma once

namespace testsupport {

// The descriptor of a TCP socket of this process connected to 127.0.0.1:port (the client side), or -1.
int SocketConnectedTo(int port);

}  // namespace testsupport
