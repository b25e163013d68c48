// The mission-failed balloon, the end-of-mission statistics, captions on bars and balloon lines.
#include "menus/shared/menusend.h"

#include "common/cp866.h"
#include "menus/kit/menus.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/misname.h"
#include "shell/core/statevars.h"
#include "world/core/objects.h"
#include "world/enemies/ai.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Draws texts straight over a finished world view, outside the menu table. The balloon routines
// share BallonX, BallonY and BallonStep: a caller sets them and then puts its lines, as
// Show_MissionFailed does for its own balloon. The statistics and the bar captions compute their
// places from the screen size instead. Widths depend on the selected font, so SelectFont has to
// come before measuring and drawing.
int BallonX = 0;
int BallonY = 0;
int BallonStep = 10;

namespace {

// Larger counts show as 999, so a pair takes at most seven characters, "999/999".
constexpr int kCap = 999;
// At 36 ticks a second this is about 2.6 seconds.
constexpr int kContinueAfter = 94; // simulation ticks after the completion
constexpr int kTicksPerSecond = 36;

int Cap(int v) {
    return std::min(v, kCap);
}

// The first length characters of a text, bounded by the buffer.
void Prefix(char* out, size_t size, const char* text, int length) {
    // A negative length gives an empty text, and one byte is kept for the terminator: 300
    // characters asked of a 256-byte buffer give at most 255.
    const size_t n = std::min({size_t(std::max(length, 0)), size - 1, std::strlen(text)});
    std::memcpy(out, text, n);
    out[n] = 0;
}

void PutLabelAndValue(int y, const char* label, const char* value) {
    // A column 320 wide in the middle of the screen: at width 640 labels start at 170 and values
    // end at 470.
    const int left = (MenuScreenWidth() - 320) / 2;
    ShowMenuText(left + 10, y, label, 0);
    ShowMenuText(left + 310 - WidthS(value), y, value, 1);
}

} // namespace

const char* SkillName(int level) {
    switch (level) {
    case 1:
        return CP866("НОРМАЛЬНО");
    case 2:
        return CP866("ТРУДНО");
    default:
        return CP866("ЛЕГКО");
    }
}

void Ballon_PutText(int xOffset, int line, const char* text, int length, int bright) {
    char piece[256];
    Prefix(piece, sizeof piece, text, length);
    const int x = BallonX + xOffset;
    const int y = BallonY + line * BallonStep / 2;
    if (bright) {
        ShowText(MenuFrameBuf, x, y, piece, 15, 15, 1);
    } else {
        ShowText(MenuFrameBuf, x, y, piece, 15, 11, 0);
    }
}

void Ballon2_PutText(int line, const char* text, int length) {
    char piece[256];
    Prefix(piece, sizeof piece, text, length);
    ShowText(MenuFrameBuf, -1, BallonY + line * BallonStep / 2, piece, -1, 208, 224);
}

void Show_MissionFailed(uint8_t* frame) {
    MenuFrameBuf = frame;
    const char* text = MissionFailText[0] != 0 ? MissionFailText : "!!! NO TEXT !!!";
    // One more than the newlines, so a trailing newline counts as an empty last line, just as the
    // drawing loop treats it.
    int n = 1;
    for (const char* p = text; *p != 0; p++) {
        n += *p == '\n' ? 1 : 0;
    }
    BallonStep = 10;
    // For two lines on a screen 480 high: (480 - 60 - 35) / 2 + 14 = 206.
    BallonY = (MenuScreenHeight() - (20 * n + 80) / 2 - 35) / 2 + 14;
    // rows count in half steps: the title, 15 lower the lines one step apart, then 5 lower the keys
    SelectFont(0);
    const char* title = CP866("МИССИЯ ПРОВАЛЕНА");
    Ballon2_PutText(0, title, int(std::strlen(title)));
    SelectFont(2);
    int line = 3;
    for (const char* p = text;; line += 2) {
        const char* end = std::strchr(p, '\n');
        const int length = end != nullptr ? int(end - p) : int(std::strlen(p));
        Ballon2_PutText(line, p, length);
        // The break skips the loop's step, so line still names the last text row below. Two text
        // rows take 3 and 5, and the keys go to 8, 40 pixels under the title.
        if (end == nullptr) {
            break;
        }
        p = end + 1;
    }
    const char* keys = CP866("F9 - попробовать еще раз     ESC - меню");
    Ballon2_PutText(line + 3, keys, int(std::strlen(keys)));
}

void FormatMissionTime(char* out, int size, int ticks) {
    // Negative ticks count as zero. 132300 ticks are 3675 seconds, shown as 1:01:15.
    const int seconds = std::max(ticks, 0) / kTicksPerSecond;
    const int h = seconds / 3600;
    const int m = seconds / 60 % 60;
    const int s = seconds % 60;
    if (h == 0) {
        std::snprintf(out, size_t(size), "%i:%02i", m, s);
    } else {
        std::snprintf(out, size_t(size), "%i:%02i:%02i", Cap(h), m, s);
    }
}

void Show_EndStatistics(uint8_t* frame) {
    // The campaign's last mission gets no statistics: of ten missions, number 9 or higher counts
    // as last.
    const bool last =
        CampaignEntry >= 0 && Campaign_NumMissions() - 1 <= Campaign_MissionNumber(CampaignEntry);
    if (last) {
        return;
    }
    MenuFrameBuf = frame;
    const int y0 = (MenuScreenHeight() - 140) / 2 + 20;
    SelectFont(0);
    ShowMenuText(-1, y0, Campaign_EntryTitle(CampaignEntry), 1);
    ShowMenuText(-1, y0 + 20, CP866("миссия выполнена"), 1);
    char value[32];
    int y = y0 + 50;
    std::snprintf(value, sizeof value, "%i/%i", Cap(MisStat.enemyDestroyed), Cap(MisStat.enemyPlaced));
    PutLabelAndValue(y, CP866("Потери противника:"), value);
    // Without own units placed this row is left out, and the rows after it move up because y did
    // not advance.
    if (MisStat.ownPlaced > 0) {
        y += 20;
        std::snprintf(value, sizeof value, "%i/%i", Cap(MisStat.ownLost), Cap(MisStat.ownPlaced));
        PutLabelAndValue(y, CP866("Собственные потери:"), value);
    }
    y += 20;
    FormatMissionTime(value, sizeof value, ExitTick);
    PutLabelAndValue(y, CP866("Затраченное время:"), value);
    y += 20;
    PutLabelAndValue(y, CP866("Сложность:"), SkillName(GetActiveSkillLevel()));
    // The prompt waits until 94 ticks have passed since ExitTick; the figures above show at once.
    if (SimTickCount - ExitTick >= kContinueAfter) {
        SelectFont(2);
        ShowMenuText(-1, MenuScreenHeight() - 6, CP866("Нажмите ПРОБЕЛ для продолжения"), 1);
    }
}

void Show_TextOnBar(uint8_t* frame, const char* text) {
    SelectFont(0);
    const int w = MenuScreenWidth();
    const int h = MenuScreenHeight();
    const int tw = WidthS(text);
    // The bar leaves 16 pixels on each side of the text: a text 100 wide on a 640 screen gets a
    // bar from 254, 132 wide.
    DrawTranslBar(frame, w / 2 - tw / 2 - 16, h / 2 - 25, tw + 32, 38, 12, 3, 8, 0);
    ShowText(frame, -1, h / 2 + 5, text, -1, 255, 0);
}

void Show_RightTopTextOnBar(uint8_t* frame, const char* text) {
    SelectFont(2);
    const int w = MenuScreenWidth();
    const int tw = WidthS(text);
    // The bar ends 3 pixels from the right edge, with the text 5 pixels inside it on both sides.
    DrawTranslBar(frame, w - tw - 13, 2, tw + 10, 15, 12, 3, 8, 0);
    ShowText(frame, w - tw - 8, 16, text, 15, -15, 0);
}
