// The shell's pieces of a displayed frame as the frame view asks for them: the status bar, the
// message log, the ratings, the voice-chat indicator, the menu, the mission-end texts, the bar texts
// and the menus' static picture.
#include "menus/shared/overlays.h"

#include "base/gamestate.h"
#include "menus/kit/menus.h"
#include "menus/shared/menusend.h"
#include "netgame/netcli.h"
#include "netgame/netrating.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/screen.h"
#include "render/2d/status.h"
#include "render/2d/stretch.h"
#include "render/shared/coders.h"
#include "shell/core/msglog.h"
#include "shell/core/statevars.h"
#include "shell/core/winstate.h"
#include "shell/voiceoff/voicechat.h"
#include "world/core/environ.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <span>
#include <vector>

int LocPhoneLine(int line) {
    if (line == 64) {
        return 0;
    }
    if (line + 1 >= 0 && line + 1 <= 4) {
        return line + 1;
    }
    return 5;
}

namespace {

// The voice-chat indicator at the top right of the view.
void DrawVoiceIndicator(uint8_t* buf) {
    const int status = Np_Status();
    const int input = Np_DoInput();
    int glyph = 0, colour = 0, back = 0, level = 12;
    bool letter = true;
    switch (status) {
    case 1:
        glyph = 248, colour = 15, back = 0;
        break;
    case 2:
        glyph = 246, colour = input ? 209 : 208, back = 228, level = -1;
        break;
    case 3:
        glyph = 247;
        if (input) {
            colour = 209, back = 228, level = -1;
        } else {
            colour = 15, back = 0;
        }
        break;
    case 4:
        glyph = 247, colour = 0, back = 15, letter = false;
        break;
    default:
        return;
    }
    const int channel = LocPhoneLine(Np_Line());
    if (colour == 209 &&
        (Np_NetFull() || (channel >= 1 && channel <= 4 && NetCli_PhoneSameChannelInUse(channel)))) {
        colour = 21;
    }
    const int w = Scr.viewWidth;
    const char glyphText[2] = {char(glyph), 0};
    SelectFont(0);
    ShowText(buf, w - 32, 20, glyphText, level, colour, back);
    if (letter) {
        const char letterText[2] = {"*#ABC-"[channel], 0};
        SelectFont(2);
        ShowText(buf, w - 16, 17, letterText, level, colour, back);
    }
    if (colour != 209) {
        return;
    }
    DrawBox(buf, w - 32, 18, 23, 3, 228);
    const int gain = Np_GetMicGain(21);
    if (gain > 16) {
        DrawLineHOp(buf, w - 31, 19, 16, 209);
        DrawLineHOp(buf, w - 15, 19, gain - 16, 208);
    } else if (gain >= 1) {
        DrawLineHOp(buf, w - 31, 19, gain, 209);
    }
}

// The menus' picture as last scaled onto the screen buffer, and what it was scaled from: a menu shows
// the same picture frame after frame, and it is scaled again only when its source or the screen
// changed or something else drew on the screen buffer since.
struct ScaledScreen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> source;
    std::vector<uint8_t> scaled;
};
ScaledScreen g_scaled;

bool StillScaled(std::span<const uint8_t> source, const uint8_t* buf, size_t pixels) {
    const ScaledScreen& s = g_scaled;
    return s.width == Scr.width && s.height == Scr.height && s.scaled.size() == pixels &&
           std::equal(source.begin(), source.end(), s.source.begin(), s.source.end()) &&
           std::equal(buf, buf + pixels, s.scaled.begin());
}

void ScaleStaticPicture(std::span<const uint8_t> source, int sw, int sh, uint8_t* buf) {
    const size_t pixels = size_t(std::max(Scr.width, 0)) * size_t(std::max(Scr.height, 0));
    if (StillScaled(source, buf, pixels)) {
        return;
    }
    MakeScaledScreen(source.data(), Scr.width, Scr.height, sw, sh);
    ScaledScreen& s = g_scaled;
    s.width = Scr.width;
    s.height = Scr.height;
    s.source.assign(source.begin(), source.end());
    s.scaled.assign(buf, buf + pixels);
}

int StaticScreen(uint8_t* buf) {
    if (Scr.height >= 360 || Scr.width >= 500) {
        ScaleStaticPicture(StaticPictureLarge, 640, 480, buf);
    } else {
        ScaleStaticPicture(StaticPicture, 320, 200, buf);
    }
    return 1;
}

} // namespace

int Frame_Piece(int piece, const char* text) {
    // the 2D layer draws through GL: nothing before the rendering context is ready
    uint8_t* buf = ScreenBuf;
    if (buf == nullptr || !GLReady.load()) {
        return 0;
    }
    switch (piece) {
    case FRAME_GOURAUD_STEP:
        if (GCoderPending == 0) {
            return 0;
        }
        Compute_GuroCoderStep_MorePrecisely();
        return 1;
    case FRAME_STATUS_BAR:
        DrawStatusBar();
        return 1;
    case FRAME_MESSAGES:
        Msg_Display();
        return 1;
    case FRAME_RATINGS:
        if (RatingTableShown() == 0) {
            return 0;
        }
        NetCli_ShowRatings(buf);
        return 1;
    case FRAME_VOICE:
        if (GameState != GS_NETGAME || Np_Status() == 0) {
            return 0;
        }
        DrawVoiceIndicator(buf);
        return 1;
    case FRAME_MENU:
        MenuShower(buf);
        return 1;
    case FRAME_END_STATISTICS:
        Show_EndStatistics(buf);
        return 1;
    case FRAME_MISSION_FAILED:
        Show_MissionFailed(buf);
        return 1;
    case FRAME_MODE_TEXT:
        Show_RightTopTextOnBar(buf, text != nullptr ? text : "");
        return 1;
    case FRAME_BAR_TEXT:
        if (Caption == nullptr) {
            return 0;
        }
        Show_TextOnBar(buf, Caption);
        return 1;
    case FRAME_STATIC_SCREEN:
        return StaticScreen(buf);
    default:
        return 0;
    }
}

uint8_t* Frame_StaticScreen() {
    return ScreenBuf;
}
