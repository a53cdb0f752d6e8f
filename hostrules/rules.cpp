// hostrules/rules.cpp — the rules both test hosts share: frame steps, class file paths, names, deletion order.
#include "hostrules/rules.h"

namespace hostrules {

double FrameStep(long long frameInSession, double elapsed) {
    if (frameInSession < kStartFrames) return kStartStep;
    if (!(elapsed > 0)) return 0.0;
    return elapsed > kMaxStep ? kMaxStep : elapsed;
}

namespace {

// Appends text to out at *n; false when it does not fit (the terminating zero included).
bool Put(char* out, int size, int* n, const char* text) {
    for (; *text; ++text) {
        if (*n >= size - 1) return false;
        out[(*n)++] = *text;
    }
    out[*n] = '\0';
    return true;
}

}  // namespace

bool ClassFilePath(const char* cls, int which, char sep, char* out, int size) {
    if (!cls || !out || size <= 0 || which < 0 || which >= kClassFolders) return false;
    out[0] = '\0';
    char s[2] = {sep, '\0'};
    int n = 0;
    if (!Put(out, size, &n, "config") || !Put(out, size, &n, s)) return false;
    if (which == 0 && (!Put(out, size, &n, "vessels") || !Put(out, size, &n, s))) return false;
    bool partEmpty = true;
    for (const char* c = cls;; ++c) {
        bool separator = *c == '\\' || *c == '/';
        if (separator || *c == '\0') {
            if (partEmpty) return false;  // empty class, or a leading, doubled or trailing separator
            if (*c == '\0') break;
            if (!Put(out, size, &n, s)) return false;
            partEmpty = true;
            continue;
        }
        char one[2] = {*c, '\0'};
        if (!Put(out, size, &n, one)) return false;
        partEmpty = false;
    }
    return Put(out, size, &n, ".cfg");
}

static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == *b;
}

int BodyType(bool star) { return star ? 3 : 4; }

double BodyMass(double mu) { return mu / kGravitationalConstant; }

void ClearDeletions(Deletions& d) { d.count = 0; }

bool IsMarked(const Deletions& d, const void* handle) {
    for (int i = 0; i < d.count; ++i)
        if (d.handles[i] == handle) return true;
    return false;
}

bool MarkDeletion(Deletions& d, const void* handle) {
    if (IsMarked(d, handle)) return true;
    if (d.count >= kMaxPendingDeletions) return false;
    d.handles[d.count++] = handle;
    return true;
}

void RunDeletions(Deletions& d, void (*remove)(const void* handle, void* context), void* context) {
    // Indexed, not iterated: opcDeleteVessel may delete another vessel, which joins this sweep.
    for (int i = 0; i < d.count; ++i) remove(d.handles[i], context);
    d.count = 0;
}

}  // namespace hostrules
