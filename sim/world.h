// sim/world.h — the simulated host's inner state: bodies, vessel records, modes, displays, clock and records.
//
// Private to sim/: the module never sees it, and sim.h is the public way in for the host program and tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/hostapi.h"
#include "hostrules/rules.h"
#include "platform/surface.h"
#include "sim/sim.h"

namespace sim::detail {

struct Body {
    const char* name;
    double mu;      // m^3/s^2
    double radius;  // m
    VECTOR3 place;  // fixed position in the scene, m
};

struct Record;

// One docking port; its address is the port's DOCKHANDLE.
struct Port {
    Record* owner = nullptr;
    Record* partner = nullptr;  // vessel docked here, or null
    UINT partnerPort = 0;
};

// One vessel. Its address is the vessel's OBJHANDLE; records of deleted vessels stay (dead) until Reset,
// so a handle never names two vessels within a run. The interface object goes with the vessel: a VESSEL*
// kept past the deletion points to freed memory, as in the real host (the address sanitizer catches its use).
struct Record {
    std::unique_ptr<VESSEL> iface;  // handed out by oapiGetVesselInterface; null once deleted
    std::string name, cls;
    VESSELSTATUS status{};     // position/velocity relative to body; other fields as last set
    Body* body = nullptr;
    bool landed = false;
    bool alive = true;
    uint64_t serial = 0;       // creation order
    uint64_t moveMark = 0;     // motion: the frame that last placed this vessel
    double thrust[THGROUP_COUNT] = {};
    std::unique_ptr<Port[]> ports;
    UINT portCount = 0;
};

struct Mode {
    int id;
    std::string name;
    DWORD key;
    OAPI_MSGTYPE (*msgproc)(UINT, UINT, WPARAM, LPARAM);
    MFDMODESPECEX* modeRecord;       // the record the extended opening record points to: the module's own, or own
    MFDMODESPECEX own;         // made from an old-style registration
};

struct Display {
    int index = 0;
    int mode = 0;
    DWORD width = 0, height = 0;
    MFD* page = nullptr;
    Surface surface;
};

struct World {
    Body bodies[3] = {
        {"Sun", 1.32712440018e20, 6.957e8, {-1.496e11, 0, 0}},
        {"Earth", 3.986004418e14, 6.371e6, {0, 0, 0}},
        {"Moon", 4.9048695e12, 1.7374e6, {3.844e8, 0, 0}},
    };  // mean radius; fixed places: Earth at the origin, Moon at its mean distance, Sun far off
    std::vector<Record*> vessels;                 // alive, in creation order
    std::vector<std::unique_ptr<Record>> all;     // alive and dead, freed by Reset
    std::unordered_set<const void*> known;        // addresses of every record in `all`
    Record* focus = nullptr;
    uint64_t nextSerial = 0;

    std::vector<std::unique_ptr<Mode>> modes;  // boxed: the opening record points into a mode
    int nextModeId = 1;
    std::vector<std::unique_ptr<Display>> displays;  // boxed: a drawn Surface keeps its address

    // Clock: on the virtual clock a frame past the start-up ones counts 1/60 s, kept as a frame count (no
    // drift); other steps add to the bases. sys runs always, sim only while the simulation runs.
    bool virtualClock = true;
    double sysBase = 0.0, simBase = 0.0;
    int64_t sysFrames = 0, simFrames = 0;
    int64_t sessionFrames = 0;                    // frames since the session started
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();
    bool paused = false;
    bool keepRealTime = false;  // real clock: vessels flown on by what capped steps left out
    double lag = 0.0;           // seconds of real time the capped steps left out (negative: ahead)
    double timeAcc = 1.0;
    bool inSession = true;
    bool motion = false;
    Callbacks callbacks{};
    hostrules::Deletions deletions{};

    std::vector<std::string> errors, events, log;
};

World& W();

// Records; the lists drop their oldest half beyond a million entries so long runs stay bounded.
void Error(const std::string& text);
void Event(const std::string& text);
// A line of the host's log: kept for HostLog() and written to standard error.
void Log(const std::string& text);

Body* FindBody(const void* handle);
Body* BodyByName(const char* name);
// Any record (alive or dead) behind a handle, or null for anything else.
Record* AnyRecord(const void* handle);
// A live vessel behind a handle; a dead one records "<what> on deleted vessel NAME" and gives null.
Record* Live(const void* handle, const char* what);
// The first live vessel by name, letter case ignored (as the host finds names), or by the exact name.
Record* ByName(const char* name);
Record* ByExactName(const char* name);

Record* NewRecord(const std::string& name, const std::string& cls, Body* body, UINT ports);
// Removes a vessel now: undocked, off the list, its interface freed; the focus moves on (with
// opcFocusChanged when notify is set).
void DeleteRecord(Record* r, bool notify);
// Gives the focus to r (or none), telling the module when it changes.
void ChangeFocus(Record* r);
// The status as the host reports it: reference body, landed flag, velocity at rest while landed.
void FillStatus(const Record* r, VESSELSTATUS& out);
// Takes a new state; an unknown reference body keeps the vessel's current one.
void ApplyStatus(Record* r, const VESSELSTATUS& in);
void Rest(Record* r);
bool Link(Record* a, UINT pa, Record* b, UINT pb);
bool Unlink(Record* r, UINT port, bool record);

// Class check: config/vessels/<class>.cfg or config/<class>.cfg below the working directory, letter case
// ignored, '\' or '/' as separator.
bool ClassFileExists(const char* cls);

void CloseAllDisplays();
void Move(double dt);

}  // namespace sim::detail
