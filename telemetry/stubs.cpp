// telemetry/stubs.cpp — placeholders until the telemetry exchange lands. (to be deleted)
#include "telemetry/telemetry.h"
namespace flotilla {
// Every entry here does nothing or answers with a fixed value (false, null or -1.0), so a caller
// sees no remote vessels, no thrust and no distance.
void HandleTelemetry(const char*, const char*) {}
// -1.0 is the header's answer for "no such vessel", so every distance query reads as an unknown
// name.
double DistanceToVessel(const char*, const VESSELSTATUS&) { return -1.0; }
void SendTelemetry() {}
bool IsThrusting() { return false; }
void RaiseForceUpdate(const char*) {}
void RequestGlobalUpdate() {}
void SendUndockNotice(const char*) {}
void CheckDocking() {}
// Answering false makes every name count as not remote, so any search over remote copies finds
// none.
bool IsRemoteVessel(const char*) { return false; }
void AddRemoteVessel(const char*, char*, const VESSELSTATUS&) {}
void SetPositionError(const char*, double) {}
double GetPositionError(const char*) { return -1.0; }
const char* RemoteVesselName(int) { return nullptr; }
void ResolveVesselClass(char*) {}
void ResetTelemetry() {}
}
