// tests/windows/main.cpp — the Windows platform tests: sockets, directories, log and settings files, the clock.
// Usage: platform_tests.exe [PART-OF-A-CASE-NAME]
#include <winsock2.h>

#include <vector>

#include "check.h"
#include "platform/net.h"

extern const wintest::Case kNetCases[], kDirCases[], kFileCases[], kClockCases[];
extern const int kNetCaseCount, kDirCaseCount, kFileCaseCount, kClockCaseCount;

int main(int argc, char** argv) {
    // The cases run in table order: net, dir, files, clock.
    std::vector<wintest::Case> all;
    all.insert(all.end(), kNetCases, kNetCases + kNetCaseCount);
    all.insert(all.end(), kDirCases, kDirCases + kDirCaseCount);
    all.insert(all.end(), kFileCases, kFileCases + kFileCaseCount);
    all.insert(all.end(), kClockCases, kClockCases + kClockCaseCount);
    // Windows Sockets are started once, before any case opens a socket, and cleaned up only after
    // every case has run.
    flotilla::NetStartup();
    // With no argument the filter is nullptr and every case runs.
    int result = wintest::RunCases(all.data(), static_cast<int>(all.size()), argc > 1 ? argv[1] : nullptr);
    flotilla::NetCleanup();
    return result;
}
