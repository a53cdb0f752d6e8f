// tests/support/process.h — runs a program as a child process with pipes, for tests of the real binaries.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;    // the exit status, or -1 when killed by a signal or timed out
    int signal = 0;       // the signal that ended it, if any
    bool timedOut = false;
    std::string out;      // everything it wrote to stdout
    std::string err;      // and to stderr
};

// Runs argv[0] with the arguments in cwd, feeds it input on stdin (then closes stdin) and waits at
// most timeoutMs; a child still running then is killed.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input = "",
                         int timeoutMs = 20000);

// In a forked child before exec (after any change of user): the child gets SIGTERM when the process that
// forked it, parent, ends, and exits at once when that has happened already. A test killed part-way through
// then leaves nothing running.
void DieWithParent(pid_t parent);

// A running child with pipes on stdin, stdout and stderr, for conversations while it runs.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& cwd);
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Write(const std::string& text);
    void CloseInput();
    // Sends a signal to the child.
    void Signal(int sig);
    // Reads stdout until it holds text (from the start of the output); false on time-out or end.
    bool WaitForOutput(const std::string& text, int timeoutMs = 5000);
    // Reads the next whole line of stdout; false on time-out or end of output.
    bool ReadLine(std::string& line, int timeoutMs = 5000);
    // Waits for the child to end, then drains its output; kills it after timeoutMs.
    ProcessResult Wait(int timeoutMs = 10000);
    const std::string& Output() const { return out_; }

private:
    bool Pump(int timeoutMs);  // moves available output into the buffers; false at end or time-out
    pid_t pid_ = -1;
    int in_ = -1, outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    size_t lineStart_ = 0;
};

}  // namespace testsupport
