// telemetry/telemetry.h — the telemetry exchange: receiver, sender, forced updates, polls, docking watch,
// remote vessel table and class resolution.
#pragma once

#include "host/hostapi.h"

namespace flotilla {

// Receiver: one text of the telemetry channel and its sender's nickname.
void HandleTelemetry(const char* text, const char* sender);
// Distance in metres from the vessel called name to state's position; -1.0 when there is no such vessel.
double DistanceToVessel(const char* name, const VESSELSTATUS& state);

// Sender: the tracked vessel's state, absolute and, near a remote copy, relative.
void SendTelemetry();
// The tracked vessel fires its main, retro or translation thrusters.
bool IsThrusting();

// Forced updates, polls and the docking watch.
void RaiseForceUpdate(const char* reason);
// A poll request from sender: a forced update, unless the same sender's last one was honoured within 10 s.
void AnswerPoll(const char* sender);
// True when a poll from sender is to be honoured now; it then counts as the sender's last one.
bool HonourPoll(const char* sender);
// While a forced update of ours is pending and until 3 s after it was served, state messages are skipped.
bool SkipWindowOpen();
// The poll key: sends the poll request, or, while our skip window is open, leaves it waiting for the window
// to close.
void RequestGlobalUpdate();
// Sends a waiting poll request once the skip window has closed; the scheduler calls it every frame.
void SendWaitingPoll();
// Every frame: once the skip window has closed, applies the states held while it was open, then answers polls
// owed since the last forced update a poll raised.
void CatchUpAfterSkipWindow();
void SendUndockNotice(const char* name);
void CheckDocking();

// Remote vessel table.
bool IsRemoteVessel(const char* name);
// Records name (once: a recorded name keeps its one record) and, when className is given, creates its copy.
// className may be null (record only); otherwise a writable buffer of at least 256 bytes, left holding the
// class actually used. False when the host refused the copy.
bool AddRemoteVessel(const char* name, char* className, const VESSELSTATUS& state);
// Creates the copy called name with the resolved class, without touching the table. A refusal by the host is
// said on the console once for a recorded name (every time for one without a record); false then.
bool CreateRemoteCopy(const char* name, char* className, const VESSELSTATUS& state);
// Deletes old and makes the copy called name anew, with className and state, once old has gone (the host
// deletes at the end of the frame, and the name is taken until then).
void DeleteAndRecreate(OBJHANDLE old, const char* name, const char* className, const VESSELSTATUS& state);
// A copy waiting to be made anew takes this newer state; false when none waits for name.
bool UpdatePendingCopy(const char* name, const VESSELSTATUS& state);
// The host announced the deletion of this vessel (it goes at the end of the frame).
void PendingCopyGone(OBJHANDLE old);
// Makes the copies whose old vessel has gone; the scheduler calls it first in every frame.
void CreatePendingCopies();
void SetPositionError(const char* name, double metres);
double GetPositionError(const char* name);
// The user called name left the channel: its record is freed, its copy stays. The name is kept while no new
// user needs the record.
void ReleaseRemoteVessel(const char* name);
// name left and now speaks again: recorded again, and true when its copy is still in the scene (to be moved,
// not made anew).
bool ReclaimLeftCopy(const char* name);
// name left and has not come back.
bool HasLeft(const char* name);
// Walking the table in index order: the name of record index, or null when it is not in use.
constexpr int kRemoteVessels = 20;
const char* RemoteVesselName(int index);

// Class resolution: leaves cls as it is when config holds a file for it, else writes "deltaglider". True when
// a file was found for the class cls holds on return (the host ends the program on a class without one).
// cls must hold at least 12 bytes.
bool ResolveVesselClass(char* cls);

// Start values of the telemetry tables: remoteVessels, dockSlots, forceAbsoluteNick, the waiting poll.
void ResetTelemetry();
// The same at the end of a host session, whose vessels and users they name.
void ResetSessionTelemetry();

}  // namespace flotilla
