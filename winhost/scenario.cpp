// winhost/scenario.cpp — the scenario file: a few vessels, each with its body, position and velocity.
#include <stdio.h>
#include <string.h>

#include "winhost/host.h"

namespace winhost {
namespace {

// The VESSEL block being read: open means a VESSEL line was seen and its END has not come yet.
struct Pending {
    bool open;
    bool focus;
    char name[kNameSize], cls[kNameSize];
    VESSELSTATUS status;
};

bool Fail(const char* path, int line, const char* what) {
    Note("%s:%d: %s\n", path, line, what);
    return false;
}

// The focus is given only when the vessel was added; the block closes either way.
bool Finish(Pending& v) {
    OBJHANDLE h = AddVessel(v.name, v.cls, v.status);
    if (h && v.focus) SetFocus(h);
    v.open = false;
    return h != nullptr;
}

// One line inside a VESSEL block.
bool ReadField(const char* line, Pending& v) {
    char word[16], body[kNameSize];
    VECTOR3 x;
    int ports;
    // A blank line is accepted.
    if (sscanf(line, "%15s", word) != 1) return true;
    // An unknown body name fails the line.
    if (strcmp(word, "BODY") == 0 && sscanf(line, "%*s %63s", body) == 1) {
        v.status.referenceBody = oapiGetObjectByName(body);
        return v.status.referenceBody != nullptr;
    }
    // The comma operator stores the vector and then returns true.
    if (strcmp(word, "POS") == 0 && sscanf(line, "%*s %lf %lf %lf", &x.x, &x.y, &x.z) == 3) return v.status.position = x, true;
    if (strcmp(word, "VEL") == 0 && sscanf(line, "%*s %lf %lf %lf", &x.x, &x.y, &x.z) == 3) return v.status.velocity = x, true;
    // The port count must parse but is discarded.
    if (strcmp(word, "PORTS") == 0 && sscanf(line, "%*s %d", &ports) == 1) return true;
    if (strcmp(word, "FOCUS") == 0) return v.focus = true, true;
    return false;
}

}  // namespace

bool LoadScenario(const char* path) {
    FILE* f = fopen(path, "r");
    if (!f) return Fail(path, 0, "cannot open the scenario");
    char line[512], word[16];
    Pending v;
    memset(&v, 0, sizeof v);
    bool ok = true;
    for (int n = 1; ok && fgets(line, sizeof line, f); ++n) {
        // Blank lines and lines whose first word starts with # are skipped.
        if (sscanf(line, "%15s", word) != 1 || word[0] == '#') continue;
        if (!v.open && strcmp(word, "VESSEL") == 0) {
            // Clearing drops the focus and status of the previous block; Earth is the body until
            // BODY names another.
            memset(&v, 0, sizeof v);
            v.open = sscanf(line, "%*s %63s %63s", v.name, v.cls) == 2;
            v.status.referenceBody = oapiGetObjectByName(const_cast<char*>("Earth"));
            if (!v.open) ok = Fail(path, n, "usage: VESSEL NAME CLASS");
        } else if (v.open && strcmp(word, "END") == 0) {
            if (!Finish(v)) ok = Fail(path, n, "cannot add the vessel (name taken, or too many)");
        } else if (!v.open || !ReadField(line, v)) {
            ok = Fail(path, n, "not understood");
        }
    }
    fclose(f);
    // Vessels from blocks closed before this point stay added even though the load fails.
    if (ok && v.open) ok = Fail(path, 0, "the last VESSEL block has no END");
    return ok;
}

}  // namespace winhost
