// The mission-loading fixture: the sample data set made once per test program with the sample
// set's own writers, the archives mounted, a recording renderer slot table, object types that ask
// for one sprite phase each (so every mission has phases to load), and missions of the test's own
// written beside the archives.
#pragma once
#include "tests/support/kuvtest.h"
#include "tools/mkdata/missions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The renderer slots called since the last reset, as "DataUnloading", "BeginLoading 0", "SetSky Day".
std::vector<std::string>& SlotCalls();

class MissionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A test mission of the sample set's land and pictures, with a player and a building.
    static MkMission BaseMission(const std::string& name);
    // Writes the mission beside the archives as "missions/<name>.mis".
    void WriteMission(const MkMission& m);
    // Unloads what is loaded (as leaving a state does), sets the state and the mission and loads it;
    // the report of a fatal error, or "". The slot calls then are those of this load.
    std::string Load(int gameState, const std::string& mission);
    // Writes and loads a mission in the campaign state.
    std::string LoadWritten(const MkMission& m, int gameState = 5);
    // Enters a game state as the game loop does after the menus: the mission loaded, the hero born.
    static void Enter(int state, const std::string& mission, int skill);
    // Demo n as the titles start it.
    static void EnterDemo(int n);
};

// The text of a fatal report raised by f, or "no report".
std::string MissionReport(const std::function<void()>& f);
