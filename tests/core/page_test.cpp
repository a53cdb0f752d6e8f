// tests/core/page_test.cpp — the display page: title, row geometry, keys, two displays, kept colours, lost vessels.
#include <gtest/gtest.h>

#include <string>

#include "core_fixture.h"

using namespace flotilla;

namespace {

class Page : public CoreTest {
protected:
    void SetUpFiles() override {
        CoreTest::SetUpFiles();
        WriteSettings();
    }
};

struct GeometryCase {
    DWORD height;
    std::vector<std::pair<int, int>> slotY;
};

class PageGeometry : public CoreTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(PageGeometry, RowsLieOneTwentySecondApart) {
    AddShip("GL-01");
    ASSERT_TRUE(sim::OpenDisplay(0, 256, GetParam().height));
    const Surface* s = sim::Draw(0);
    ASSERT_EQ(s->runs.size(), 26u) << "slots 0 to 25 are drawn";
    EXPECT_EQ(s->fontSelections, 1);
    for (auto [slot, y] : GetParam().slotY) {
        EXPECT_EQ(s->runs[slot].y, y) << "slot " << slot;
        EXPECT_EQ(s->runs[slot].x, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, PageGeometry,
                         ::testing::Values(GeometryCase{220, {{0, 10}, {1, 20}, {7, 80}, {20, 210}, {25, 260}}},
                                           GeometryCase{200, {{0, 9}, {1, 18}, {2, 27}, {3, 36}, {11, 109}, {20, 190}}}),
                         [](const auto& info) { return "Height" + std::to_string(info.param.height); });

TEST_F(Page, TitleFollowsTheConnectionAtTheNextRedraw) {
    OpenPage(false);
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - Ace");
    connected = true;
    EXPECT_EQ(Title(), "kestrel's IRC - connected - Ace");
}

TEST_F(Page, LongTitleIsCutNeverOverflowing) {
    snprintf(nickname, sizeof nickname, "%s", std::string(31, 'N').c_str());
    OpenPage(false);
    std::string title = Title();
    EXPECT_EQ(title.size(), 51u);
    EXPECT_EQ(title, ("kestrel's IRC - disconnected - " + std::string(31, 'N')).substr(0, 51));
}

struct KeyCase {
    DWORD code;
    bool consumed;
    const char* call;  // the operation the key calls, or "" for none
};

class PageKeys : public CoreTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PageKeys, ConsumedKeysAndWhatTheyCall) {
    OpenPage(true);
    fakes::calls.clear();
    EXPECT_EQ(sim::Key(0, GetParam().code), GetParam().consumed);
    std::string call = GetParam().call;
    if (call.empty()) {
        EXPECT_TRUE(fakes::calls.empty()) << fakes::calls.front().what;
    } else {
        ASSERT_FALSE(fakes::calls.empty());
        EXPECT_EQ(fakes::calls.front().what.rfind(call, 0), 0u) << fakes::calls.front().what;
    }
}

std::vector<KeyCase> KeyTable() {
    std::vector<KeyCase> keys{{6, true, "SendTelemetry"}, {9, true, "RequestGlobalUpdate"}, {19, true, "PartTelemetry"},
                              {46, true, ""},             {47, true, "SendTelemetry"},        {5, false, ""},
                              {48, false, ""},            {0, false, ""},                      {255, false, ""}};
    for (DWORD code : {7u, 8u, 10u, 18u, 20u, 30u, 45u}) keys.push_back({code, false, ""});
    return keys;
}

INSTANTIATE_TEST_SUITE_P(Table, PageKeys, ::testing::ValuesIn(KeyTable()),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST_F(Page, RejoinClearsBothFlagsAndLeavesOnlyWhenConnected) {
    OpenPage(true);
    orbiterJoined = telemetryJoined = true;
    fakes::calls.clear();
    ASSERT_TRUE(sim::Key(0, kKeyRejoin));
    EXPECT_FALSE(orbiterJoined);
    EXPECT_FALSE(telemetryJoined);
    EXPECT_EQ(fakes::Of("PartTelemetry").size(), 1u);
    size_t rows = Rows().size();
    connected = false;
    ASSERT_TRUE(sim::Key(0, kKeyRejoin));
    EXPECT_EQ(fakes::Of("PartTelemetry").size(), 1u) << "nothing is sent without a connection";
    EXPECT_EQ(Rows().size(), rows) << "no console line";
}

TEST_F(Page, SwitchTracksTheFocusVesselAndSaysSo) {
    OpenPage(true);
    OBJHANDLE other = AddShip("Wingman", {6772000, 0, 0});
    sim::SetFocus(other);
    ASSERT_TRUE(sim::Key(0, kKeySwitch));
    ASSERT_NE(TrackedVessel(), nullptr);
    EXPECT_STREQ(TrackedVessel()->GetName(), "Wingman");
    auto rows = Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().text, "Switched to Wingman");
    EXPECT_EQ(rows.back().colour, kYellow);
    EXPECT_EQ(fakes::Of("SendTelemetry").size(), 1u);
}

TEST_F(Page, SecondDisplayMakesNoAttemptAndKeepsTheTrackedVessel) {
    OpenPage(true);
    OBJHANDLE other = AddShip("Wingman", {6772000, 0, 0});
    sim::SetFocus(other);
    fakes::calls.clear();
    ASSERT_TRUE(sim::OpenDisplay(1, 256, 220));
    EXPECT_TRUE(fakes::Of("Connect").empty());
    EXPECT_STREQ(TrackedVessel()->GetName(), "GL-01");
}

// Either page may close first: the other keeps the console, and the connection's retries go on through it.
class TwoPages : public CoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(TwoPages, ClosingEitherLeavesTheOtherWorking) {
    int closed = GetParam(), kept = 1 - GetParam();
    OpenPage(false);
    ASSERT_TRUE(sim::OpenDisplay(1, 256, 220));
    sim::CloseDisplay(closed);
    Say(kWhite, "%s", "still shown");
    EXPECT_EQ(LogLines().back(), "\"still shown\"");
    EXPECT_EQ(Rows(kept).back().text, "still shown");
    // The reconnect check still has a page to connect through.
    fakes::calls.clear();
    FrameAt(10.5);
    EXPECT_EQ(fakes::Of("Connect").size(), 1u);
    // Key V on the remaining page says the switch.
    ASSERT_TRUE(sim::Key(kept, kKeySwitch));
    EXPECT_EQ(LogLines().back(), "\"Switched to GL-01\"");
    // With both closed, lines are dropped and no attempt is made.
    sim::CloseDisplay(kept);
    size_t logged = LogLines().size();
    Say(kWhite, "%s", "dropped");
    EXPECT_EQ(LogLines().size(), logged);
    fakes::calls.clear();
    FrameAt(21.0);
    EXPECT_TRUE(fakes::Of("Connect").empty());
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, TwoPages, ::testing::Values(0, 1));

TEST_F(Page, NewPageDrawsKeptLinesInTheirOwnColours) {
    OpenPage(false);
    Say(kDarkGreen, "%s", "green line");
    Say(kLightRed, "%s", "red line");
    sim::CloseDisplay(0);
    ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
    const Surface* s = sim::Draw(0);
    EXPECT_EQ(s->runs[1].text, "green line");
    EXPECT_EQ(s->runs[1].colour, kDarkGreen);
    EXPECT_EQ(s->runs[2].colour, kLightRed);
    EXPECT_EQ(s->runs[0].colour, kWhite) << "a slot that never held a piece is white";
    EXPECT_EQ(s->runs[25].colour, kWhite);
}

// A deleted tracked vessel is forgotten with one line, whether the host announced the deletion or not, and
// the focus vessel is tracked from then on: sending goes on.
class DeletedTracked : public CoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeletedTracked, FocusVesselIsTrackedFromThenOn) {
    bool announced = GetParam();
    OpenPage(true);
    telemetryJoined = true;
    AddShip("Other", {6772000, 0, 0});
    sim::SetClock(5.0);  // past the send gap
    size_t logged = LogLines().size();
    if (!announced) sim::SetCallbacks([] {
        sim::Callbacks c = sim::GetCallbacks();
        c.deleteVessel = nullptr;
        return c;
    }());
    oapiDeleteVessel(ship_);
    sim::Frame();  // the vessel goes at the end of the frame
    fakes::calls.clear();
    sim::Key(0, kKeySend);
    EXPECT_EQ(fakes::Of("SendTelemetry sent").size(), 1u);
    ASSERT_NE(TrackedVessel(), nullptr);
    EXPECT_STREQ(TrackedVessel()->GetName(), "Other");
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), logged + 1);
    EXPECT_EQ(lines.back(), "\"GL-01 is gone; tracking Other\"");
    for (const std::string& e : sim::Errors()) EXPECT_EQ(e.find("deleted"), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(AnnouncedOrNot, DeletedTracked, ::testing::Values(true, false));

// The mode is registered with the current record: the host logs the old one as obsolete.
TEST_F(Page, RegisteredWithTheCurrentRecord) {
    EXPECT_TRUE(sim::ModeRegistered(kModeName));
    for (const std::string& l : sim::HostLog()) EXPECT_EQ(l.find("Obsolete"), std::string::npos) << l;
}

// The host announces the deletion before the vessel goes: from then on the vessel is not used, even while
// the host still lists it in that frame.
TEST_F(Page, AnnouncedVesselIsNotUsedForTheRestOfTheFrame) {
    OpenPage(true);
    telemetryJoined = true;
    opcDeleteVessel(ship_);
    fakes::calls.clear();
    sim::Key(0, kKeySend);
    EXPECT_EQ(fakes::Of("SendTelemetry declined").size(), 1u);
    EXPECT_EQ(LogLines().back(), "\"GL-01 is gone; no vessel tracked\"");
}

}  // namespace
