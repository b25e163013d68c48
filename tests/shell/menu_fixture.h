// Menu tests: a recording 2D back end (every call kept, text also laid out by the software
// back end on a scratch picture so that pen positions are real), the sample fonts, a tick
// counter under the test's hand, key presses and the players' files in a scratch folder.
#pragma once
#include "base/timerwin.h"
#include "menus/kit/menus.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/shared/coders.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/inputdev.h"
#include "tests/render/2d/font_fixture.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

struct DrawCall {
    std::string op; // "bar", "hline", "vline", "line", "text", "grid", "same"
    int x, y, w, h;
    int a, b, c, d; // the look arguments in order
    std::string text;
    int font;
};

std::vector<DrawCall>& Drawn();
// The calls whose text equals text.
std::vector<DrawCall> DrawnText(const std::string& text);
// A translucent border (the front end draws it as eight lines) at x, y of w x h with its look.
bool HasBorder(int x, int y, int w, int h, int level, int tintA, int tintB);
// The translucent bars drawn at exactly this place and size.
std::vector<DrawCall> BarsAt(int x, int y, int w, int h);
// Records into Drawn() while it lives; the screen is width x height.
class RecordingLayer {
  public:
    RecordingLayer(int width, int height);
    ~RecordingLayer();
    RecordingLayer(const RecordingLayer&) = delete;
    RecordingLayer& operator=(const RecordingLayer&) = delete;

  private:
    _2D_FuncTable saved_{};
};

// Marks the keys pressed (down and up) as the window thread would.
void PressKeys(std::initializer_list<int> scans);
// Presses keys, runs one frame of the menus and clears the marks as the game loop does.
int MenuFrame(std::initializer_list<int> scans);

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void SetTicks(uint32_t t) { TickCounter.store(t); }
    ScratchDir dir;
    RecordingLayer layer{640, 480};
};

// Scan codes used by the tests.
enum : int {
    SC_ESC = 1,
    SC_1 = 2,
    SC_BKSP = 14,
    SC_ENTER = 28,
    SC_CTRL = 29,
    SC_D = 32,
    SC_C = 46,
    SC_SHIFT = 54,
    SC_SPACE = 57,
    SC_HOME = 71,
    SC_UP = 72,
    SC_PGUP = 73,
    SC_LEFT = 75,
    SC_RIGHT = 77,
    SC_END = 79,
    SC_DOWN = 80,
    SC_PGDN = 81,
    SC_DEL = 83,
};
// Distinct handles for the four click sounds.
inline constexpr int32_t SND_UPDOWN = 101, SND_LEFTRIGHT = 102, SND_ENTER = 103, SND_ESC = 104;
