// tests/hostprog/terminal_pty_test.cpp — the interactive view on a real pseudo-terminal: raw mode while it runs,
// and the terminal as it was after q, Ctrl-C and a crash.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "host_fixture.h"

namespace hosttest {
namespace {

// Runs the host binary with the fake module on the slave side of a pseudo-terminal, so that tests
// can type keys, send signals and read the terminal's modes.
class PtyHost {
public:
    explicit PtyHost(const std::string& dir) {
        struct winsize ws{};
        ws.ws_row = 40;
        ws.ws_col = 100;
        // If openpty fails, pid_ stays -1 and Started reports false.
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        // Taken before the child starts, so it shows the terminal as it was before the program
        // changed it.
        tcgetattr(slave_, &initial_);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);  // our terminal: Ctrl-C on it reaches the program
            // The program's stdin, stdout and stderr all become the terminal.
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            close(master_);
            // Exit codes 126 and 127 mark a failed chdir or exec, which then shows as the child's
            // exit status.
            if (chdir(dir.c_str()) != 0) _exit(126);
            execl(HostBinary().c_str(), HostBinary().c_str(), "--module", FAKE_MODULE_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PtyHost() {
        // Wait sets pid_ to -1 once the child is reaped, so only a child that is still running
        // gets killed here.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        // The parent keeps slave_ open until now so that Now can still read the modes after the
        // program has exited.
        close(slave_);
    }
    bool Started() const { return pid_ > 0; }
    // Reads the screen output until it holds text.
    bool WaitFor(const std::string& text, int timeoutMs = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (screen_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[4096];
                ssize_t n = read(master_, buf, sizeof buf);
                // End of file, or an error once the child has closed the terminal, ends the wait.
                if (n <= 0) return false;
                screen_.append(buf, static_cast<size_t>(n));
            }
        }
        return true;
    }
    void Type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
    void Signal(int sig) { kill(pid_, sig); }
    // Waits for the program to end; its wait status, or -1 on time-out.
    int Wait(int timeoutMs = 5000) {
        // Each turn waits about 10 ms in WaitFor, so the timeout is only approximate.
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            WaitFor("\x01", 10);  // keep the output flowing so the program never blocks on it
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
        }
        return -1;
    }
    struct termios Now() const {
        struct termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    const struct termios& Initial() const { return initial_; }

private:
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    struct termios initial_{};
    std::string screen_;
};

// Cooked means line editing and echo are both on, as before the program ran and as it must be
// left.
bool Cooked(const struct termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

class TerminalTest : public HostTest {
protected:
    void SetUp() override { WriteSettings("Ace"); }
};

TEST_F(TerminalTest, RawWhileRunningAndRestoredAfterQ) {
    PtyHost host(Dir());
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(Cooked(host.Initial()));
    // "red row" is drawn by the fake page, so the program is running before its modes are checked.
    ASSERT_TRUE(host.WaitFor("red row"));
    EXPECT_FALSE(host.Now().c_lflag & ICANON) << "keys must arrive one at a time";
    EXPECT_FALSE(host.Now().c_lflag & ECHO);
    host.Type("v");
    host.Type("q");
    int status = host.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Cooked(host.Now()));
    // The typed "v" reached the module, which logs it as key 47.
    EXPECT_NE(Read("fake.log").find("key 47"), std::string::npos);
}

TEST_F(TerminalTest, CtrlCEndsTheRunAndRestoresTheTerminal) {
    PtyHost host(Dir());
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.WaitFor("red row"));
    // "\x03" is the Ctrl-C byte; the test expects the program to exit normally with status 0
    // rather than be killed.
    host.Type("\x03");
    int status = host.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Cooked(host.Now()));
    EXPECT_NE(Read("fake.log").find("exit done"), std::string::npos) << "the module is shut down on Ctrl-C";
}

TEST_F(TerminalTest, CrashRestoresTheTerminalAndDiesBySameSignal) {
    PtyHost host(Dir());
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.WaitFor("red row"));
    host.Signal(SIGSEGV);
    int status = host.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // Although the process died by the signal, the terminal was put back as it was.
    EXPECT_TRUE(Cooked(host.Now()));
}

}  // namespace
}  // namespace hosttest
