// tests/support/log_lines.h — a module's flotilla.log as the user reads it: one piece a line, quotes off.
#pragma once

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Each quoted piece of the log without its quotes; CR LF line ends (a Windows log) read like LF.
inline std::vector<std::string> LogLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
        lines.push_back(line);
    }
    return lines;
}

// The index of the first line at or after from that holds text, read again every 20 ms until timeoutMs;
// -1 when none came.
inline long WaitForLogLine(const std::function<std::vector<std::string>()>& read, const std::string& text,
                           size_t from, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        std::vector<std::string> log = read();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].find(text) != std::string::npos) return static_cast<long>(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

}  // namespace testsupport
