// winhost/displays.cpp — the module's MFD mode, its pages on several displays, and the host's side of the MFD base class.
#include <stdio.h>
#include <string.h>

#include "hostrules/rules.h"
#include "winhost/host.h"

// The host's access to the base class's members it fills in after the page is made.
struct MFDHostAccess {
    static void Attach(MFD* page, DWORD cw, DWORD ch, void* display) {
        page->cw = cw;
        page->ch = ch;
        page->hostDisplay = display;
    }
    static VESSEL* Vessel(const MFD* page) { return page->pV; }
};

namespace winhost {
namespace {

struct Mode {
    bool inUse;
    int id;
    char name[kNameSize];
    DWORD key;
    OAPI_MSGTYPE (*msgproc)(UINT, UINT, WPARAM, LPARAM);
    MFDMODESPECEX* modeRecord;  // what the extended opening record points to: the module's record, or own
    MFDMODESPECEX own;    // made from an old-style registration
};

constexpr int kMaxModes = 8;
Mode modes[kMaxModes];
int nextModeId = 1;

// The simulator's extended opening record: the display's size and the mode's registration record. A module
// that answers it with null asks for the plain opening message.
struct OpenedExRecord {
    DWORD w, h;
    MFDMODESPECEX* modeRecord;
};

// A page class newer than MFD. The module's page is not one: the cast below must give null.
class NewerPage : public MFD {
public:
    NewerPage() : MFD(0, 0, nullptr) {}
    void Update(HDC) override {}
    virtual bool ConsumeKeyAlternate(DWORD) { return false; }
};

struct Display {
    MFD* page;
    int mode;
    DWORD w, h;
    HDC dc;
    HBITMAP bitmap, oldBitmap;
    HFONT font, oldFont;
    void* pixels;
};

Display displays[kDisplays];  // each shows its own page; any may be open or closed

bool MakeSurface(Display& display, DWORD w, DWORD h) {
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    display.dc = CreateCompatibleDC(nullptr);
    display.bitmap = CreateDIBSection(display.dc, &info, DIB_RGB_COLORS, &display.pixels, nullptr, 0);
    if (!display.dc || !display.bitmap) return false;
    display.oldBitmap = static_cast<HBITMAP>(SelectObject(display.dc, display.bitmap));
    display.font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    display.oldFont = static_cast<HFONT>(SelectObject(display.dc, display.font));
    SetBkMode(display.dc, TRANSPARENT);
    display.w = w;
    display.h = h;
    return true;
}

void FreeSurface(Display& display) {
    if (display.dc) {
        SelectObject(display.dc, display.oldFont);
        SelectObject(display.dc, display.oldBitmap);
        DeleteDC(display.dc);
    }
    if (display.bitmap) DeleteObject(display.bitmap);
    display.dc = nullptr;
    display.bitmap = nullptr;
}

Mode* FirstMode() {
    for (Mode& m : modes)
        if (m.inUse && m.msgproc) return &m;
    return nullptr;
}

// Asks the mode for its page: the extended opening message first, the plain one when that is answered null.
MFD* MakePage(int index, const Mode& mode, VESSEL* vessel) {
    Display& display = displays[index];
    OpenedExRecord record = {display.w, display.h, mode.modeRecord};
    LPARAM lparam = reinterpret_cast<LPARAM>(vessel);
    UINT id = static_cast<UINT>(index);
    OAPI_MSGTYPE r = mode.msgproc(OAPI_MSG_MFD_OPENEDEX, id, reinterpret_cast<WPARAM>(&record), lparam);
    if (r) {
        Note("host: the page answered the extended opening message\n");
        return reinterpret_cast<MFD*>(r);
    }
    WPARAM size = (display.w & 0xFFFFu) | ((display.h & 0xFFFFu) << 16);
    return reinterpret_cast<MFD*>(mode.msgproc(OAPI_MSG_MFD_OPENED, id, size, lparam));
}

Mode* ModeById(int id) {
    for (Mode& m : modes)
        if (m.inUse && m.id == id) return &m;
    return nullptr;
}

// The simulator tests every page for its newer page class, inside a catch-all. A page built without RTTI
// leaves the outcome to whatever lies before its virtual table (under wine the cast throws); this host
// takes a throw as a fault of the page and does not use it.
bool IsNewerPage(MFD* page) {
    NewerPage* newer = nullptr;
    try {
        newer = dynamic_cast<NewerPage*>(page);
    } catch (...) {
        Note("host: the page class test threw (a page without RTTI?)\n");
        return true;
    }
    return newer != nullptr;
}

}  // namespace

bool OpenPage(int index, DWORD width, DWORD height) {
    if (index < 0 || index >= kDisplays) return false;
    ClosePage(index);
    Display& display = displays[index];
    Mode* mode = FirstMode();
    if (!mode) {
        Note("host: no MFD mode registered\n");
        return false;
    }
    if (!MakeSurface(display, width, height)) {
        Note("host: cannot make the display surface\n");
        return false;
    }
    VESSEL* vessel = oapiGetFocusInterface();
    MFD* page = MakePage(index, *mode, vessel);
    if (!page) {
        Note("host: mode '%s' gave no page\n", mode->name);
        FreeSurface(display);
        return false;
    }
    display.mode = mode->id;
    if (IsNewerPage(page)) {
        // The simulator would go on to call members the page does not have: the page is not used.
        Note("host: the page passes for a newer page class\n");
        display.page = page;
        ClosePage(index);
        return false;
    }
    if (MFDHostAccess::Vessel(page) != vessel) Note("host: the page holds another vessel than it was given\n");
    TEXTMETRICA tm;
    GetTextMetricsA(display.dc, &tm);
    MFDHostAccess::Attach(page, static_cast<DWORD>(tm.tmAveCharWidth), static_cast<DWORD>(tm.tmHeight), &display);
    display.page = page;
    page->RecallStatus();
    Note("host: opened page '%s' %lux%lu on display %d\n", mode->name, width, height, index);
    return true;
}

// The closed message, then the page's virtual destructor (module code).
void ClosePage(int index) {
    if (index < 0 || index >= kDisplays) return;
    Display& display = displays[index];
    MFD* page = display.page;
    display.page = nullptr;
    if (page) {
        if (Mode* mode = ModeById(display.mode)) mode->msgproc(OAPI_MSG_MFD_CLOSED, static_cast<UINT>(index), 0, 0);
        delete page;
        Note("host: closed the page on display %d\n", index);
    }
    FreeSurface(display);
}

void CloseAllPages() {
    for (int d = 0; d < kDisplays; ++d) ClosePage(d);
}

bool PageOpen(int index) { return index >= 0 && index < kDisplays && displays[index].page != nullptr; }

bool PageKey(int index, DWORD key) { return PageOpen(index) && displays[index].page->ConsumeKeyBuffered(key); }

void DrawPage(int index) {
    if (!PageOpen(index)) return;
    Display& display = displays[index];
    ClearRecord();
    PatBlt(display.dc, 0, 0, static_cast<int>(display.w), static_cast<int>(display.h), BLACKNESS);
    display.page->Update(display.dc);
}

void DrawPages() {
    for (int d = 0; d < kDisplays; ++d) DrawPage(d);
}

bool SavePicture(const char* path) {
    const Display& display = displays[0];
    if (!display.dc) return false;
    GdiFlush();
    DWORD stride = (display.w * 3 + 3) & ~3u;
    DWORD imageSize = stride * display.h;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    memset(&file, 0, sizeof file);
    memset(&info, 0, sizeof info);
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + imageSize;
    info.biSize = sizeof info;
    info.biWidth = static_cast<LONG>(display.w);
    info.biHeight = -static_cast<LONG>(display.h);
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = imageSize;
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(&file, sizeof file, 1, f) == 1 && fwrite(&info, sizeof info, 1, f) == 1 &&
              fwrite(display.pixels, 1, imageSize, f) == imageSize;
    return fclose(f) == 0 && ok;
}

}  // namespace winhost

using namespace winhost;

// ---- modes ------------------------------------------------------------------------------------------------
static int AddMode(const char* name, DWORD key, OAPI_MSGTYPE (*msgproc)(UINT, UINT, WPARAM, LPARAM),
                   MFDMODESPECEX* modeRecord) {
    for (Mode& m : modes) {
        if (m.inUse) continue;
        m.inUse = true;
        m.id = nextModeId++;
        snprintf(m.name, sizeof m.name, "%s", name ? name : "");
        m.key = key;
        m.msgproc = msgproc;
        m.own.name = m.name;
        m.own.key = key;
        m.own.context = nullptr;
        m.own.msgproc = msgproc;
        m.modeRecord = modeRecord ? modeRecord : &m.own;
        Note("host: registered mode '%s'\n", m.name);
        return m.id;
    }
    return -1;
}

// The old record: noted in the host's log once per process.
int oapiRegisterMFDMode(MFDMODESPEC& record) {
    static bool noted = false;
    if (!noted) {
        noted = true;
        Note("host: %s\n", hostrules::kObsolete);
    }
    return AddMode(record.name, record.key, record.msgproc, nullptr);
}

int oapiRegisterMFDMode(MFDMODESPECEX& record) { return AddMode(record.name, record.key, record.msgproc, &record); }

bool oapiUnregisterMFDMode(int id) {
    for (Mode& m : modes) {
        if (!m.inUse || m.id != id) continue;
        for (int d = 0; d < kDisplays; ++d)
            if (displays[d].page && displays[d].mode == id) ClosePage(d);
        m.inUse = false;
        Note("host: unregistered mode '%s'\n", m.name);
        return true;
    }
    return false;
}

// ---- the MFD base class: the host's part ------------------------------------------------------------------
// The constructor, destructor and default bodies: host/mfd_defaults.cpp.

void MFD::Title(HDC hDC, const char* title) const {
    if (!hDC || !title) return;
    RecordTitle(title);
    COLORREF old = ::SetTextColor(hDC, RGB(0, 255, 0));
    ::TextOutA(hDC, static_cast<int>(cw / 2), 1, title, static_cast<int>(strlen(title)));
    ::SetTextColor(hDC, old);
}

HFONT MFD::SelectDefaultFont(HDC hDC, DWORD) const {
    if (!hDC) return nullptr;
    return static_cast<HFONT>(SelectObject(hDC, GetStockObject(ANSI_FIXED_FONT)));
}
