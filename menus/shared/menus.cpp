// The menu framework every build shares: key translation with click sounds, the current screen's
// show and handle routines, the key-skipping delay and the console.
#include "menus/kit/menus.h"

#include "base/error.h"
#include "base/timerwin.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "shell/core/controls.h"
#include "shell/core/input.h"
#include "shell/core/msglog.h"
#include "shell/core/sound.h"
#include "shell/core/statevars.h"
#include "shell/core/winstate.h"

#include "platform/sys/clock.h"
#include "platform/win32/trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int MenuChosenUser = -1;
char MenuUserEditName[16] = {};
namespace {

struct NavKey {
    int scan; // keyboard code whose was-pressed bit gives the code
    int code;
    int sound; // the default click
};
// In the order they are tested: the last pressed in this order wins.
constexpr std::array<NavKey, 10> kNavKeys = {{
    {80, MK_DOWN, MSND_UPDOWN},
    {72, MK_UP, MSND_UPDOWN},
    {81, MK_PGDN, MSND_UPDOWN},
    {73, MK_PGUP, MSND_UPDOWN},
    {75, MK_LEFT, MSND_LEFTRIGHT},
    {77, MK_RIGHT, MSND_LEFTRIGHT},
    {71, MK_HOME, MSND_LEFTRIGHT},
    {79, MK_END, MSND_LEFTRIGHT},
    {28, MK_ENTER, MSND_ENTER},
    {1, MK_ESC, MSND_ESC},
}};
constexpr std::array<const char*, MSND_COUNT> kSoundNames = {"MenuUpDown", "MenuLeftRight", "MenuEnter",
                                                             "MenuEsc"};

} // namespace

void LoadMenuSounds() {
    for (int i = 0; i < MSND_COUNT; i++) {
        MenuSounds[size_t(i)] = LoadSoundByName(kSoundNames[size_t(i)]);
    }
}

void MenuShower(uint8_t* frame) {
    MenuFrameBuf = frame;
    if (ControlsMenuIsActive()) {
        ControlsMenuShower();
        return;
    }
    if (CurMenu < 0 || CurMenu >= MENU_SCREENS) {
        InternalERROR("menu %i", CurMenu);
    }
    MenuScreen& row = MenuScreens[size_t(CurMenu)];
    row.show(&row);
}

void AskGeneralMenuKeyCodes(int* code, int32_t* sound) {
    for (const NavKey& k : kNavKeys) {
        if (!KeyWasPressed(k.scan)) {
            continue;
        }
        KeyClearWas(k.scan);
        *code = k.code;
        *sound = MenuSounds[size_t(k.sound)];
    }
}

int MenuKeyHandler() {
    if (ControlsMenuIsActive()) {
        ControlsMenuActor();
        return MR_STAY;
    }
    int code = 0;
    int32_t sound = -1;
    AskGeneralMenuKeyCodes(&code, &sound);
    if (CurMenu == MENU_MISBRIEF && KeySomethingWasPressed()) {
        code |= 1; // any key answers the briefing
    }
    if (code == 0) {
        code = GetAPressedASCIIKey();
    }
    if (CurMenu < 0 || CurMenu >= MENU_SCREENS) {
        InternalERROR("menu %i", CurMenu);
    }
    // scripted runs wait for this line before the next key: a frame takes one key
    if (code != 0) {
        Win32_Trace("keys: screen %d took %d", CurMenu, code);
    }
    MenuScreen& row = MenuScreens[size_t(CurMenu)];
    const int result = row.handle(&row, code, &sound);
    if (sound >= 0) {
        SoundFXmono(sound);
    }
    return result;
}

// Test aid: KUV_KEY_WAIT_MS=N makes every wait for a key last at least N ms (at most a minute), so
// that a scripted run's key reaches the titles' short waits on a busy machine. Off when unset.
static int KeyWaitAtLeast() {
    static const int least = [] {
        const char* text = std::getenv("KUV_KEY_WAIT_MS");
        const int n = text != nullptr ? std::atoi(text) : 0;
        return std::clamp(n, 0, 60000);
    }();
    return least;
}

// What KeySomethingWasPressed answers for Escape.
constexpr int kEscapeKey = 2;

bool delaySkipByKey(int milliseconds) {
    ControlDropAllWas();
    // scripted runs press their key once this line shows: a key from before the wait does not count
    Win32_Trace("wait: %d ms for a key", milliseconds);
    if (milliseconds >= 50) {
        milliseconds = std::max(milliseconds, KeyWaitAtLeast());
    }
    const int tenths = (milliseconds + 50) / 100;
    const int ticks = (tenths * 36 + 5) / 10;
    const uint32_t wait = uint32_t((ticks * 100 + 18) / 36);
    const uint32_t start = Sys_Milliseconds() / 10;
    int key = 0;
    while ((key = KeySomethingWasPressed()) == 0 && Sys_Milliseconds() / 10 - start < wait) {
        // closing the window leaves the wait as Escape does: the next frame then ends the program
        // (the request stays set for it), where the titles would have kept the player waiting
        if (CloseRequested.load() != 0) {
            key = kEscapeKey;
            break;
        }
        Sys_Sleep(10);
    }
    ControlClearAllWas();
    return key == kEscapeKey;
}
