// winhost/script.cpp — the script: lines from a file or from standard input (read by a thread of its own, so
// that frames go on while the test thinks), and the commands advance, key, state, page, picture, wait-log,
// open, close, delete, pause, resume, end-session, start-session, reload, quit. Between commands, and while
// no command waits, frames run in real time. The end of the script quits.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "winhost/host.h"

namespace winhost {
namespace {

constexpr int kLineSize = 512;
constexpr int kQueueLines = 64;

// Lines read and not yet run. The reader thread adds, the frame loop takes.
struct Queue {
    CRITICAL_SECTION lock;
    char lines[kQueueLines][kLineSize];
    int first, count;
    bool ended;
};
Queue queue;

bool Push(const char* line) {
    EnterCriticalSection(&queue.lock);
    bool room = queue.count < kQueueLines;
    if (room) snprintf(queue.lines[(queue.first + queue.count++) % kQueueLines], kLineSize, "%s", line);
    LeaveCriticalSection(&queue.lock);
    return room;
}

void End() {
    EnterCriticalSection(&queue.lock);
    queue.ended = true;
    LeaveCriticalSection(&queue.lock);
}

// 1: a line was taken; 0: none waits; -1: none waits and none will come.
int Take(char* line) {
    EnterCriticalSection(&queue.lock);
    int result = queue.ended ? -1 : 0;
    if (queue.count > 0) {
        snprintf(line, kLineSize, "%s", queue.lines[queue.first]);
        queue.first = (queue.first + 1) % kQueueLines;
        --queue.count;
        result = 1;
    }
    LeaveCriticalSection(&queue.lock);
    return result;
}

// Splits what comes from the handle into lines (CR LF or LF) and queues them; a line longer than a queue
// slot is cut.
DWORD WINAPI ReadLines(void* handle) {
    char line[kLineSize];
    int n = 0;
    char buffer[1024];
    DWORD got = 0;
    while (ReadFile(static_cast<HANDLE>(handle), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) {
            char c = buffer[i];
            if (c == '\r') continue;
            if (c != '\n') {
                if (n < kLineSize - 1) line[n++] = c;
                continue;
            }
            line[n] = '\0';
            n = 0;
            while (!Push(line)) Sleep(10);
        }
    }
    if (n > 0) {
        line[n] = '\0';
        while (!Push(line)) Sleep(10);
    }
    End();
    return 0;
}

bool Logged(const char* text) {
    FILE* f = fopen("flotilla.log", "r");
    if (!f) return false;
    char line[1024];
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) found = strstr(line, text) != nullptr;
    fclose(f);
    return found;
}

// Frames until flotilla.log holds a line containing text, or seconds have passed; true when found.
bool RunUntilLogged(const char* text, double seconds) {
    double end = RealSeconds() + seconds;
    while (!Logged(text)) {
        if (RealSeconds() >= end) return false;
        RunFrame();
    }
    return true;
}

// A display number (0 when none is given); -1 when the word is no display.
int DisplayArg(const char* word) {
    if (!*word) return 0;
    char* stop = nullptr;
    long d = strtol(word, &stop, 10);
    return stop != word && *stop == '\0' && d >= 0 && d < kDisplays ? static_cast<int>(d) : -1;
}

// "wait-log TEXT SECONDS": the text is everything between the command word and the last word.
bool WaitLog(char* rest) {
    char* last = strrchr(rest, ' ');
    char* stop = nullptr;
    double seconds = last ? strtod(last + 1, &stop) : -1.0;
    if (!last || stop == last + 1 || *stop != '\0' || seconds < 0) {
        Note("usage: wait-log TEXT SECONDS\n");
        return false;
    }
    *last = '\0';
    while (*rest == ' ') ++rest;
    if (RunUntilLogged(rest, seconds)) return true;
    Note("wait-log: no line containing '%s' in flotilla.log after %g s\n", rest, seconds);
    return false;
}

enum class Step { Next, Quit, Error };

DWORD pageWidth = 256, pageHeight = 256;

// open, close, delete, pause, resume, end-session, start-session, reload; Next when the word is none of them.
Step RunSessionCommand(const char* word, char* rest, bool& known) {
    known = true;
    if (strcmp(word, "open") == 0 || strcmp(word, "close") == 0) {
        int d = DisplayArg(rest);
        if (d < 0) return Note("usage: %s [DISPLAY] (0 to %d)\n", word, kDisplays - 1), Step::Error;
        if (word[0] == 'c') ClosePage(d);
        else if (!InSession() || !OpenPage(d, pageWidth, pageHeight)) return Note("open: no page on display %d\n", d), Step::Error;
    } else if (strcmp(word, "delete") == 0) {
        OBJHANDLE v = *rest ? FindVessel(rest) : nullptr;
        if (!v) return Note("delete: no vessel named '%s'\n", rest), Step::Error;
        MarkDeletion(v);
    } else if (strcmp(word, "pause") == 0 || strcmp(word, "resume") == 0) {
        SetPaused(word[0] == 'p');
    } else if (strcmp(word, "end-session") == 0) {
        if (!InSession()) return Note("end-session: no session is running\n"), Step::Error;
        EndSession();
    } else if (strcmp(word, "start-session") == 0) {
        if (!StartScene(*rest ? rest : nullptr)) return Step::Error;
    } else if (strcmp(word, "reload") == 0) {
        if (InSession()) return Note("reload: only between sessions (end-session first)\n"), Step::Error;
        if (!ReloadModule()) return Step::Error;
    } else {
        known = false;
    }
    return Step::Next;
}

Step Run(char* line) {
    char* end = line + strlen(line);
    while (end > line && (end[-1] == ' ' || end[-1] == '\t')) *--end = '\0';
    while (*line == ' ' || *line == '\t') ++line;
    if (!*line || *line == '#') return Step::Next;
    char* rest = line;
    while (*rest && *rest != ' ') ++rest;
    if (*rest) *rest++ = '\0';
    char* stop = nullptr;
    if (strcmp(line, "advance") == 0) {
        double seconds = strtod(rest, &stop);
        if (stop == rest || seconds < 0) return Note("usage: advance SECONDS\n"), Step::Error;
        RunFor(seconds);
    } else if (strcmp(line, "key") == 0) {
        unsigned long key = strtoul(rest, &stop, 0);
        if (stop == rest) return Note("usage: key CODE\n"), Step::Error;
        PageKey(0, static_cast<DWORD>(key));
    } else if (strcmp(line, "state") == 0) {
        PrintState();
    } else if (strcmp(line, "page") == 0) {
        int d = DisplayArg(rest);
        if (d < 0) return Note("usage: page [DISPLAY]\n"), Step::Error;
        DrawPage(d);
        PrintPage();
    } else if (strcmp(line, "picture") == 0) {
        DrawPage(0);
        if (!*rest || !SavePicture(rest)) return Note("picture: cannot write '%s'\n", rest), Step::Error;
    } else if (strcmp(line, "wait-log") == 0) {
        if (!WaitLog(rest)) return Step::Error;
    } else if (strcmp(line, "frames") == 0) {
        PrintFrames();
    } else if (strcmp(line, "quit") == 0) {
        return Step::Quit;
    } else {
        bool known = false;
        Step step = RunSessionCommand(line, rest, known);
        if (known) return step;
        Note("unknown command '%s'\n", line);
        return Step::Error;
    }
    return Step::Next;
}

}  // namespace

void SetPageSize(DWORD width, DWORD height) {
    pageWidth = width;
    pageHeight = height;
}

bool OpenScript(const char* path) {
    InitializeCriticalSection(&queue.lock);
    HANDLE h = strcmp(path, "-") == 0 ? GetStdHandle(STD_INPUT_HANDLE)
                                      : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE || !h) {
        Note("cannot open the script '%s'\n", path);
        return false;
    }
    HANDLE thread = CreateThread(nullptr, 0, ReadLines, h, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

int RunScript() {
    char line[kLineSize];
    for (int command = 1;;) {
        int taken = Take(line);
        if (taken < 0) return 0;
        if (taken == 0) {
            RunFrame();
            continue;
        }
        switch (Run(line)) {
        case Step::Next: break;
        case Step::Quit: return 0;
        case Step::Error: Note("script command %d failed: stopped\n", command); return 1;
        }
        ++command;
    }
}

}  // namespace winhost
