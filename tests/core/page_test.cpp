// tests/core/page_test.cpp — the display page: title, row geometry, keys, two displays, kept colours, lost vessels.
#include <gtest/gtest.h>

#include <string>

#include "core_fixture.h"

using namespace flotilla;

namespace {

class Page : public CoreTest {};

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
    EXPECT_EQ(Title(), "kestrel's IRC - disconnected - StupidUser");
    connected = true;
    EXPECT_EQ(Title(), "kestrel's IRC - connected - StupidUser");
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

TEST_F(Page, ClosingEitherOfTwoDisplaysStopsConsoleOutput) {
    OpenPage(false);
    ASSERT_TRUE(sim::OpenDisplay(1, 256, 220));
    sim::CloseDisplay(0);
    size_t logged = LogLines().size();
    Say(kWhite, "%s", "dropped");
    EXPECT_EQ(LogLines().size(), logged);
    // Key V on the remaining page still switches and asks for a send, without a line.
    fakes::calls.clear();
    ASSERT_TRUE(sim::Key(1, kKeySwitch));
    EXPECT_EQ(fakes::Of("SendTelemetry").size(), 1u);
    EXPECT_EQ(LogLines().size(), logged);
    ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
    Say(kWhite, "%s", "shown again");
    EXPECT_EQ(LogLines().back(), "\"shown again\"");
}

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

TEST_F(Page, DeletedTrackedVesselIsNeverTouched) {
    OpenPage(true);
    telemetryJoined = true;
    AddShip("Other", {6772000, 0, 0});
    oapiDeleteVessel(ship_);
    sim::Frame();  // the host deletes at the end of the frame
    EXPECT_EQ(TrackedVessel(), nullptr);
    fakes::calls.clear();
    sim::Key(0, kKeySend);
    EXPECT_EQ(fakes::Of("SendTelemetry declined").size(), 1u);
    // A page opened now tracks its own vessel again.
    sim::CloseDisplay(0);
    ASSERT_TRUE(sim::OpenDisplay(0, 256, 220));
    ASSERT_NE(TrackedVessel(), nullptr);
    EXPECT_STREQ(TrackedVessel()->GetName(), "Other");
    for (const std::string& e : sim::Errors()) EXPECT_EQ(e.find("deleted"), std::string::npos) << e;
}

}  // namespace
