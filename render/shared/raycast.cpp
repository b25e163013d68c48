// The auto-target ray cast over the height map, front to back, one ray per four view columns.
#include "render/shared/raycast.h"

#include "common/angles.h"
#include "common/fixed.h"
#include "render/shared/view.h"
#include "world/core/camera.h"

#include <algorithm>
#include <array>

// Casts rays over the land map, nearest depth step first, and leaves in the view buffer a small
// picture of the depth step seen in each row. g_top holds, per ray, the highest row already
// covered, so farther land shows only above it. The tables must already match the window and
// pitch, and ViewRow must point into the current ViewBuf.
const uint8_t* RayCast_LandMap = nullptr;

namespace {
std::array<int32_t, SCR_COLUMNS_MAX / 4> g_top{};
} // namespace

void RayCastLandAutotarget(int windowWidth, int firstColumn) {
    const int n = std::min(windowWidth / 4, int(g_top.size()));
    if (n <= 0 || RayCast_LandMap == nullptr || ViewBuf == nullptr) {
        return;
    }
    const int vh = Scr.viewHeight;
    std::fill_n(g_top.begin(), n, vh);
    for (int r = 0; r < vh; r++) {
        std::fill_n(ViewRow[size_t(r)], 2 * n, uint8_t(255));
    }
    // a1 looks along the view's left edge and a0 runs across the view, a quarter turn (1024) from
    // the heading; each depth starts on that edge and steps along a0.
    const int a1 = (Scr.camHeading + Scr.hAngle / 2) & ANGLE_MASK;
    const int a0 = (Scr.camHeading - 1024) & ANGLE_MASK;
    const int quarter = std::max(Scr.viewWidth / 4, 1);
    for (int d = 0; d <= std::min(CamViewLast, DEPTH_STEPS - 1) && DepthStep[size_t(d)] < CamViewFar;
         d += 3) {
        const int64_t across = DepthAcross[size_t(d)];
        const int32_t stepX = int32_t(across * Cos(a0) / 65536 / quarter);
        const int32_t stepY = int32_t(across * Sin(a0) / 65536 / quarter);
        const int32_t edge = DepthAlongEdge[size_t(d)];
        int64_t x = int64_t(Scr.camX) + FixMul(edge, Cos(a1)) + (firstColumn / 4) * stepX;
        int64_t y = int64_t(Scr.camY) + FixMul(edge, Sin(a1)) + (firstColumn / 4) * stepY;
        // eye and HeightScale both hold a quarter of 16.16 pixels, so the shift by 14 leaves whole
        // rows.
        const int64_t eye =
            (int64_t((Scr.camZ + CamViewTop[size_t(d)]) / 4) * DepthPixPerUnit[size_t(d)]) / 65536;
        for (int j = 0; j < n; j++, x += stepX, y += stepY) {
            const size_t cell = (size_t((y >> 16) & 1023) << 10) | size_t((x >> 16) & 1023);
            const uint8_t code = RayCast_LandMap[cell * 2];
            int32_t r = int32_t((eye - HeightScale[size_t(d)][code]) >> 14);
            // With g_top at 300, land at row 250 fills rows 250 to 299; farther land at row 260 is
            // hidden.
            if (r >= g_top[size_t(j)]) {
                continue;
            }
            r = std::max(r, 0);
            for (int row = r; row < g_top[size_t(j)]; row++) {
                ViewRow[size_t(row)][2 * j + 1] = uint8_t(d);
            }
            g_top[size_t(j)] = r;
        }
    }
}
