// hostrules/rules.h — the real host's rules that both test hosts (sim/ with flotilla-host, and winhost/) follow.
//
// Plain C++ without the standard library, so that the Windows test host, built in the simulator's ABI without
// it, compiles the same source as the simulated host. Each host keeps its own world; what a rule decides is
// decided here once.
#pragma once

namespace hostrules {

// ---- texts the host writes to its log -------------------------------------------------------------------
// Written before the host ends the whole program (exit code 1) on a vessel class without a class file.
constexpr const char* kTerminating = ">>> TERMINATING <<<";
constexpr int kTerminateExitCode = 1;
// Written once per process when a module registers its mode with the old record.
constexpr const char* kObsolete = "Obsolete API function used";

// ---- the clock ------------------------------------------------------------------------------------------
// oapiGetSysTime is the sum of the frames' steps since the session started; it runs while paused too.
// The simulation time (simt) sums only the frames that ran unpaused; both start at 0 every session.
constexpr double kMaxStep = 0.1;       // a frame that took longer still counts this much
constexpr double kStartStep = 0.01;    // each of the first frames of a session counts this much
constexpr int kStartFrames = 3;
// The step the host counts for the frame with this index in its session (0 first) that took `elapsed`
// seconds of real time.
double FrameStep(long long frameInSession, double elapsed);

// ---- vessel classes -------------------------------------------------------------------------------------
// The configuration files a class may come from, in the order the host tries them:
// "config<sep>vessels<sep><class>.cfg", then "config<sep><class>.cfg". Separators in the class ('\' or '/')
// become sep; letter case is the file system's business (the host's ignores it).
constexpr int kClassFolders = 2;
// Writes candidate `which` (0 or 1) into out; false when the class is no name of a file (empty, or a
// leading, trailing or doubled separator) or the path does not fit.
bool ClassFilePath(const char* cls, int which, char sep, char* out, int size);

// ---- names and objects ----------------------------------------------------------------------------------
// Object names are compared without regard to letter case ("earth" finds Earth).
bool SameName(const char* a, const char* b);
// The host's answer to oapiGetObjectType for a celestial body: a star, or a planet (moons included).
int BodyType(bool star);
// A body's mass from its gravitational parameter (GM = G x mass).
constexpr double kGravitationalConstant = 6.67430e-11;
double BodyMass(double mu);

// ---- deleting vessels -----------------------------------------------------------------------------------
// A vessel deleted during a frame (or between frames) goes at the end of the (next) frame: the host calls
// the module's opcDeleteVessel with its handle, then removes it. Marking twice deletes once.
constexpr int kMaxPendingDeletions = 256;
struct Deletions {
    const void* handles[kMaxPendingDeletions];
    int count;
};
void ClearDeletions(Deletions& d);
bool IsMarked(const Deletions& d, const void* handle);
// False when the table is full (the host then deletes at once, the best it can do).
bool MarkDeletion(Deletions& d, const void* handle);
// At the frame's end: calls remove(handle, context) for each marked vessel in the order marked, including
// any marked while this runs, then empties the table.
void RunDeletions(Deletions& d, void (*remove)(const void* handle, void* context), void* context);

}  // namespace hostrules
