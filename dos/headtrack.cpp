// The head-tracking hook and its reading relative to the configured centre.
#include "dos/headtrack.h"

#include "platform/win32/trace.h"

namespace {

// Keeps one installed handler with pointers to its centre values, and turns its raw angles into
// angles relative to that centre. The cells belong to the caller and must stay valid while the
// hook is installed, since each read with a handler goes through them.
struct Hook {
    HeadTrackHandler handler = nullptr;
    int32_t* yawCell = nullptr;
    int32_t* pitchCell = nullptr;
};
Hook g_hook;

} // namespace

void HeadTrack_SetHandler(HeadTrackHandler handler, int32_t* yawCell, int32_t* pitchCell) {
    if ((handler != nullptr) != (g_hook.handler != nullptr)) {
        Win32_Trace("headtrack: %s", handler ? "on" : "off");
    }
    g_hook = Hook{.handler = handler, .yawCell = yawCell, .pitchCell = pitchCell};
}

int HeadTrack_IsOn() {
    return g_hook.handler ? 1 : 0;
}

void HeadTrack_Read(int32_t* yaw, int32_t* pitch, int recentre) {
    int32_t y = 0, p = 0;
    if (g_hook.handler) {
        g_hook.handler(&y, &p);
        if (recentre && g_hook.yawCell) {
            *g_hook.yawCell = y;
        }
        if (recentre && g_hook.pitchCell) {
            *g_hook.pitchCell = p;
        }
        if (g_hook.yawCell) {
            y -= *g_hook.yawCell;
        }
        if (g_hook.pitchCell) {
            p -= *g_hook.pitchCell;
        }
        // The mask wraps negative differences: yaw 100 with centre 300 gives -200, then 32568,
        // then 4071, which is 25 steps short of a full turn.
        y = (y & 0x7FFF) >> 3;
        p = ((p & 0x3FFF) * 2) >> 3;
    }
    if (yaw) {
        *yaw = y;
    }
    if (pitch) {
        *pitch = p;
    }
}
