// tests/hostprog/snapshot_test.cpp — pictures of the page: --snapshot at the end of a run and the snapshot
// command, read back from the PNG files and compared pixel by pixel with the picture of the texts and places
// the page must show, drawn here with the same fonts; nothing depends on which fonts are installed.
#include <cairo.h>

#include <cstdint>
#include <map>

#include "host_fixture.h"
#include "hostprog/snapshot.h"
#include "platform/surface.h"

namespace hosttest {
namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kLime = 0x80FF00,
                   kYellow = 0xFFFF00;

// A PNG read back with cairo; pixels as 0xRRGGBB.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    explicit Picture(const std::string& path) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            width = cairo_image_surface_get_width(s);
            height = cairo_image_surface_get_height(s);
            int stride = cairo_image_surface_get_stride(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
        }
        cairo_surface_destroy(s);
    }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }

    // The rows in which a colour appears: first and last, or {-1, -1}.
    std::pair<int, int> RowsOf(uint32_t colour) const {
        int first = -1, last = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) == colour) {
                    if (first < 0) first = y;
                    last = y;
                }
        return {first, last};
    }
    int CountIn(uint32_t colour, int top, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom && y < height; ++y)
            for (int x = 0; x < width; ++x) n += At(x, y) == colour;
        return n;
    }
    std::map<uint32_t, int> Histogram() const {
        std::map<uint32_t, int> h;
        for (uint32_t p : pixels) ++h[p];
        return h;
    }
};

// The lit pixels of a colour: their middle row lies within the row band [top, top + rowHeight), whatever the
// font installed draws them with.
void ExpectInRow(const Picture& p, uint32_t colour, int top, int rowHeight, const char* what) {
    auto [first, last] = p.RowsOf(colour);
    ASSERT_GE(first, 0) << what << " is not drawn";
    double middle = (first + last) / 2.0;
    EXPECT_GE(middle, top) << what;
    EXPECT_LT(middle, top + rowHeight) << what;
}

// The picture a page must give: drawn in this process from the texts and places given, with the fonts of
// this machine, as the host draws them. Comparing a snapshot with it checks what the page says and where,
// independent of which fonts are installed.
Picture Expected(const std::string& path, unsigned width, unsigned height, const std::string& title,
                 const std::vector<TextRun>& runs) {
    Surface page;
    page.title = title;
    page.runs = runs;
    std::string error;
    EXPECT_TRUE(hostprog::WritePagePng(page, width, height, path, error)) << error;
    return Picture(path);
}

// What the stand-in page draws (GDI colours are 0x00BBGGRR).
std::vector<TextRun> FakeRuns() {
    return {{0x0000FF, 1, 10, "red row"}, {0x0000FF, 1, 20, ""}, {0xFF0000, 1, 30, "blue row"},
            {0x00FF80, 1, 40, "two\nlines"}};
}

class SnapshotTest : public HostTest {
protected:
    ProcessResult RunFake(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--module", FAKE_MODULE_PATH, "--headless", "--virtual"});
        return Host(args, input);
    }
    std::string PathOf(const std::string& name) const { return Dir() + "/" + name; }
};

// The stand-in page draws its title, then red at y 10, blue at y 30 and lime ("two lines") at y 40.
TEST_F(SnapshotTest, EndOfRunPictureHasTheTitleAndEachRunInItsColourAndPlace) {
    ProcessResult r = RunFake({"--snapshot", "out.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Picture p(PathOf("out.png"));
    ASSERT_EQ(p.width, 256);
    ASSERT_EQ(p.height, 220);
    EXPECT_EQ(p.pixels, Expected(PathOf("expected.png"), 256, 220, "fake page", FakeRuns()).pixels);
    std::vector<TextRun> moved = FakeRuns();
    moved[2].y = 50;
    EXPECT_NE(p.pixels, Expected(PathOf("moved.png"), 256, 220, "fake page", moved).pixels) << "a run moved shows";
    std::vector<TextRun> changed = FakeRuns();
    changed[0].text = "red rOw";
    EXPECT_NE(p.pixels, Expected(PathOf("changed.png"), 256, 220, "fake page", changed).pixels) << "a letter shows";

    // Crisp text: nothing but the background and the page's own colours.
    std::map<uint32_t, int> h = p.Histogram();
    std::vector<uint32_t> colours;
    for (auto& [c, n] : h) colours.push_back(c);
    EXPECT_EQ(colours, (std::vector<uint32_t>{kBlack, kBlue, kLime, kRed, kWhite}));
    EXPECT_GT(h[kBlack], 256 * 220 * 9 / 10) << "the background is black";
    ExpectInRow(p, kWhite, 0, 10, "title");
    ExpectInRow(p, kRed, 10, 10, "red row");
    ExpectInRow(p, kBlue, 30, 10, "blue row");
    ExpectInRow(p, kLime, 40, 10, "two lines");
}

TEST_F(SnapshotTest, CommandWritesThePageAtThatMomentInTheDisplaySize) {
    ProcessResult r = RunFake({"--size", "320x200", "--script", "-"}, "snapshot a.png\nsnapshot b.png 0\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Picture expected = Expected(PathOf("expected.png"), 320, 200, "fake page", FakeRuns());
    for (const char* name : {"a.png", "b.png"}) {
        Picture p(PathOf(name));
        EXPECT_EQ(p.width, 320) << name;
        EXPECT_EQ(p.height, 200) << name;
        EXPECT_EQ(p.pixels, expected.pixels) << name;
        ExpectInRow(p, kRed, 10, 9, name);  // rows of 200 / 22 pixels
    }
}

// The real page: "Switched to GL-01" (key V) is the newest console row and yellow. The title is white.
TEST_F(SnapshotTest, RealPageShowsTheSwitchedLineInYellowInItsRow) {
    WriteSettings("Ace");
    ProcessResult r = Host({"--headless", "--virtual", "--snapshot", "end.png", "--script", "-"},
                           "advance 0.5\nsnapshot before.png\nkey 47\nsnapshot after.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> page = Lines(r.out);
    ASSERT_GE(page.size(), 2u) << r.out;
    EXPECT_EQ(page[0], "kestrel's IRC - disconnected - Ace");
    ASSERT_EQ(page.back(), "#FFFF00 Switched to GL-01") << r.out;
    // Fewer than 20 pieces: slot 0 is empty and the k-th row shown is slot k, drawn at x 1, y = 10 + 10 k.
    int slot = static_cast<int>(page.size()) - 1;
    ASSERT_LT(slot, 20);
    std::vector<TextRun> rows;
    for (int k = 1; k <= slot; ++k) {
        const std::string& line = page[static_cast<size_t>(k)];  // "#RRGGBB text"
        ASSERT_GT(line.size(), 8u) << line;
        uint32_t rgb = static_cast<uint32_t>(std::stoul(line.substr(1, 6), nullptr, 16));
        COLORREF gdi = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
        rows.push_back({gdi, 1, 10 + 10 * k, line.substr(8)});
    }

    Picture before(PathOf("before.png")), after(PathOf("after.png")), end(PathOf("end.png"));
    ASSERT_EQ(after.width, 256);
    ASSERT_EQ(after.height, 220);
    EXPECT_EQ(after.pixels, Expected(PathOf("expected.png"), 256, 220, page[0], rows).pixels);
    EXPECT_EQ(before.RowsOf(kYellow).first, -1) << "no yellow before the key";
    ExpectInRow(after, kYellow, 10 + 10 * slot, 10, "Switched to");
    EXPECT_EQ(after.pixels, end.pixels) << "--snapshot at the end shows the same page";
}

TEST_F(SnapshotTest, FailuresAreReportedWithTheirExitCode) {
    WriteSettings("Ace");
    const struct {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--snapshot"}, "", 2, "option --snapshot needs a value"},
        {{"--snapshot="}, "", 2, "option --snapshot needs a non-empty value"},
        {{"--script", "-"}, "snapshot\n", 4, "script:1: usage: snapshot FILE [DISPLAY]"},
        {{"--script", "-"}, "snapshot a.png 9\n", 4, "script:1: display must be 0 to 3, got '9'"},
        {{"--script", "-"}, "advance 0.1\nsnapshot a.png 1\n", 4, "script:2: snapshot: no page open on display 1"},
        {{"--script", "-"}, "snapshot no/such/dir/a.png\n", 4, "script:1: snapshot: cannot write no/such/dir/a.png"},
        {{"--snapshot", "out.png", "--script", "-"}, "close\n", 1, "flotilla-host: snapshot: no page open on display 0"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--virtual"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessResult r = Host(args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(Exists("out.png"));
    EXPECT_FALSE(Exists("a.png"));
}

}  // namespace
}  // namespace hosttest
