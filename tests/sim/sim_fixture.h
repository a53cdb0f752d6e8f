// tests/sim/sim_fixture.h — a fresh simulated host in a fresh working directory for each host test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/sim.h"
#include "support/temp_dir.h"

// SetUp enters dir_, which exists by then as a member, and then empties the host. TearDown empties
// the host while still in that directory and only then leaves it.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        cd_ = new testsupport::ChangeDir(dir_.path());
        sim::Reset();
    }
    void TearDown() override {
        sim::Reset();
        delete cd_;
    }
    // By default the vessel has one port and sits 7e6 m along x.
    OBJHANDLE Add(const std::string& name, int ports = 1, VECTOR3 pos = {7e6, 0, 0}) {
        sim::NewVessel v;
        v.name = name;
        v.ports = ports;
        v.pos = pos;
        return sim::AddVessel(v);
    }
    static bool HasError(const std::string& text) {
        const auto& e = sim::Errors();
        return std::find(e.begin(), e.end(), text) != e.end();
    }

    testsupport::TempDir dir_;
    testsupport::ChangeDir* cd_ = nullptr;
};
