// The DOS configuration and setup screens' tests: a headless machine on the manual clock with
// every stereo device and a VESA mode that the BIOS refuses, the sample video-mode list, a fresh
// sound layer, the players' files in a scratch folder, the game's side of dosgame/setup/cfgsvc.h recorded,
// and the screens drawn with the sample fonts through the software 2D layer into a picture with
// room around the screen.
#pragma once
#include "base/error.h"
#include "base/sfs.h"
#include "common/text.h"
#include "dos/sndtest.h"
#include "dos/videomodes.h"
#include "dos/videosvc.h"
#include "dosgame/setup/cfgsvc.h"
#include "dosgame/setup/dosconfig.h"
#include "dosgame/setup/dossetup.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"
#include "platform/vdos/video.h"
#include "shell/shared/gameloop.h"
#include "shell/userlist/userlist.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct DrawnText {
    std::string text;
    int x, y, font;
    int selected;                 // drawn bright
    int disabled;                 // drawn dimmed
    std::vector<size_t> ink = {}; // the picture's pixels it changed
};

// A translucent bar drawn on the screen, with the pixels it changed.
struct DrawnBar {
    int x, y, w, h, level;
    std::vector<size_t> ink;
};

// The drawn screen. Each picture row is SCREEN_GUARD pixels longer than the screen's (a pixel left
// of x 0 lands in the spare of the row above), SCREEN_GUARD rows lie above it and as many below,
// so that whatever a screen draws outside itself stays there to be found.
inline constexpr int SCREEN_GUARD = 800;
// What the tests' glass makes of any pixel: a value by the tint alone (16 + 12 x tint), never 0
// (the picture's background) nor one of the player colours.
inline constexpr uint8_t GlassOf(int tint) {
    return uint8_t(16 + 12 * (tint & 15));
}
// A w x h screen, cleared, that the menus draw into.
void Screen_Start(int w, int h);
// The pixel at (x, y), inside the screen or in the room around it.
uint8_t Screen_At(int x, int y);
// The drawn pixels outside the screen.
int Screen_Outside();
// The leftmost and rightmost screen columns of a drawing's ink (a pixel left of x 0 counts as left).
std::pair<int, int> Screen_InkColumns(const std::vector<size_t>& ink);
// Two texts drawn over one another since the screen was started ("" when none did).
std::string Screen_TextsOverlap();
// Writes the picture with its surroundings as name.png into the folder KUV_SETUP_SHOTS names,
// when it names one (to look at the screens).
void Screen_Shot(const std::string& name);

// What the fake game saw and answers.
struct FakeGame {
    std::vector<std::string> actions;  // "name k1 k2 k3 k4", "-" for a missing key
    std::vector<std::string> graphics; // "key=value"
    std::vector<int> joystickSet;
    std::vector<int> smoothing;
    int joystick = 2; // absent
    int syncs = 0;    // the key bindings put in force
    // What bringing a player's settings into force asked of the game, in order: "mouseX STEP",
    // "mouseY STEP", "controls", "before", "mode ID" (the mode asked for), "after".
    std::vector<std::string> steps;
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
    std::vector<DrawnBar> bars;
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
