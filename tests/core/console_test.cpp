// tests/core/console_test.cpp — console pieces, the scroll-back and the log file, as the page and the log show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "mfd/console.h"

using namespace flotilla;

namespace {

// Each test starts with the settings written, the page open on display 0 without a connection, and
// the counts of rows and log lines already present, so NewRows and NewLog return only what the
// test itself added.
class Console : public CoreTest {
protected:
    void SetUpFiles() override {
        CoreTest::SetUpFiles();
        WriteSettings();
    }
    void SetUp() override {
        CoreTest::SetUp();
        OpenPage(false);
        baseRows_ = Rows().size();  // the page's own lines so far
        baseLog_ = LogLines().size();
    }
    // Adds a line through the page the way every producer does, and returns what the caller's buffer holds.
    std::string Add(const std::string& text, COLORREF colour = kYellow) {
        // The text goes into a writable, NUL-ended buffer because AddLine writes blanks over
        // characters it does not show; returning the buffer lets a test see what the caller's copy
        // holds afterwards.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        consoleMfd->AddLine(buffer.data(), colour);
        return std::string(buffer.data());
    }
    std::vector<std::string> NewRows() {
        std::vector<std::string> out;
        auto rows = Rows();
        for (size_t i = baseRows_; i < rows.size(); ++i) out.push_back(rows[i].text);
        return out;
    }
    std::vector<std::string> NewLog() {
        auto lines = LogLines();
        // baseLog_ is converted to a signed count for the iterator arithmetic; it is taken in
        // SetUp, so the log must not have shrunk since.
        return std::vector<std::string>(lines.begin() + static_cast<long>(baseLog_), lines.end());
    }
    size_t baseRows_ = 0, baseLog_ = 0;
};

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> pieces;
};

class ConsoleSplit : public Console, public ::testing::WithParamInterface<SplitCase> {};

// The page shows each piece bare while the log writes it in double quotes, so the same expected
// pieces are checked in both forms.
TEST_P(ConsoleSplit, PiecesOnThePageAndInTheLog) {
    Add(GetParam().text);
    EXPECT_EQ(NewRows(), GetParam().pieces);
    std::vector<std::string> quoted;
    for (const auto& p : GetParam().pieces) quoted.push_back("\"" + p + "\"");
    EXPECT_EQ(NewLog(), quoted);
}

const std::string k36(36, 'x');

// Pieces hold at most 36 characters: 73 z's split as 36, 36 and 1. A tab, carriage return or byte
// outside printable ASCII becomes a blank. A line feed also becomes a blank and ends its piece, so
// 36 x's and a line feed give the 36 x's and then a lone blank, and a trailing line feed leaves no
// empty piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleSplit,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"ThirtySix", k36, {k36}},
                      SplitCase{"ThirtySeven", k36 + "y", {k36, "y"}},
                      SplitCase{"LineFeedEndsPieceAsBlank", "abc\ndef", {"abc ", "def"}},
                      SplitCase{"ThirtySixThenLineFeed", k36 + "\n", {k36, " "}},
                      SplitCase{"TrailingLineFeedNoEmptyPiece", "abc\n", {"abc "}},
                      SplitCase{"TabCarriageReturnHighByteBlank", "a\tb\rc\x80" "d\xff", {"a b c d "}},
                      SplitCase{"QuotesKept", "say \"hi\"", {"say \"hi\""}},
                      SplitCase{"SeventyThree", std::string(73, 'z'), {std::string(36, 'z'), std::string(36, 'z'), "z"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The second call checks that a line with nothing to blank comes back unchanged.
TEST_F(Console, BlanksReachTheCallersBuffer) {
    EXPECT_EQ(Add("a\tb\x01" "c\xe9"), "a b c ");
    EXPECT_EQ(Add("plain text"), "plain text");
}

// Slots 0 to 20 hold the scroll-back: 20 pieces fill slots 1 to 20 with slot 0 empty, and from the
// 21st on the 21 newest fill slots 0 to 20, oldest first, so after 22 pieces slot 0 shows piece 2;
// slots 21 to 25 stay empty.
TEST_F(Console, ScrollBackKeepsTwentyOneNewestPieces) {
    // Fill from a fresh module so that the slot numbers are those of a new run.
    sim::CloseDisplay(0);
    // Reload restarts the module so the scroll-back starts empty, and the page is opened again
    // because closing it left none.
    Reload();
    OpenPage(false);
    ASSERT_EQ(consoleCount, 0) << "the stand-in Connect prints nothing";
    for (int i = 1; i <= 20; ++i) Add("piece " + std::to_string(i));
    const Surface* s = sim::Draw(0);
    ASSERT_EQ(s->runs.size(), 26u);
    EXPECT_EQ(s->runs[0].text, "") << "slot 0 stays empty until the 21st piece";
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(s->runs[i].text, "piece " + std::to_string(i));
    Add("piece 21");
    s = sim::Draw(0);
    EXPECT_EQ(s->runs[0].text, "piece 1");
    EXPECT_EQ(s->runs[20].text, "piece 21");
    Add("piece 22");
    s = sim::Draw(0);
    EXPECT_EQ(s->runs[0].text, "piece 2");
    EXPECT_EQ(s->runs[20].text, "piece 22");
    for (int i = 21; i <= 25; ++i) EXPECT_EQ(s->runs[i].text, "");
    EXPECT_EQ(consoleCount, 20);
}

// 25 lines overflow the scroll-back, so each shown slot's colour is checked against the parity of
// the number in its own text ("line " is five characters) rather than against its slot.
TEST_F(Console, ColoursTravelWithTheirLinesAsTheyScroll) {
    for (int i = 0; i < 25; ++i) Add("line " + std::to_string(i), i % 2 ? kDarkRed : kOlive);
    const Surface* s = sim::Draw(0);
    for (int slot = 0; slot <= 20; ++slot) {
        int line = std::stoi(s->runs[slot].text.substr(5));
        EXPECT_EQ(s->runs[slot].colour, line % 2 ? kDarkRed : kOlive) << s->runs[slot].text;
    }
}

// With the page closed Say has nowhere to write: the line reaches neither the log nor, after the
// page is reopened, its rows.
TEST_F(Console, LinesWithoutAPageAreNeitherShownNorLogged) {
    sim::CloseDisplay(0);
    ASSERT_EQ(consoleMfd, nullptr);
    Say(kWhite, "%s", "lost line");
    EXPECT_TRUE(NewLog().empty());
    ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
    for (const auto& row : Rows()) EXPECT_NE(row.text, "lost line");
}

// Loading the module empties the log file, so a line written before the reload is gone afterwards.
TEST_F(Console, LogIsEmptiedAtLoad) {
    Add("before reload");
    ASSERT_FALSE(NewLog().empty());
    sim::CloseDisplay(0);
    Reload();
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(Console, UnwritableLogStillShowsTheLine) {
    sim::CloseDisplay(0);
    // The log file is removed first so that a directory can take its name, which makes opening the
    // log fail.
    std::remove("flotilla.log");
    dir_.MakeDir("flotilla.log");  // a directory where the log should be: it cannot be opened
    ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
    Add("shown anyway");
    EXPECT_EQ(Rows().back().text, "shown anyway");
}

}  // namespace
