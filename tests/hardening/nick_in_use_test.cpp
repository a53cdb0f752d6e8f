// tests/hardening/nick_in_use_test.cpp — our nickname held by someone else on a real ngircd: the module
// registers under a variant, and the other users know its copy by that name.
#include <gtest/gtest.h>

#include <memory>

#include "core/state.h"
#include "hostile_fixture.h"
#include "sim/sim.h"
#include "support/ngircd.h"

namespace hardening {
namespace {

class NickInUse : public HostileOnNgircd {};

TEST_F(NickInUse, TheModuleFliesUnderAVariantThatOthersSee) {
    auto holder = Clients(server_->port(), {kNick, "peer"});  // someone else holds our nickname
    ASSERT_EQ(holder.size(), 2u);
    ASSERT_TRUE(OpenAndJoin(15.0)) << server_->Log();
    EXPECT_EQ(flotilla::nickname, std::string(kNick) + "_");
    EXPECT_TRUE(Logged("Nickname pilot is in use; trying pil"));
    EXPECT_TRUE(Logged("Using nickname pilot_ for this run."));

    // The peer's copy is made, and the peer sees our state under the variant.
    testsupport::IrcClient* peer = holder[1].get();
    peer->Send("PRIVMSG #Telemetry :" + AbsoluteText({kHome.x, 200000.0, 0.0}));
    ASSERT_TRUE(RunUntil([] { return oapiGetVesselByName("peer") != nullptr; }, 5)) << "no copy of the peer";
    auto states = [&](const std::string& prefix) {
        int n = 0;
        for (const std::string& l : peer->Lines(0)) n += l.rfind(prefix, 0) == 0 && l.find(" :!Earth ") != std::string::npos;
        return n;
    };
    EXPECT_TRUE(RunUntil([&] { return states(":pilot_!") > 0; }, 10)) << "no state from pilot_";
    EXPECT_EQ(states(":pilot!"), 0) << "nothing of ours under the nickname someone else holds";
}

}  // namespace
}  // namespace hardening
