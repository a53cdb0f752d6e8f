// sim/displays.cpp — MFD modes and the displays that show them, and the host's side of the MFD base class.
#include "hostrules/rules.h"
#include "sim/sim.h"
#include "sim/world.h"

using namespace sim::detail;

// What the host does to a page it has been handed: its own pointer and the font's cell size go into the base.
struct MFDHostAccess {
    static void Attach(MFD* page, DWORD cw, DWORD ch, void* display) {
        page->cw = cw;
        page->ch = ch;
        page->hostDisplay = display;
    }
};

namespace {

constexpr DWORD kFontWidth = 8, kFontHeight = 10;  // the display font's cell, in pixels

// The extended opening record the host points to with OPENEDEX: the display's size and the mode's
// registration record (whose context lets a mode tell its own openings).
struct OpeningRecord {
    DWORD width, height;
    MFDMODESPECEX* modeRecord;
};

Mode* ModeByName(const char* name) {
    if (!name) return nullptr;
    for (auto& m : W().modes)
        if (m->name == name) return m.get();
    return nullptr;
}

Mode* ModeById(int id) {
    for (auto& m : W().modes)
        if (m->id == id) return m.get();
    return nullptr;
}

Display* FindDisplay(int index) {
    for (auto& d : W().displays)
        if (d->index == index) return d.get();
    return nullptr;
}

// Takes each display off the list before its page is destroyed: the destructor is module code and must not
// find the display it is leaving.
void CloseWhere(bool (*match)(const Display&, int), int arg) {
    World& w = W();
    for (size_t i = 0; i < w.displays.size();) {
        if (!match(*w.displays[i], arg)) {
            ++i;
            continue;
        }
        std::unique_ptr<Display> d = std::move(w.displays[i]);
        w.displays.erase(w.displays.begin() + static_cast<long>(i));
        // As the real host: the closed message, then the page's destructor.
        if (Mode* m = ModeById(d->mode); m && m->msgproc)
            m->msgproc(OAPI_MSG_MFD_CLOSED, static_cast<UINT>(d->index), 0, 0);
        delete d->page;
        i = 0;  // the destructor may have changed the list
    }
}

}  // namespace

namespace sim::detail {
void CloseAllDisplays() {
    CloseWhere([](const Display&, int) { return true; }, 0);
}
}  // namespace sim::detail

// ---- host calls -----------------------------------------------------------------------------------------

static int AddMode(const char* name, DWORD key, OAPI_MSGTYPE (*msgproc)(UINT, UINT, WPARAM, LPARAM),
                   MFDMODESPECEX* modeRecord) {
    World& w = W();
    auto m = std::make_unique<Mode>();
    m->id = w.nextModeId++;
    m->name = name ? name : "";
    m->key = key;
    m->msgproc = msgproc;
    m->own = MFDMODESPECEX{m->name.data(), key, nullptr, msgproc};
    m->modeRecord = modeRecord ? modeRecord : &m->own;
    int id = m->id;
    w.modes.push_back(std::move(m));
    return id;
}

// The old record: the host notes it in its log, once per process (not per session or per Reset).
int oapiRegisterMFDMode(MFDMODESPEC& modeSpec) {
    static bool noted = false;
    if (!noted) {
        noted = true;
        Log(hostrules::kObsolete);
    }
    return AddMode(modeSpec.name, modeSpec.key, modeSpec.msgproc, nullptr);
}

int oapiRegisterMFDMode(MFDMODESPECEX& modeSpec) {
    return AddMode(modeSpec.name, modeSpec.key, modeSpec.msgproc, &modeSpec);
}

bool oapiUnregisterMFDMode(int mode) {
    World& w = W();
    for (size_t i = 0; i < w.modes.size(); ++i)
        if (w.modes[i]->id == mode) {
            CloseWhere([](const Display& d, int id) { return d.mode == id; }, mode);
            for (size_t j = 0; j < w.modes.size(); ++j)  // the pages' destructors may have changed the list
                if (w.modes[j]->id == mode) w.modes.erase(w.modes.begin() + static_cast<long>(j));
            return true;
        }
    return false;
}

// The constructor, destructor and default bodies: host/mfd_defaults.cpp.

void MFD::Title(HDC hDC, const char* title) const {
    if (hDC && title) hDC->title = title;
}

HFONT MFD::SelectDefaultFont(HDC hDC, DWORD i) const {
    if (hDC) ++hDC->fontSelections;
    return nullptr;  // no font was selected before
}

// ---- control --------------------------------------------------------------------------------------------

namespace sim {

bool ModeRegistered(const char* mode) { return ModeByName(mode) != nullptr; }

bool OpenDisplay(int display, DWORD width, DWORD height, const char* mode) {
    CloseDisplay(display);
    Mode* m = ModeByName(mode);
    if (!m || !m->msgproc) return false;
    int id = m->id;
    auto proc = m->msgproc;
    WPARAM size = (width & 0xFFFFu) | ((height & 0xFFFFu) << 16);
    VESSEL* focus = oapiGetFocusInterface();
    // As the real host does: the extended opening message first, the plain one when that gives no page.
    OpeningRecord opening{width, height, m->modeRecord};
    OAPI_MSGTYPE result = proc(OAPI_MSG_MFD_OPENEDEX, static_cast<UINT>(display), reinterpret_cast<WPARAM>(&opening),
                               reinterpret_cast<LPARAM>(focus));
    if (!result)
        result = proc(OAPI_MSG_MFD_OPENED, static_cast<UINT>(display), size, reinterpret_cast<LPARAM>(focus));
    if (!result) return false;
    auto d = std::make_unique<Display>();
    d->index = display;
    d->mode = id;
    d->width = width;
    d->height = height;
    d->page = reinterpret_cast<MFD*>(result);
    MFDHostAccess::Attach(d->page, kFontWidth, kFontHeight, d.get());
    MFD* page = d->page;
    W().displays.push_back(std::move(d));
    page->RecallStatus();
    return true;
}

bool CloseDisplay(int display) {
    if (!FindDisplay(display)) return false;
    CloseWhere([](const Display& d, int index) { return d.index == index; }, display);
    return true;
}

bool DisplayOpen(int display) {
    Display* d = FindDisplay(display);
    return d && d->page;
}

bool Key(int display, DWORD key) {
    Display* d = FindDisplay(display);
    return d && d->page && d->page->ConsumeKeyBuffered(key);
}

const Surface* Draw(int display) {
    Display* d = FindDisplay(display);
    if (!d || !d->page) return nullptr;
    d->surface.Clear();
    d->page->Update(&d->surface);
    // The page may have closed displays while drawing; look again before handing out the surface.
    d = FindDisplay(display);
    return d ? &d->surface : nullptr;
}

}  // namespace sim
