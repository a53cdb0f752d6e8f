// tests/support/module_fixture.h — runs the module in-process on the simulated host, in a fresh working directory.
// Header-only: only test binaries that link the module's code (IN_PROCESS) include it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/entry.h"
#include "sim/sim.h"
#include "support/temp_dir.h"

// The module's optional callbacks: weak, so that each is null here unless the module defines it, as the
// host finds only what the module exports.
extern "C" {
__attribute__((weak)) void opcPostStep(double simt, double simdt, double mjd);
__attribute__((weak)) void opcPause(bool paused);
__attribute__((weak)) void opcFocusChanged(OBJHANDLE newFocus, OBJHANDLE oldFocus);
__attribute__((weak)) void opcTimeAccChanged(double newWarp, double oldWarp);
__attribute__((weak)) void opcDeleteVessel(OBJHANDLE vessel);
__attribute__((weak)) void opcOpenRenderViewport(HWND window, DWORD width, DWORD height, BOOL fullscreen);
__attribute__((weak)) void opcCloseRenderViewport();
}

namespace testsupport {

// Every callback the module defines, for the simulated host (the same set flotilla-host finds by name).
inline sim::Callbacks ModuleCallbacks() {
    sim::Callbacks cb;
    cb.preStep = &opcPreStep;
    cb.postStep = opcPostStep;
    cb.pause = opcPause;
    cb.focusChanged = opcFocusChanged;
    cb.timeAccChanged = opcTimeAccChanged;
    cb.deleteVessel = opcDeleteVessel;
    cb.openViewport = opcOpenRenderViewport;
    cb.closeViewport = opcCloseRenderViewport;
    return cb;
}

// One console row as drawn: the colour in force and the text.
struct Row {
    COLORREF colour;
    std::string text;
};

class ModuleTest : public ::testing::Test {
protected:
    // Subclasses may write dir files (netMFD.ini, config/) in SetUpFiles before the module loads.
    virtual void SetUpFiles() {}
    void SetUp() override {
        cd_ = new ChangeDir(dir_.path());
        SetUpFiles();
        sim::Reset();
        sim::SetCallbacks(ModuleCallbacks());
        opcDLLInit(nullptr);
    }
    // As the host ends: the session (its pages and vessels), then the module.
    void TearDown() override {
        sim::EndSession();
        for (int d = 0; d < 4; ++d) sim::CloseDisplay(d);
        opcDLLExit(nullptr);
        sim::Reset();
        delete cd_;
    }
    // Reloads the module with the files as they are now.
    void Reload() {
        opcDLLExit(nullptr);
        opcDLLInit(nullptr);
    }
    OBJHANDLE AddShip(const std::string& name, VECTOR3 pos = {6771000, 0, 0}, const std::string& cls = "DeltaGlider") {
        sim::NewVessel v;
        v.name = name;
        v.cls = cls;
        v.pos = pos;
        return sim::AddVessel(v);
    }
    // The title and the console rows that carry text, top to bottom, as the page draws them now.
    std::string Title(int display = 0) {
        const Surface* s = sim::Draw(display);
        return s ? s->title : std::string();
    }
    std::vector<Row> Rows(int display = 0) {
        std::vector<Row> rows;
        const Surface* s = sim::Draw(display);
        if (!s) return rows;
        for (const TextRun& r : s->runs)
            if (!r.text.empty()) rows.push_back(Row{r.colour, r.text});
        return rows;
    }
    // Whether a row with exactly this text and colour is shown.
    bool ShowsRow(const std::string& text, COLORREF colour) {
        for (const Row& r : Rows())
            if (r.text == text && r.colour == colour) return true;
        return false;
    }
    // Whether the log holds piece as a line of its own.
    bool Logged(const std::string& piece) {
        std::string quoted = "\"" + piece + "\"";
        for (const std::string& l : LogLines())
            if (l == quoted) return true;
        return false;
    }
    // Frames with short real pauses until done() holds; false when seconds of real time pass first. For a
    // real server, which answers in real time.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            sim::Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The log from line mark on as one text, the pieces joined as the console cut them.
    std::string LogSince(size_t mark) {
        std::string all;
        std::vector<std::string> lines = LogLines();
        for (size_t i = mark; i < lines.size(); ++i) all += lines[i].substr(1, lines[i].size() - 2);
        return all;
    }
    // How often part occurs in all.
    static int Count(const std::string& all, const std::string& part) {
        int n = 0;
        for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
        return n;
    }
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::string all = dir_.Read("flotilla.log");
        size_t start = 0;
        while (start < all.size()) {
            size_t nl = all.find('\n', start);
            if (nl == std::string::npos) nl = all.size();
            lines.push_back(all.substr(start, nl - start));
            start = nl + 1;
        }
        return lines;
    }

    TempDir dir_;
    ChangeDir* cd_ = nullptr;
};

}  // namespace testsupport
