// hostprog/line_source.h — reads script lines from a file descriptor without stalling frames when asked not to.
#pragma once

#include <string>

namespace hostprog {

class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    enum class Status { Line, Pending, End };
    // The next whole line (without its line feed). With wait false, returns Pending when no whole line
    // has arrived yet; with wait true, blocks until one has (or the input ends; a last line without a
    // line feed still counts). Returns End on end of input or a read error. A signal that interrupts
    // the wait gives Pending, so the caller can look at why it was woken.
    Status Next(std::string& line, bool wait);

private:
    bool TakeLine(std::string& line);
    int fd_;
    bool eof_ = false;
    std::string buffer_;
};

}  // namespace hostprog
