// A window of the virtual DOS machine with the DOS keyboard, mouse and timer drivers installed:
// prints every change of the key block and ends when the window is closed (end-to-end checks
// of the window system's input path).
#include "dos/keyblock.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "dos/timerdos.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"

#include <array>
#include <cstdio>

int main() {
    vdos::Config config;
    config.title = "K.U.V. DOS probe";
    vdos::Boot(config);
    if (vdos::Headless()) {
        std::printf("dosprobe: no display\n");
        return 1;
    }
    if (!SetKeyboardHandler() || !SetMouseHandler() || !TimerDos_Begin()) {
        std::printf("dosprobe: drivers not installed\n");
        return 1;
    }
    for (int k = 0; k < KEYBLOCK_KEYS; k++) {
        KeyBlock_Bind(k, KEYBLOCK_NO_ACTION, 0);
    }
    std::printf("dosprobe: ready\n");
    std::fflush(stdout);
    std::array<uint8_t, KEYBLOCK_KEYS> seen{};
    int moved = 0;
    uint32_t start = vdos::MsCount();
    while (!vdos::QuitRequested() && vdos::MsCount() - start < 60000) {
        vdos::Idle();
        for (int k = 0; k < KEYBLOCK_KEYS; k++) {
            uint8_t s = KeyBlock_KeyState(k);
            if (s != seen[size_t(k)]) {
                std::printf("key %d %d\n", k, s);
                seen[size_t(k)] = s;
            }
        }
        int x = 0, y = 0;
        MouseGetMotionDistance(&x, &y);
        if ((x != 0 || y != 0) && !moved) {
            std::printf("mouse moved\n");
            moved = 1;
        }
        std::fflush(stdout);
    }
    uint32_t seconds = (vdos::MsCount() - start) / 1000;
    std::printf("dosprobe: %s after %u s, ticks %u, bios %u\n",
                vdos::QuitRequested() ? "closed" : "timed out", seconds, TimerDos_Ticks(),
                vdos::MemRead32(vdos::BIOS_TICKS));
    TimerDos_End();
    RestoreMouseHandler();
    RestoreKeyboardHandler();
    vdos::Shutdown();
    return vdos::QuitRequested() ? 0 : 1;
}
