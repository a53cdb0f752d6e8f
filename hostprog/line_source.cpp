// hostprog/line_source.cpp — buffered line reading from a descriptor, with poll() for the non-waiting case.
#include "hostprog/line_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace hostprog {

// A complete line is taken first. A final piece without a line feed is handed out only once input
// has ended; until then a partial line stays buffered for more bytes.
bool LineReader::TakeLine(std::string& line) {
    size_t nl = buffer_.find('\n');
    if (nl == std::string::npos) {
        if (!eof_ || buffer_.empty()) return false;
        line.swap(buffer_);
        buffer_.clear();
        return true;
    }
    line = buffer_.substr(0, nl);
    buffer_.erase(0, nl + 1);
    return true;
}

// Buffered lines always go out before End, because TakeLine runs ahead of the eof_ check. Each
// pass reads at most 4096 bytes, then looks for a line again.
LineReader::Status LineReader::Next(std::string& line, bool wait) {
    while (true) {
        if (TakeLine(line)) return Status::Line;
        if (eof_) return Status::End;
        pollfd p{fd_, POLLIN, 0};
        int ready = poll(&p, 1, wait ? -1 : 0);
        if (ready < 0) return errno == EINTR ? Status::Pending : Status::End;
        if (ready == 0) return Status::Pending;
        char chunk[4096];
        ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) return Status::Pending;
            eof_ = true;
        } else if (n == 0) {
            eof_ = true;
        } else {
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
}

}  // namespace hostprog
