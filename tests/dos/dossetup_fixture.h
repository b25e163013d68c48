// The DOS configuration and setup screens' tests: a headless machine on the manual clock with
// every stereo device and a VESA mode that the BIOS refuses, the sample video-mode list, a fresh
// sound layer, the players' files in a scratch folder, and the game's side of dos/cfgsvc.h
// recorded.
#pragma once
#include "common/text.h"
#include "dos/cfgsvc.h"
#include "dos/dosconfig.h"
#include "dos/dossetup.h"
#include "dos/sndtest.h"
#include "dos/videomodes.h"
#include "dos/videosvc.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"
#include "platform/vdos/video.h"
#include "shell/base/error.h"
#include "shell/base/sfs.h"
#include "shell/gameloop.h"
#include "shell/users.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct DrawnText {
    std::string text;
    int x, y, font;
    int selected; // drawn bright
    int disabled; // drawn dimmed
};

// What the fake game saw and answers.
struct FakeGame {
    std::vector<std::string> actions;  // "name k1 k2 k3 k4", "-" for a missing key
    std::vector<std::string> graphics; // "key=value"
    std::vector<int> joystickSet;
    std::vector<int> smoothing;
    int joystick = 2; // absent
    int syncs = 0;
    int clears = 0;
    int scalers = 0;
    int gameState = 0;
    int water = 0;
    int keyEditor = 0;
    int server = 0;
    std::vector<std::string> hostNames;
    int infoSent = 0;
    int mouseX = 5, mouseY = 5;
    int graphicsWritten = 0;
    int layoutKey = 0;
    std::vector<DrawnText> texts;
};
FakeGame& Fake();

class DosSetup : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    static int Mode(const char* id) {
        const int m = V_FindModeByID(id);
        EXPECT_GE(m, 0) << id;
        return m;
    }
    static std::string Fatal(const std::function<void()>& f) {
        try {
            f();
        } catch (const FatalReport& r) {
            return r.text;
        }
        return "no report";
    }
    // One key to a screen's handler; the sound it leaves.
    static int32_t Key(MenuHandleFn handle, MenuScreen& row, int code, int32_t sound = 77) {
        handle(&row, code, &sound);
        return sound;
    }
    static void AdvanceHundredths(uint32_t n) { vdos::test::AdvanceUs(uint64_t(n) * 10000); }
    FakeGame& fake = Fake();
    ScratchDir dir;

  private:
    FatalHandler previous_ = nullptr;
};
