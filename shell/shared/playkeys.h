// The keys of a frame in the game loops of every build: the hot keys that open a menu, the rating
// table and the message log's browse keys, the toggles of play and the end of a finished mission.
#pragma once
#include "shell/core/input.h"

// Key codes of the hot keys.
enum : int {
    K_ESC = 1,
    K_SPACE = 57,
    K_F1 = 59,
    K_F5 = 63,
    K_F6 = 64,
    K_F10 = 68,
    K_UP = 72,
    K_LEFT = 75,
    K_RIGHT = 77,
    K_DOWN = 80,
    K_F11 = 87,
    K_F12 = 88,
    K_PRINTSCREEN = KEY_PRINT_SCREEN,
};
// The actions the game loops read.
enum : int {
    A_JUMP = 7,
    A_ALWAYSRUN = 10,
    A_FIRE = 14,
    A_AUTOTARGET = 15,
    A_MAP = 29,
    A_ZOOMIN = 30,
    A_ZOOMOUT = 31,
    A_MODIFY = 32,
    A_SENDMSG = 33,
    A_SCREAM = 34,
    A_PHONESPEAK = 35,
    A_PHONECHANNEL = 36,
};

// "ЗАГРУЗКА..." (CP866), the caption while a state loads.
const char* Keys_LoadingText();
// Whether the key (a scan code) or the action was pressed since the last look; the mark is taken.
bool Keys_Take(int key);
bool Keys_TakeAction(int action);
// The rating table's key and, with the modifier held, the message log's browse keys.
void Keys_RatingAndBrowse();
// The screen a hot key opens, or -1.
int Keys_HotKeyScreen();
// The keys of a frame without a menu; zoom, when given, takes the zoom actions' steps (+1, -1).
// Returns a result (0 stays).
int Keys_Play(void (*zoom)(int step));
