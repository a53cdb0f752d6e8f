// tests/support/socket_probe.cpp — walks /proc/self/fd for the socket connected to a loopback port.
#include "support/socket_probe.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace testsupport {

int SocketConnectedTo(int port) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    // Each entry name is a descriptor number; "." and ".." are skipped before fstat is reached.
    while (dirent* e = readdir(dir)) {
        int fd = std::atoi(e->d_name);
        struct stat st;
        if (e->d_name[0] == '.' || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // getpeername fails on sockets that are not connected, and non-IPv4 peers are skipped.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) continue;
        // The port is compared in host order; the first matching descriptor is returned.
        if (ntohs(peer.sin_port) == port && peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace testsupport
