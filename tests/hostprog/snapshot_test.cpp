// tests/hostprog/snapshot_test.cpp — pictures of the page: --snapshot at the end of a run and the snapshot
// command, read back from the PNG files and checked pixel by pixel.
#include <cairo.h>

#include <cstdint>
#include <map>

#include "host_fixture.h"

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

// A run drawn with its top at y lights pixels from y down to at most a row and a bit below (descenders).
void ExpectInRow(const Picture& p, uint32_t colour, int top, int rowHeight, const char* what) {
    auto [first, last] = p.RowsOf(colour);
    EXPECT_GE(first, top) << what;
    EXPECT_LT(last, top + rowHeight + rowHeight / 3) << what;
    EXPECT_GE(first, 0) << what << " is not drawn";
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
    EXPECT_EQ(p.At(0, 15), kBlack) << "text starts at its x of 1";
    EXPECT_EQ(p.At(255, 219), kBlack);
}

TEST_F(SnapshotTest, CommandWritesThePageAtThatMomentInTheDisplaySize) {
    ProcessResult r = RunFake({"--size", "320x200", "--script", "-"}, "snapshot a.png\nsnapshot b.png 0\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"a.png", "b.png"}) {
        Picture p(PathOf(name));
        EXPECT_EQ(p.width, 320) << name;
        EXPECT_EQ(p.height, 200) << name;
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
    // Fewer than 20 pieces: slot 0 is empty and the k-th row shown is slot k, drawn at y = 10 + 10 k.
    int slot = static_cast<int>(page.size()) - 1;
    ASSERT_LT(slot, 20);

    Picture before(PathOf("before.png")), after(PathOf("after.png")), end(PathOf("end.png"));
    ASSERT_EQ(after.width, 256);
    ASSERT_EQ(after.height, 220);
    EXPECT_EQ(before.RowsOf(kYellow).first, -1) << "no yellow before the key";
    ExpectInRow(after, kYellow, 10 + 10 * slot, 10, "Switched to");
    EXPECT_GT(after.CountIn(kWhite, 0, 10), 50) << "the title";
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
