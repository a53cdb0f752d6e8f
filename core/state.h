// core/state.h — the module-wide state every subsystem shares, with its start values set by opcDLLInit.
#pragma once

#include "host/hostapi.h"

namespace flotilla {

class FlotillaMFD;

constexpr int kNameLength = 31;  // nicknames and vessel names: 31 characters and a terminator

extern int modeId;                 // registered MFD mode
extern char bannerText[512];       // shown at each connection attempt
extern char nickname[kNameLength + 1];
extern bool serverMode;            // shortens the regular telemetry period to 20 s
extern bool connected;             // the IRC connection stands
extern bool orbiterJoined;         // the server confirmed our join of #ORBITER
extern bool telemetryJoined;       // the server confirmed our join of #TELEMETRY
// The tracked vessel is kept as its handle alone: a VESSEL* may outlive its vessel (the host deletes vessels
// at the end of a frame, and every vessel at the end of a session). Read it through TrackedVessel().
extern OBJHANDLE trackedHandle;
extern FlotillaMFD* consoleMfd;    // one of the open pages (the one console lines go through), or null
extern bool forceUpdate;           // a forced telemetry update is pending
extern double forceUpdateStamp;    // latest frame in which forceUpdate was seen set
extern double lastTelemetrySend;   // time of the last absolute state message sent
extern double thrustSendStamp, pollStamp, joinStamp, pingStamp, reconnectStamp;

// IRC server: the built-in default, or the settings file's optional fifth word.
constexpr const char* kDefaultServerHost = "localhost";
constexpr int kDefaultServerPort = 6667;
extern char serverHost[256];
extern int serverPort;

// The tracked vessel's interface, fetched afresh from its handle; null when none is tracked. A tracked vessel
// the host has deleted is forgotten with one console line, and from then on the focus vessel is tracked
// (unless it is another user's copy).
VESSEL* TrackedVessel();
void SetTrackedVessel(VESSEL* vessel);
// The host is about to delete the vessel of this handle: whatever refers to it forgets it.
void ForgetVessel(OBJHANDLE vessel);
// A new frame: vessels announced as deleted are gone now, and their handles mean nothing any more.
void VesselsSettled();
// The session ended: no vessel of it is tracked any more, and the next session tracks its focus vessel.
void ForgetTrackedVessel();
// Start values of the tracked-vessel state (module start).
void ResetTracking();

// Console output through consoleMfd; dropped while no display object exists.
// Say formats with a fixed format of the caller's; received text only ever goes in as an argument.
void Say(COLORREF colour, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Console output at module start, when no display object exists yet: the line goes straight into the shared
// scroll-back and the log, so that the first page shows it. Through consoleMfd when one exists.
void SayAtStart(COLORREF colour, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Console colours (0x00BBGGRR).
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kLightRed = 0x8080FF;
constexpr COLORREF kPaleKhaki = 0x80C0C0;
constexpr COLORREF kDarkRed = 0x404080;
constexpr COLORREF kOlive = 0x00C0C0;
constexpr COLORREF kDarkBlue = 0x804040;
constexpr COLORREF kDarkGreen = 0x408040;

}  // namespace flotilla
