// mfd/flotilla_mfd.cpp — the display page: construction, the console members, drawing and the keys.
#include "mfd/flotilla_mfd.h"

#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "irc/irc.h"
#include "platform/new.h"
#include "telemetry/telemetry.h"

namespace flotilla {

FlotillaMFD::FlotillaMFD(DWORD w, DWORD h, VESSEL* vessel) : MFD(w, h, vessel), height(h) {
    // Lines kept from earlier pages come with their own colours.
    memcpy(lineColour, consoleColours, sizeof lineColour);
    if (!TrackedVessel()) SetTrackedVessel(vessel);
    if (!connected && Connect() != 0) connected = false;
}

// Other open pages keep the console, and the connection's retries.
FlotillaMFD::~FlotillaMFD() { PageClosed(this); }

int FlotillaMFD::Connect() { return flotilla::Connect(this); }

int FlotillaMFD::RowY(DWORD h, int slot) {
    return static_cast<int>(static_cast<double>(h) * 0.045454545454545456 * slot + static_cast<double>(h / 22));
}

void FlotillaMFD::Update(HDC hDC) {
    try {
        Draw(hDC);
    } catch (...) {  // nothing may escape into the host
    }
}

void FlotillaMFD::Draw(HDC hDC) {
    char title[52];
    // "connected" once the server has accepted the nickname, not while it may still refuse it.
    snprintf(title, sizeof title, Registered() ? "kestrel's IRC - connected - %s" : "kestrel's IRC - disconnected - %s",
             nickname);
    Title(hDC, title);
    DrawLines(hDC);
}

void FlotillaMFD::DrawLines(HDC hDC) {
    SelectDefaultFont(hDC, 0);
    // Another page may have taken lines since this one last drew: colours follow the shared scroll-back.
    memcpy(lineColour, consoleColours, sizeof lineColour);
    for (int i = 0; i <= 25; ++i) {
        SetTextColor(hDC, lineColour[i]);
        TextOutA(hDC, 1, RowY(height, i), consoleLines[i], static_cast<int>(strlen(consoleLines[i])));
    }
}

void FlotillaMFD::AddRawLine(const char* piece, COLORREF colour) {
    StorePiece(piece, colour);
    memcpy(lineColour, consoleColours, sizeof lineColour);
}

void FlotillaMFD::AddLine(char* text, COLORREF colour) {
    SplitPieces(
        text, colour,
        [](void* self, const char* piece, COLORREF c) {
            static_cast<FlotillaMFD*>(self)->AddRawLine(piece, c);
            LogPiece(piece);
        },
        this);
}

namespace {

void SwitchToFocus() {
    VESSEL* focus = oapiGetFocusInterface();
    SetTrackedVessel(focus);
    if (focus) Say(kYellow, "Switched to %s", focus->GetName());
    SendTelemetry();
}

}  // namespace

bool FlotillaMFD::ConsumeKeyBuffered(DWORD key) {
    try {
        return ActOnKey(key);
    } catch (...) {  // nothing may escape into the host
        return true;
    }
}

bool FlotillaMFD::ActOnKey(DWORD key) {
    switch (key) {
    case kKeySend:
        SendTelemetry();
        return true;
    case kKeyPoll:
        RequestGlobalUpdate();
        return true;
    case kKeyRejoin:
        // A server ignores a JOIN from a member: leave first, so that the join step really joins again.
        if (connected) PartTelemetry();
        orbiterJoined = false;
        telemetryJoined = false;
        return true;
    case kKeyC:
        return true;
    case kKeySwitch:
        SwitchToFocus();
        return true;
    default:
        return false;
    }
}

OAPI_MSGTYPE MsgProc(UINT msg, UINT, WPARAM wparam, LPARAM lparam) {
    if (msg != OAPI_MSG_MFD_OPENED) return 0;
    try {
        DWORD w = static_cast<DWORD>(wparam & 0xFFFF);
        DWORD h = static_cast<DWORD>((wparam >> 16) & 0xFFFF);
        FlotillaMFD* page = new (std::nothrow) FlotillaMFD(w, h, reinterpret_cast<VESSEL*>(lparam));
        PageOpened(page);
        return reinterpret_cast<OAPI_MSGTYPE>(page);
    } catch (...) {
        return 0;
    }
}

}  // namespace flotilla
