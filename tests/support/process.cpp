// tests/support/process.cpp — fork/exec with pipes and a time limit, for tests of the real binaries.
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace testsupport {

namespace {

typedef std::chrono::steady_clock Clock;

int MsLeft(Clock::time_point deadline) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// Reads what is there from fd into buffer; closes and clears fd at end of file.
void Drain(int& fd, std::string& buffer) {
    // One read per call; Pump calls it again whenever poll reports data.
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) buffer.append(chunk, static_cast<size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fd);
        fd = -1;
    }
}

// exitCode is set for a normal exit and signal for a kill; the other field keeps its default.
void Fill(ProcessResult& r, int status) {
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

}  // namespace

// The parent may already have died between fork and prctl, in which case no signal would ever
// come, hence the getppid check.
void DieWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& cwd) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        DieWithParent(parent);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Closing the originals leaves only the dup'd descriptors, so the child's stdin reaches
        // EOF once the parent closes in_.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search: argv[0] must be a path to the program.
        execv(args[0], args.data());
        // 126 and 127 mark a failed chdir and a failed exec, separate from the program's own exit
        // codes.
        _exit(127);
    }
    // The parent drops the child's ends so that reading out/err sees EOF when the child exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    outFd_ = out[0];
    errFd_ = err[0];
    // This is process-wide and stays in effect after this object is gone.
    signal(SIGPIPE, SIG_IGN);  // a child that quits early must not kill the test on the next write
}

// Kills and reaps a child still running, so no zombie outlives the object.
ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, outFd_, errFd_})
        if (fd >= 0) close(fd);
}

bool ChildProcess::Write(const std::string& text) {
    size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return done == text.size();
}

void ChildProcess::CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

void ChildProcess::Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

// False when both pipes are closed or poll timed out, which is what callers loop on.
bool ChildProcess::Pump(int timeoutMs) {
    pollfd fds[2];
    int n = 0;
    if (outFd_ >= 0) fds[n++] = pollfd{outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = pollfd{errFd_, POLLIN, 0};
    if (n == 0) return false;
    if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return false;
    for (int i = 0; i < n; ++i) {
        // POLLHUP is included so that a closed pipe is drained once more and reaches its EOF.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (fds[i].fd == outFd_) Drain(outFd_, out_);
        else Drain(errFd_, err_);
    }
    return true;
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_.find(text) == std::string::npos) {
        if (outFd_ < 0 || MsLeft(deadline) == 0) return false;
        Pump(MsLeft(deadline));
    }
    return true;
}

// lineStart_ is a cursor into out_; out_ itself keeps all output for WaitForOutput and Wait. A
// final line without '\n' is never returned.
bool ChildProcess::ReadLine(std::string& line, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        size_t nl = out_.find('\n', lineStart_);
        if (nl != std::string::npos) {
            line = out_.substr(lineStart_, nl - lineStart_);
            lineStart_ = nl + 1;
            return true;
        }
        if (outFd_ < 0 || MsLeft(deadline) == 0) return false;
        Pump(MsLeft(deadline));
    }
}

ProcessResult ChildProcess::Wait(int timeoutMs) {
    ProcessResult r;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((outFd_ >= 0 || errFd_ >= 0) && MsLeft(deadline) > 0) Pump(MsLeft(deadline));
    int status = 0;
    while (pid_ > 0) {
        pid_t w = waitpid(pid_, &status, WNOHANG);
        if (w == pid_) {
            Fill(r, status);
            pid_ = -1;
            break;
        }
        // On time-out the child is killed; signal then holds SIGKILL and exitCode is forced to -1.
        if (MsLeft(deadline) == 0) {
            r.timedOut = true;
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            Fill(r, status);
            r.exitCode = -1;
            pid_ = -1;
            break;
        }
        usleep(2000);
    }
    // Collects output still buffered, stopping after 100 ms without data or once both pipes are
    // closed.
    while (Pump(100)) {
    }
    r.out = out_;
    r.err = err_;
    return r;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input,
                         int timeoutMs) {
    ChildProcess child(argv, cwd);
    if (!child.Started()) return ProcessResult{};
    child.Write(input);
    // Closing stdin gives the child EOF, so one that reads until end of input can finish.
    child.CloseInput();
    return child.Wait(timeoutMs);
}

}  // namespace testsupport
