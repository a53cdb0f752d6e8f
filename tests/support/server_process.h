// tests/support/server_process.h — a server program run as a child of the test: spawned with its output in a
// log file, waited for until its ports accept connections, stopped; and the loopback port helpers around it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A free TCP port on 127.0.0.1 (bound for a moment and released).
int FreeLoopbackPort();
// Whether 127.0.0.1:port accepts a TCP connection now.
bool PortAccepts(int port);
// The first of the usual install places (/usr/sbin, /usr/local/sbin, /usr/bin) that holds the program name,
// executable; empty when none does.
std::string FindProgram(const std::string& name);

// The account "nobody" when the test runs as root (whom some servers refuse or leave), else nothing.
struct RunAs {
    uid_t uid;
    gid_t gid;
};
std::optional<RunAs> NobodyWhenRoot();

class ServerProcess {
public:
    enum class Started { kAccepting, kExited, kTimedOut };

    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Forks and runs program with argv (argv[0] included), stdin from /dev/null, stdout and stderr appended
    // to logPath, under runAs when given. The child ends with the test process. False when fork fails.
    bool Spawn(const std::string& program, const std::vector<std::string>& argv, const std::string& logPath,
               const std::optional<RunAs>& runAs = std::nullopt);
    // Polls every 20 ms until every port accepts, the process has ended (then it is no longer Running) or
    // timeoutMs has passed.
    Started WaitUntilAccepting(const std::vector<int>& ports, int timeoutMs);
    // SIGTERM, then waits for the process to end (SIGKILL after 5 s).
    void Stop();
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

}  // namespace testsupport
