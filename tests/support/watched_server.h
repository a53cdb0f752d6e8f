// tests/support/watched_server.h — a fixture: a real IRC server (ngircd) on loopback, and a plain client,
// "watcher", in the telemetry channel that sees what goes over the wire.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/irc_client.h"
#include "support/ngircd.h"

namespace testsupport {

class WatchedServerTest : public ::testing::Test {
protected:
    WatchedServerTest() = default;
    explicit WatchedServerTest(const NgircdServer::Options& options) : server_(options) {}

    void SetUp() override {
        if (NgircdServer::Program().empty()) GTEST_SKIP() << "ngircd is not installed";
        ASSERT_TRUE(server_.Start()) << server_.error();
        ASSERT_TRUE(watcher_.Connect(server_.port(), "watcher"));
        ASSERT_TRUE(watcher_.Join("#TELEMETRY"));
    }

    // The next telemetry text the watcher sees from nick that contains part; empty on time-out.
    std::string Seen(const std::string& nick, const std::string& part, int timeoutMs = 20000) {
        return watcher_.TextFrom(nick, part, timeoutMs);
    }

    NgircdServer server_;
    IrcClient watcher_;
};

}  // namespace testsupport
