// The screen (placeholder until the screen module lands): every mode is granted.
#include "render/screen.h"

namespace {
int g_mode = -1;
}

int InitScr(int mode) {
    return SetVideoMode(mode);
}
int SetVideoMode(int mode) {
    g_mode = mode;
    return g_mode;
}
int GetCurrentVideoMode() {
    return g_mode;
}
