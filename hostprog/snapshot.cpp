// hostprog/snapshot.cpp — renders a page's recorded drawing with cairo and saves it as a PNG file.
#include "hostprog/snapshot.h"

#include <cairo.h>
#include <sys/stat.h>

#include <memory>

#include "sim/sim.h"

namespace hostprog {

namespace {

constexpr COLORREF kTitleColour = 0xFFFFFF;

// The page's texts are 8-bit; cairo wants UTF-8 and refuses (for good) a context given anything else.
// Bytes are read as Latin-1; control characters become blanks as on the display.
std::string Utf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void SetColour(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// GDI places text by the top of its cell, cairo by the baseline.
void Text(cairo_t* cr, double ascent, int x, int y, const std::string& text, COLORREF colour) {
    if (text.empty()) return;
    SetColour(cr, colour);
    cairo_move_to(cr, x, y + ascent);
    cairo_show_text(cr, Utf8(text).c_str());
}

// Crisp single-colour glyphs, as on the simulator's display: every lit pixel has the run's exact colour.
void SelectFont(cairo_t* cr, unsigned height) {
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, height / 22.0);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

bool WritePagePng(const Surface& page, unsigned width, unsigned height, const std::string& path, std::string& error) {
    if (width == 0 || height == 0) {
        error = "the page has no size";
        return false;
    }
    std::unique_ptr<cairo_surface_t, SurfaceFree> image(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height)));
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(image.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());
    SelectFont(cr.get(), height);
    cairo_font_extents_t fe;
    cairo_font_extents(cr.get(), &fe);
    Text(cr.get(), fe.ascent, 1, 0, page.title, kTitleColour);
    for (const TextRun& run : page.runs) Text(cr.get(), fe.ascent, run.x, run.y, run.text, run.colour);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        error = std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr.get()));
        return false;
    }
    cairo_surface_flush(image.get());
    cairo_status_t st = cairo_surface_write_to_png(image.get(), path.c_str());
    if (st != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path + ": " + cairo_status_to_string(st);
        return false;
    }
    return true;
}

bool SnapshotDisplay(int display, unsigned width, unsigned height, const std::string& path, std::string& error) {
    const Surface* page = sim::Draw(display);
    if (!page) {
        error = "no page open on display " + std::to_string(display);
        return false;
    }
    return WritePagePng(*page, width, height, path, error);
}

std::string NextSnapshotName() {
    for (int n = 1;; ++n) {
        std::string name = "flotilla-page-" + std::to_string(n) + ".png";
        struct stat st;
        if (stat(name.c_str(), &st) != 0) return name;
    }
}

}  // namespace hostprog
