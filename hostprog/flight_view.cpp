// hostprog/flight_view.cpp — the ncurses flight view: page, scene panel, plot, status lines, keys and help.
//
// The program never calls setlocale: the module formats numbers with printf and must keep the "C"
// locale's decimal point. So the view is plain 8-bit text, and page bytes outside ASCII are shown as '?'.
// Frames are plain ASCII too: line-drawing characters need the terminal's alternate character set,
// which not every terminal, multiplexer or screen capture reproduces.
#include "hostprog/flight_view.h"

#include <curses.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "hostprog/colour_map.h"
#include "hostprog/rendezvous_view.h"
#include "hostprog/snapshot.h"
#include "hostprog/terminal_guard.h"
#include "sim/sim.h"

namespace hostprog {

namespace {

// Tick redraws at most this often; HandleKeys clears lastDraw_ so a key's effect is drawn on the
// next tick.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr int kPageRows = 22;       // the title and 21 console rows, as on the display
constexpr int kPagePaneCols = 38;   // a console piece is at most 36 characters
constexpr int kPageTextCols = 40;   // character cells across the display's width
// The narrowest scene panel worth showing; below this the page takes the terminal's whole width.
constexpr int kMinSceneCols = 20;
// The plot's least height. The vessel list gives up this many rows once it has twice as many.
constexpr int kMinPlotRows = 8;
constexpr int kWideSceneCols = 90;  // from this width on, one line per vessel

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRemoteColour = 0xFFFF00;  // cyan
constexpr COLORREF kLocalColour = 0x00FF00;   // green
constexpr COLORREF kFocusColour = 0x00FFFF;   // yellow

// Terminal state shared by FlightView and RestoreTerminal. While active is false, no drawing or
// key reading happens and endwin is not called again.
SCREEN* screen = nullptr;
bool active = false;
bool colours = false;
// Set when use_default_colors succeeded, letting pairs without a black background use -1, the
// terminal's own background.
bool defaultBackground = false;

// Colour pairs are made as colours turn up; the page uses a handful.
struct PairEntry {
    COLORREF colour;
    bool black;
    short pair;
};
// A cache of up to 64 pairs keyed by colour and background. Ids start at 1 because curses keeps
// pair 0 for itself.
PairEntry pairs[64];
int pairCount = 0;

// Returns the cached pair if there is one; otherwise it maps the colour to the nearest terminal
// colour and makes a new pair. It falls back to A_NORMAL without colours, with a full table, when
// the terminal has too few pairs, or with fewer than 8 colours.
attr_t Colour(COLORREF colour, bool blackBackground) {
    if (!colours) return A_NORMAL;
    for (int i = 0; i < pairCount; ++i)
        if (pairs[i].colour == colour && pairs[i].black == blackBackground) return COLOR_PAIR(pairs[i].pair);
    if (pairCount >= 64 || pairCount + 1 >= COLOR_PAIRS) return A_NORMAL;
    int fg = NearestTerminalColour(colour, COLORS);
    if (fg < 0) return A_NORMAL;
    // Page runs ask for black; other text gets black only when the default background is
    // unavailable.
    short bg = blackBackground || !defaultBackground ? COLOR_BLACK : -1;
    short id = static_cast<short>(pairCount + 1);
    init_pair(id, static_cast<short>(fg), bg);
    pairs[pairCount++] = {colour, blackBackground, id};
    return COLOR_PAIR(id);
}

// Control bytes become spaces and bytes from 127 up become '?', one for one, so lengths and column
// cuts stay as measured.
std::string Printable(const std::string& text) {
    std::string s = text;
    for (char& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32) c = ' ';
        else if (u >= 127) c = '?';
    }
    return s;
}

// Text at a place, cut at the given width and at the screen's edge.
void Put(int row, int col, int width, const std::string& text, attr_t attr = A_NORMAL) {
    // Text placed off the screen, or given no width, is dropped without drawing.
    if (row < 0 || row >= LINES || col < 0 || col >= COLS || width <= 0) return;
    int n = std::min({width, COLS - col, static_cast<int>(text.size())});
    attron(attr);
    mvaddnstr(row, col, Printable(text).c_str(), n);
    attroff(attr);
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 255 characters is cut short by vsnprintf.
std::string Format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// A level as five cells, each a fifth of full thrust.
std::string Bar(double level) {
    // For example, a level of 0.46 gives 0.46*5 = 2.3, rounded to 2, which draws "[##---]". Levels
    // outside 0..1 are clamped first.
    int filled = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * 5));
    return "[" + std::string(filled, '#') + std::string(5 - filled, '-') + "]";
}

std::string Altitude(const VesselRow& r) {
    return r.landed ? "landed" : Format("%.2f km", r.altitude / 1e3);
}

// "+0.00" rather than "-0.00" for a closing speed that rounds to nothing.
std::string Closing(double v) { return Format("%+.2f", std::fabs(v) < 0.005 ? 0.0 : v); }

// Empty for a local vessel that is not the focus.
std::string Kind(const VesselRow& r) { return r.focus ? "focus" : r.remote ? "remote" : ""; }

std::string DockList(const VesselRow& r) {
    std::string out;
    for (const std::string& d : r.docks) out += (out.empty() ? "" : " ") + d;
    return out;
}

// Focus vessels are yellow, remote ones cyan and the rest green, all bold on the default
// background.
attr_t MarkAttr(const VesselRow& r) {
    if (r.focus) return Colour(kFocusColour, false) | A_BOLD;
    return Colour(r.remote ? kRemoteColour : kLocalColour, false) | A_BOLD;
}

struct Line {
    std::string text;
    attr_t attr;
};

// Two or three lines per vessel for a narrow panel.
void NarrowLines(const VesselRow& r, std::vector<Line>& out) {
    // Fixed-width fields cut the name to 10, the class to 12 and the body to 5 characters.
    out.push_back({Format("%c %-10.10s %-12.12s %-5.5s %s", r.mark, r.name.c_str(), r.cls.c_str(), r.body.c_str(),
                          Kind(r).c_str()),
                   MarkAttr(r)});
    // The focus vessel shows its speed. A vessel around another body gets no distance, and the
    // others get distance and closing speed on separate lines.
    if (r.focus) out.push_back({"  alt " + Altitude(r) + Format("  v %.1f m/s", r.speed), A_NORMAL});
    else if (!r.relative) out.push_back({"  alt " + Altitude(r) + "  (other body)", A_NORMAL});
    else {
        out.push_back({"  alt " + Altitude(r) + "  dist " + FormatDistance(r.distance), A_NORMAL});
        out.push_back({"  closing " + Closing(r.closing) + " m/s", A_NORMAL});
    }
    if (!r.docks.empty()) out.push_back({"  docked " + DockList(r), A_NORMAL});
}

void WideLine(const VesselRow& r, std::vector<Line>& out) {
    // Columns line up with the header built in DrawVessels, with "-" where a value has no meaning
    // for the focus vessel or another body.
    std::string dist = r.focus ? "-" : r.relative ? FormatDistance(r.distance) : "other body";
    std::string closing = r.focus || !r.relative ? "-" : Closing(r.closing);
    // No unit here, because the header says km.
    std::string alt = r.landed ? "landed" : Format("%.2f", r.altitude / 1e3);
    out.push_back({Format("%c %-10.10s %-12.12s %-6.6s %9s %11s %10s  %-6s  %s", r.mark, r.name.c_str(),
                          r.cls.c_str(), r.body.c_str(), alt.c_str(), dist.c_str(), closing.c_str(), Kind(r).c_str(),
                          DockList(r).c_str()),
                   MarkAttr(r)});
}

struct HelpEntry {
    const char* keys;
    const char* what;
};
// An entry with empty keys continues the line above it.
const HelpEntry kHelp[] = {
    {"5 8 R C V", "page keys: send, poll, rejoin, C, switch to focus"},
    {"", "(V on another user's copy warns first; V again tracks it)"},
    {"w / s  + / -", "main thrust up / down 10% (prograde in orbit)"},
    {"] / [", "retro thrust up / down 10% (retrograde)"},
    {"i k j l", "translate up / down / left / right"},
    {"", "(in orbit: radial out / in, antinormal / normal)"},
    {"o b", "translate forward / back (prograde / retrograde)"},
    {"", "(a press fires 0.5 s; hold the key to keep firing)"},
    {"x", "cut all thrust"},
    {"Tab", "next focus vessel (then V tracks it)"},
    {"t", "next rendezvous target (default: the nearest)"},
    {"d", "dock with the nearest vessel: within 2 m, below 0.5 m/s"},
    {"u", "undock every port of the focus vessel"},
    {"p", "snapshot of the page: flotilla-page-N.png"},
    {"h ?  Esc", "this help on / off"},
    {"q", "quit"},
};

}  // namespace

// Called both from atexit and from the destructor; the active flag makes the second call do
// nothing.
void RestoreTerminal() {
    if (!active) return;
    active = false;
    endwin();
    ReleaseGuard();
}

// A return of 0 means the key is not a page key, which the if in HandleKey reads as false.
unsigned HostKeyCode(int key) {
    switch (key) {
    case '5': return 6;
    case '8': return 9;
    case 'r': case 'R': return 19;
    case 'c': case 'C': return 46;
    case 'v': case 'V': return 47;
    default: return 0;
    }
}

FlightView::FlightView(const Options& options, bool readKeys) : options_(options), readKeys_(readKeys) {
    // Registers RestoreTerminal only once per process, however many views are built.
    static bool registered = false;
    if (!registered) std::atexit(RestoreTerminal);
    registered = true;
    SaveTerminalModes();
    const char* term = std::getenv("TERM");
    // Tries $TERM when it is set and non-empty, then "xterm". If both fail, the view runs with
    // active false, so Redraw and HandleKeys do nothing.
    if (term && *term) screen = newterm(term, stdout, stdin);
    if (!screen) screen = newterm("xterm", stdout, stdin);
    if (!screen) {
        std::fprintf(stderr, "flotilla-host: cannot drive this terminal (TERM=%s); running without the view\n",
                     term ? term : "");
        readKeys_ = false;
        return;
    }
    set_term(screen);
    active = true;
    GuardTerminal();
    cbreak();  // keys one at a time; Ctrl-C still raises SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // getch returns ERR at once when no key is waiting, so HandleKeys drains the input without
    // holding up Tick.
    nodelay(stdscr, TRUE);
    // A short escape delay lets Esc close the help at once instead of waiting to see whether it
    // starts a key sequence.
    set_escdelay(25);
    curs_set(0);
    leaveok(stdscr, TRUE);
    if (has_colors() && start_color() == OK) {
        colours = true;
        defaultBackground = use_default_colors() == OK;
    }
    // Clears the pair cache, since pairs belong to the screen just made.
    pairCount = 0;
}

FlightView::~FlightView() { RestoreTerminal(); }

// Pulses are ended and the rendezvous state advanced before keys are read; a redraw follows only
// when the interval has passed. Returns false when quit was pressed.
bool FlightView::Tick() {
    controls_.Update();
    rendezvous_.Frame(remote_);
    if (!HandleKeys()) return false;
    auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ >= kRedrawInterval) {
        lastDraw_ = now;
        Redraw();
    }
    return true;
}

bool FlightView::HandleKeys() {
    if (!active || !readKeys_) return true;
    for (int key = getch(); key != ERR; key = getch()) {
        if (!HandleKey(key)) return false;
        lastDraw_ = {};  // show the key's effect at once
    }
    return true;
}

bool FlightView::HandleKey(int key) {
    // Flight keys that FlyKey takes never reach the switch below.
    if (FlyKey(key, controls_, rendezvous_, status_)) return true;
    switch (key) {
    case 'q': case 'Q': return false;
    // Forces a full repaint after the terminal changes size.
    case KEY_RESIZE: clearok(curscr, TRUE); break;
    case 'h': case '?': help_ = !help_; break;
    // 27 is Esc.
    case 27: help_ = false; break;
    case '\t': status_ = controls_.CycleFocus(); break;
    case 'u': status_ = controls_.UndockAll(); break;
    case 'p': Snapshot(); break;
    default:
        if (unsigned code = HostKeyCode(key)) {
            // trackGuard_ may stop V and leave its own warning in status_, in which case nothing
            // reaches the page.
            if (code == HostKeyCode('v') && !trackGuard_.Allow(remote_, status_)) break;
            bool taken = sim::Key(0, code);
            status_ = Format("Key %c to the page (code %u)%s", static_cast<char>(key), code,
                             taken ? "" : sim::DisplayOpen(0) ? ": not taken" : ": no page open");
        }
        break;
    }
    return true;
}

void FlightView::Snapshot() {
    std::string name = NextSnapshotName(), error;
    if (SnapshotDisplay(0, options_.width, options_.height, name, error)) status_ = "Wrote " + name;
    else status_ = "Snapshot failed: " + error;
}

void FlightView::Redraw() {
    if (!active) return;
    remote_.Update();
    std::vector<VesselRow> rows = SceneRows(remote_);
    erase();
    // All rows but the last two, which hold the flight line and the status line; at least one row.
    int body = std::max(1, LINES - 2);
    // With COLS 80: 80-38-1 = 41 ≥ 20, so the page gets 38 columns, the divider sits at column 38
    // and the scene gets 41 columns from column 39.
    int pageCols = COLS - kPagePaneCols - 1 >= kMinSceneCols ? kPagePaneCols : COLS;
    DrawPage({0, 0, body, pageCols});
    session_.Update(sim::Now());
    // The session panel fits below the 22 page rows only when at least 3 more rows remain.
    if (body - kPageRows >= 3) DrawSession({kPageRows, 0, body - kPageRows, pageCols});
    if (pageCols < COLS && body > 1) {
        // The divider starts on row 1 so the page title can run across row 0.
        mvvline(1, pageCols, '|', body - 1);
        DrawScene({1, pageCols + 1, body - 1, COLS - pageCols - 1}, rows);
    }
    if (LINES >= 2) DrawFlightLine(LINES - 2, rows);
    DrawStatusLine(LINES - 1);
    // Drawn last so the help box covers everything else.
    if (help_) DrawHelp();
    refresh();
}

// The page as the display shows it: white title, then each run in its colour on black, placed by its
// row on the display. A terminal too short for all 22 rows shows the newest ones.
void FlightView::DrawPage(const Area& a) {
    attr_t black = Colour(kWhite, true);
    // Paints up to 22 rows black so the page's black background shows even where no run is drawn.
    for (int r = 0; r < std::min(a.rows, kPageRows); ++r) {
        attron(black);
        mvhline(a.top + r, a.left, ' ', a.cols);
        attroff(black);
    }
    const Surface* s = sim::Draw(0);
    if (!s) {
        Put(a.top, a.left, COLS, "(no page open on display 0)", black | A_BOLD);
        return;
    }
    Put(a.top, a.left, COLS, s->title, black | A_BOLD);  // the title may run on across the scene panel
    std::vector<const TextRun*> runs;
    for (const TextRun& run : s->runs)
        if (!run.text.empty()) runs.push_back(&run);
    // A stable sort keeps runs on the same row in the order the page produced them.
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun* x, const TextRun* y) { return x->y < y->y; });
    // For example, with 18 rows the shift is 4, so runs that map to page rows 1 to 4 fall below
    // row 1 and are skipped.
    int shift = std::max(0, kPageRows - a.rows);
    // At least 1, so a zero display size cannot divide by zero.
    double height = std::max(1u, options_.height), width = std::max(1u, options_.width);
    for (const TextRun* run : runs) {
        // For example, a run at y 200 on a 400-high display maps to 200*22/400 = 11, which is row
        // 11.
        int row = static_cast<int>(std::lround(run->y * kPageRows / height)) - shift;
        int col = std::max(0, static_cast<int>(run->x * kPageTextCols / width));
        // Row 0 holds the title, so runs that map there are not drawn.
        if (row < 1 || row >= a.rows || col >= a.cols) continue;
        Put(a.top + row, a.left + col, a.cols - col, run->text, Colour(run->colour, true));
    }
}

void FlightView::DrawScene(const Area& a, const std::vector<VesselRow>& rows) {
    Put(a.top, a.left + 1, a.cols - 1, Format("SCENE  %zu vessel%s", rows.size(), rows.size() == 1 ? "" : "s"),
        A_BOLD);
    Area list{a.top + 1, a.left + 1, a.rows - 1, a.cols - 1};
    // The list leaves kMinPlotRows for the plot only when it has at least 16 rows.
    if (list.rows >= 2 * kMinPlotRows) list.rows -= kMinPlotRows;
    RendezvousInfo info = rendezvous_.Info();
    int used = DrawVessels(list, WithSmoothedClosing(rows, info));
    // The rendezvous panel under the list, leaving the plot its least height where there is room.
    int room = a.rows - 1 - used;
    PanelAttrs attrs{A_BOLD, A_NORMAL, A_DIM, Colour(kFocusColour, false) | A_BOLD, A_BOLD, A_BOLD, A_DIM};
    // The panel leaves the plot kMinPlotRows only when at least 11 rows remain; otherwise it may
    // take them all.
    used += DrawRendezvousPanel(info, list.top + used, list.left, room >= kMinPlotRows + 3 ? room - kMinPlotRows : room,
                                list.cols, attrs);
    Area plot{list.top + used + 1, a.left, a.rows - used - 2, a.cols};
    // Skips the plot when it would be under 6 rows or under 20 columns.
    if (plot.rows < kMinPlotRows - 2 || plot.cols < kMinSceneCols) return;
    if (info.kind == RendezvousInfo::Kind::Ready) DrawTargetPlot(info, rows, plot.top, plot.left, plot.rows, plot.cols, attrs);
    else DrawPlot(plot, rows);
}

// Returns the number of rows it used, which DrawScene stacks the rendezvous panel under.
int FlightView::DrawVessels(const Area& a, const std::vector<VesselRow>& rows) {
    std::vector<Line> lines;
    bool wide = a.cols >= kWideSceneCols;
    if (wide)
        lines.push_back({Format("  %-10s %-12s %-6s %9s %11s %10s  %-6s  %s", "NAME", "CLASS", "BODY", "ALT km",
                                "DIST", "CLOSE m/s", "KIND", "DOCKED (port>vessel/port)"),
                         A_UNDERLINE});
    for (const VesselRow& r : rows) wide ? WideLine(r, lines) : NarrowLines(r, lines);
    int shown = std::min(static_cast<int>(lines.size()), a.rows);
    // For example, 10 lines in 6 rows show 5 lines and then "... 5 more lines", returning 6.
    if (shown < static_cast<int>(lines.size()) && shown > 0) --shown;  // room for the "more" line
    for (int i = 0; i < shown; ++i) Put(a.top + i, a.left, a.cols, lines[i].text, lines[i].attr);
    if (shown < static_cast<int>(lines.size()) && a.rows > 0) {
        Put(a.top + shown, a.left, a.cols, Format("  ... %d more lines", static_cast<int>(lines.size()) - shown), A_DIM);
        ++shown;
    }
    return shown;
}

// Top-down view around the focus vessel. A character cell is about twice as tall as wide, so a row
// stands for twice the distance of a column and the picture keeps its shape.
void FlightView::DrawPlot(const Area& a, const std::vector<VesselRow>& rows) {
    const VesselRow* focus = nullptr;
    for (const VesselRow& r : rows)
        if (r.focus) focus = &r;
    if (!focus) return;
    VESSEL* fv = oapiGetFocusInterface();
    PlotAxes axes = AxesOf(sim::Status(fv ? fv->GetHandle() : nullptr));
    double range = PlotRange(rows, axes);
    int innerRows = a.rows - 2, innerCols = a.cols - 2;
    int halfCols = (innerCols - 1) / 2, halfRows = (innerRows - 1) / 2;
    // The scale fits the range both across and down. With 38 inner columns (halfCols 18) and 14
    // inner rows (halfRows 6, so 12), a 1200 m range gives 100 m a column and 200 m a row.
    double perCol = range / std::max(1, std::min(halfCols, 2 * halfRows));
    double perRow = 2 * perCol;
    int top = a.top, left = a.left, cx = left + 1 + halfCols, cy = top + 1 + halfRows;
    DrawBox(top, left, a.rows, a.cols);
    Put(top, left + 2, innerCols - 2, " PLOT +/-" + FormatDistance(range) + "  1 col=" + FormatDistance(perCol) + " ",
        A_BOLD);
    Put(top + a.rows - 1, left + 2, innerCols - 2,
        axes.orbital ? " up: radial  right: along track " : " up: +y  right: +x (no orbit) ", A_DIM);
    for (const VesselRow& r : rows) {
        // Skips the focus vessel, vessels around another body and those beyond kPlotReach.
        if (r.focus || !r.relative || r.distance > kPlotReach) continue;
        double x = 0, y = 0;
        Project(axes, r.offset, x, y);
        // Vessels beyond the frame sit on its edge, on their side of it.
        int dc = static_cast<int>(std::lround(x / perCol)), dr = -static_cast<int>(std::lround(y / perRow));
        // A vessel close enough to share the focus vessel's cell goes next to it, on its side.
        if (dc == 0 && dr == 0) {
            // Halving |y| compares the two offsets in cells, since a row spans twice the distance
            // of a column. For example, x 30 and y 50 gives 30 ≥ 25, so the mark goes beside the
            // focus.
            if (std::fabs(x) >= std::fabs(y) / 2) dc = x < 0 ? -1 : 1;
            else dr = y < 0 ? 1 : -1;
        }
        // Clamps the mark inside the box's border.
        int col = std::clamp(cx + dc, left + 1, left + innerCols);
        int row = std::clamp(cy + dr, top + 1, top + innerRows);
        Put(row, col, 1, std::string(1, r.mark), MarkAttr(r));
    }
    // Drawn last so that no vessel mark covers the focus vessel.
    Put(cy, cx, 1, "@", MarkAttr(*focus));
}

// Below the page: the other users' copies, a stale one in bold red.
void FlightView::DrawSession(const Area& a) {
    std::vector<PanelLine> lines = SessionLines(session_.Rows(remote_, sim::Now()));
    for (int i = 0; i < a.rows && i < static_cast<int>(lines.size()); ++i) {
        // The last row shows "  ..." when more lines remain than fit.
        bool more = i == a.rows - 1 && i + 1 < static_cast<int>(lines.size());
        const PanelLine& l = lines[i];
        // 0x0000FF is pure red in the 0x00BBGGRR layout.
        attr_t attr = l.header ? A_BOLD : l.stale ? Colour(0x0000FF, false) | A_BOLD : A_NORMAL;
        Put(a.top + i, a.left + 1, a.cols - 1, more ? "  ..." : l.text, attr);
    }
}

void FlightView::DrawFlightLine(int row, const std::vector<VesselRow>& rows) {
    VESSEL* fv = oapiGetFocusInterface();
    if (!fv) {
        Put(row, 0, COLS, "no focus vessel", A_REVERSE);
        return;
    }
    double speed = 0;
    // The speed comes from the focus row and stays 0 if there is none.
    for (const VesselRow& r : rows)
        if (r.focus) speed = r.speed;
    double mainLevel = fv->GetThrusterGroupLevel(THGROUP_MAIN), retro = fv->GetThrusterGroupLevel(THGROUP_RETRO);
    int pulse = controls_.ActivePulse();
    std::string line = Format("%-8.8s main %3.0f%% %s retro %3.0f%% %s rcs %-7s v %.1f m/s", fv->GetName(),
                              mainLevel * 100, Bar(mainLevel).c_str(), retro * 100, Bar(retro).c_str(),
                              pulse >= 0 ? GroupName(static_cast<THGROUP_TYPE>(pulse)) : "-", speed);
    attron(A_REVERSE);
    // Fills the whole row in reverse video so the bar spans the screen even past the text.
    mvhline(row, 0, ' ', COLS);
    attroff(A_REVERSE);
    Put(row, 0, COLS, line, A_REVERSE);
}

void FlightView::DrawStatusLine(int row) {
    std::string right = Format("t=%.1f s%s  h help  q quit", sim::Now(), options_.virtualClock ? " (virtual)" : "");
    // The clock and key hints sit flush right; the status text is cut one column before them.
    int rightCol = std::max(0, COLS - static_cast<int>(right.size()));
    Put(row, 0, rightCol - 1, status_, A_BOLD);
    Put(row, rightCol, COLS - rightCol, right, A_DIM);
}

void FlightView::DrawHelp() {
    int n = static_cast<int>(sizeof kHelp / sizeof kHelp[0]);
    // The box is at most 70 columns wide and n+4 rows tall, centred on the screen.
    int width = std::min(COLS, 70), height = std::min(LINES, n + 4);
    int top = std::max(0, (LINES - height) / 2), left = std::max(0, (COLS - width) / 2);
    // Blanks the box's area first so the scene does not show through the help.
    for (int r = 0; r < height; ++r) mvhline(top + r, left, ' ', width);
    DrawBox(top, left, height, width);
    Put(top, left + 2, width - 4, " KEYS (thrust acts on the focus vessel) ", A_BOLD);
    // Entries stop before the bottom border when the terminal is too short for all of them.
    for (int i = 0; i < n && i + 2 < height - 1; ++i)
        Put(top + 2 + i, left + 2, width - 4, Format("%-13s %s", kHelp[i].keys, kHelp[i].what));
}

}  // namespace hostprog
