// mfd/flotilla_mfd.h — the FlotillaMFD display page: title, console rows and the five keys.
#pragma once

#include "host/hostapi.h"
#include "mfd/console.h"

namespace flotilla {

constexpr const char* kModeName = "FlotillaMFD";
constexpr DWORD kModeKey = 3;  // the main keyboard's 2 key

// Key codes the page acts on (the host's keyboard codes).
constexpr DWORD kKeySend = 6;      // 5
constexpr DWORD kKeyPoll = 9;      // 8
constexpr DWORD kKeyRejoin = 19;   // R
constexpr DWORD kKeyC = 46;        // C
constexpr DWORD kKeySwitch = 47;   // V

class FlotillaMFD : public MFD {
public:
    FlotillaMFD(DWORD w, DWORD h, VESSEL* vessel);
    ~FlotillaMFD() override;
    void Update(HDC hDC) override;
    bool ConsumeKeyBuffered(DWORD key) override;

    // Console: splits text into pieces, shows and logs them. Blanks control bytes in text.
    void AddLine(char* text, COLORREF colour);
    void AddRawLine(const char* piece, COLORREF colour);
    // Connection on behalf of this page.
    int Connect();

    // Row of console slot i for a display of the given height.
    static int RowY(DWORD height, int slot);

private:
    void Draw(HDC hDC);
    bool ActOnKey(DWORD key);
    void DrawLines(HDC hDC);

    COLORREF lineColour[kConsoleSlots];
    DWORD height;
};

// Open pages: the host may show the mode on several displays at once and destroys them in any order. Console
// lines go through consoleMfd, which is always one of the open pages while any is open.
constexpr int kPageSlots = 16;
void ResetPages();
void PageOpened(FlotillaMFD* page);
void PageClosed(FlotillaMFD* page);
// An open page (the console's one when it is open), or null when none is.
FlotillaMFD* AnyOpenPage();

// The mode's message procedure: code 1 makes a display object.
OAPI_MSGTYPE MsgProc(UINT msg, UINT mfd, WPARAM wparam, LPARAM lparam);

}  // namespace flotilla
