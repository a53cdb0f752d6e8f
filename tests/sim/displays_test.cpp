// tests/sim/displays_test.cpp — MFD modes and displays: opening through the message procedure, drawing, keys, closing.
#include <vector>

#include "sim_fixture.h"

namespace {

// One record per message the mode's procedure gets, in arrival order, so tests can check which
// opening messages came and with what arguments.
struct ProcCall {
    UINT msg, mfd;
    WPARAM wparam;
    LPARAM lparam;
};
// These globals are reset in SetUp; pagesAlive counts pages the host has not yet destroyed.
std::vector<ProcCall> procCalls;
int pagesAlive = 0;
bool refuseOpen = false;

class TestPage : public MFD {
public:
    TestPage(DWORD w, DWORD h, VESSEL* v) : MFD(w, h, v) { ++pagesAlive; }
    ~TestPage() override { --pagesAlive; }
    void Update(HDC hDC) override {
        // The title packs what the page was given, so a draw shows it: for 300 x 220 on vessel
        // Second with an 8/10 font cell after RecallStatus it reads "300x220 Second 8/10
        // recalled".
        std::string title = std::to_string(W) + "x" + std::to_string(H) + " " + (pV ? pV->GetName() : "-") + " " +
                            std::to_string(cw) + "/" + std::to_string(ch) + (recalled ? " recalled" : "");
        Title(hDC, title.c_str());
        SelectDefaultFont(hDC, 0);
        SetTextColor(hDC, 0x00FF00);
        // Only the first 5 characters are passed, so the run recorded is "hello".
        TextOutA(hDC, 1, 10, "hello there", 5);
        SetTextColor(hDC, 0x0000FF);
        // An empty run is still recorded as its own run.
        TextOutA(hDC, 1, 20, "", 0);
    }
    bool ConsumeKeyBuffered(DWORD key) override { return key == 6; }
    void RecallStatus() override { recalled = true; }
    bool recalled = false;
};

// Every message but the plain opening, and that one too while refuseOpen is set, gets null;
// otherwise a new page is returned and the host owns it from then on.
OAPI_MSGTYPE Proc(UINT msg, UINT mfd, WPARAM wparam, LPARAM lparam) {
    procCalls.push_back({msg, mfd, wparam, lparam});
    if (msg != OAPI_MSG_MFD_OPENED || refuseOpen) return 0;
    // wparam holds the width in its low 16 bits and the height above them: 300 | (220 << 16) gives
    // 300 and 220.
    auto* page = new TestPage(wparam & 0xFFFF, wparam >> 16, reinterpret_cast<VESSEL*>(lparam));
    return reinterpret_cast<OAPI_MSGTYPE>(page);
}

class DisplayTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        procCalls.clear();
        pagesAlive = 0;
        refuseOpen = false;
        MFDMODESPEC modeSpec{"TestMode", 3, &Proc};
        // The id is kept so a test can unregister the mode.
        mode_ = oapiRegisterMFDMode(modeSpec);
    }
    int mode_ = 0;
};

}  // namespace

TEST_F(DisplayTest, OpenCallsTheMessageProcedureWithSizeAndFocusVessel) {
    Add("First");
    OBJHANDLE focus = Add("Second");
    sim::SetFocus(focus);
    EXPECT_TRUE(sim::ModeRegistered("TestMode"));
    EXPECT_FALSE(sim::ModeRegistered("Other"));
    EXPECT_FALSE(sim::OpenDisplay(0, 300, 220, "Other"));

    // The extended opening message first; this mode answers null, so the plain one follows.
    ASSERT_TRUE(sim::OpenDisplay(2, 300, 220, "TestMode"));
    ASSERT_EQ(procCalls.size(), 2u);
    // Message 4 is the extended opening, whose wparam is non-zero; message 1 is the plain opening,
    // with the packed size in wparam.
    EXPECT_EQ(procCalls[0].msg, 4u);
    EXPECT_EQ(procCalls[0].mfd, 2u);
    EXPECT_NE(procCalls[0].wparam, WPARAM(0));
    EXPECT_EQ(procCalls[1].msg, 1u);
    EXPECT_EQ(procCalls[1].mfd, 2u);
    EXPECT_EQ(procCalls[1].wparam, WPARAM(300 | (220 << 16)));
    EXPECT_EQ(reinterpret_cast<VESSEL*>(procCalls[1].lparam), oapiGetVesselInterface(focus));
    EXPECT_TRUE(sim::DisplayOpen(2));
    EXPECT_FALSE(sim::DisplayOpen(0));

    const Surface* s = sim::Draw(2);
    ASSERT_NE(s, nullptr);
    // cw/ch read 8/10 and "recalled" is set, so both were in place before the first Update.
    EXPECT_EQ(s->title, "300x220 Second 8/10 recalled");  // the host filled in the font cell, then recalled
    EXPECT_EQ(s->fontSelections, 1);
    ASSERT_EQ(s->runs.size(), 2u);
    EXPECT_EQ(s->runs[0].colour, 0x00FF00u);
    EXPECT_EQ(s->runs[0].x, 1);
    EXPECT_EQ(s->runs[0].y, 10);
    EXPECT_EQ(s->runs[0].text, "hello");
    EXPECT_EQ(s->runs[1].colour, 0x0000FFu);
    EXPECT_EQ(s->runs[1].text, "");
    // Each redraw starts from a clean surface.
    s = sim::Draw(2);
    EXPECT_EQ(s->runs.size(), 2u);
    EXPECT_EQ(s->fontSelections, 1);
}

TEST_F(DisplayTest, KeysReachTheOpenPageOnly) {
    Add("A");
    EXPECT_FALSE(sim::Key(0, 6));  // nothing open
    ASSERT_TRUE(sim::OpenDisplay(0, 200, 200, "TestMode"));
    EXPECT_TRUE(sim::Key(0, 6));
    EXPECT_FALSE(sim::Key(0, 7));
    EXPECT_FALSE(sim::Key(1, 6));
}

TEST_F(DisplayTest, ClosingDestroysThePageThroughItsVirtualDestructor) {
    Add("A");
    ASSERT_TRUE(sim::OpenDisplay(0, 200, 200, "TestMode"));
    ASSERT_TRUE(sim::OpenDisplay(1, 200, 200, "TestMode"));
    EXPECT_EQ(pagesAlive, 2);
    // Reopening display 1 destroys its old page before the new one is made, so the count stays at
    // 2.
    ASSERT_TRUE(sim::OpenDisplay(1, 100, 100, "TestMode"));  // reopening replaces the old page
    EXPECT_EQ(pagesAlive, 2);
    EXPECT_TRUE(sim::CloseDisplay(0));
    EXPECT_FALSE(sim::CloseDisplay(0));
    EXPECT_EQ(pagesAlive, 1);
    EXPECT_EQ(sim::Draw(0), nullptr);
    EXPECT_FALSE(sim::Key(0, 6));

    // Unregistering the mode closes its displays.
    EXPECT_TRUE(oapiUnregisterMFDMode(mode_));
    EXPECT_FALSE(oapiUnregisterMFDMode(mode_));
    EXPECT_EQ(pagesAlive, 0);
    EXPECT_FALSE(sim::DisplayOpen(1));
    EXPECT_FALSE(sim::ModeRegistered("TestMode"));
}

TEST_F(DisplayTest, ResetDestroysOpenPagesAndARefusedOpenLeavesNoDisplay) {
    refuseOpen = true;
    EXPECT_FALSE(sim::OpenDisplay(0, 200, 200, "TestMode"));
    EXPECT_FALSE(sim::DisplayOpen(0));
    // Both opening messages were sent and answered null, so no display is left open.
    EXPECT_EQ(procCalls.size(), 2u);  // both opening messages answered null
    refuseOpen = false;
    ASSERT_TRUE(sim::OpenDisplay(0, 200, 200, "TestMode"));  // no vessel: the page gets none
    // No vessel was added in this test, so the page gets a null vessel and its title shows "-".
    EXPECT_EQ(procCalls.back().lparam, 0);
    EXPECT_EQ(sim::Draw(0)->title, "200x200 - 8/10 recalled");
    sim::Reset();
    EXPECT_EQ(pagesAlive, 0);
    EXPECT_FALSE(sim::ModeRegistered("TestMode"));
}
