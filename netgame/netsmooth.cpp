// Remote-player smoothing: history, velocity, extrapolation, easing and height bounds.
#include "netgame/netsmooth.h"

#include "world/core/land.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr int kSlots = 16;
// Heights and positions are 16.16 fixed point, so 65536 is one unit.
constexpr int32_t kClearance = 209760; // 3.2 units above the ground
constexpr int32_t kCeiling = 9717860;  // about 148.28 units
constexpr int32_t kDecay = 60293;      // about 0.92 per extrapolated tick
constexpr int kMaxExtrapolated = 18;
constexpr uint32_t kMask26 = 0x3FFFFFF;

// In a slot, history[3] is the newest sample, the e fields hold the extrapolated target and the
// vis fields hold what RemotePlrPos_Ask returns.
std::array<RemotePlrState, kSlots> g_slots{};
GroundHeightFn g_ground = LandHeightAt;

int32_t Wrap26(int64_t v) {
    // Coordinates run from 0 to 67108863 and wrap, so -1 becomes 67108863.
    return int32_t(uint32_t(v) & kMask26);
}

// The signed 26-bit difference a - b of two wrapped coordinates.
int32_t Diff26(int32_t a, int32_t b) {
    // The shift by 6 moves bit 25 into the sign and back, giving the short way round: 5 minus
    // 67108860 is 9.
    return int32_t(uint32_t(a - int64_t(b)) << 6) >> 6;
}

// Ticks from a to b, wrapping like the counter.
int32_t TickDiff(int32_t b, int32_t a) {
    return int32_t(uint32_t(b) - uint32_t(a));
}

int32_t Scale16(int64_t v, int32_t factor) {
    return int32_t((v * factor) >> 16);
}

int32_t Ground(int32_t x, int32_t y) {
    return g_ground(x, y);
}

// A delay above 5 ticks among the four samples turns extrapolation on. The factor is the share of
// the visible error kept at each easing: 0.45 or 0.35 when late, 0.23 or 0.16 otherwise, the
// larger for sparse samples. Intervals of 3, 3, 4 and 4 give (14 + 2) / 4 = 4, which is sparse.
void AnaliseDelays(RemotePlrState& s) {
    int32_t most = 0;
    int64_t sum = 0;
    for (const RemoteSample& h : s.history) {
        most = std::max(most, h.delay);
        sum += h.interval;
    }
    const bool sparse = (sum + 2) / 4 > 3;
    if (most > 5) {
        s.extrapolate = 1;
        s.factor = sparse ? 29491 : 22937;
    } else {
        s.extrapolate = 0;
        s.factor = sparse ? 15073 : 10485;
    }
}

void ComputeSpeed(RemotePlrState& s) {
    const RemoteSample& a = s.history[2];
    const RemoteSample& b = s.history[3];
    const int32_t dt = TickDiff(b.time, a.time);
    s.vheading = 0;
    // Also keeps the divisions below from dividing by zero.
    if (dt <= 0) {
        s.vx = s.vy = s.vz = 0;
        return;
    }
    s.vx = Diff26(b.x, a.x) / dt;
    s.vy = Diff26(b.y, a.y) / dt;
    s.vz = int32_t((int64_t(b.z) - a.z) / dt);
}

void Extrapolate(RemotePlrState& s, int n) {
    if (s.extrapolate) {
        // A delay of 30 ticks is still extrapolated by 18.
        for (int i = 0; i < std::min(n, kMaxExtrapolated); i++) {
            s.ex = Wrap26(int64_t(s.ex) + s.vx);
            s.ey = Wrap26(int64_t(s.ey) + s.vy);
            // a height does not wrap: below the ground it is lifted back, never sent to the sky
            s.ez = int32_t(std::clamp<int64_t>(int64_t(s.ez) + s.vz, INT32_MIN / 2, INT32_MAX / 2));
            s.eheading = (s.eheading + s.vheading) & 4095;
            // Speed fades after the move, so the first tick runs at full speed and the total drift
            // stays near 12.5 times the starting speed.
            s.vx = Scale16(s.vx, kDecay);
            s.vy = Scale16(s.vy, kDecay);
            s.vz = Scale16(s.vz, kDecay);
        }
    }
    const int32_t ground = Ground(s.ex, s.ey);
    if (int64_t(s.ez) - ground < kClearance) {
        s.ez = ground + kClearance;
        if (s.vz < 0) {
            // A falling player held at the clearance keeps a steady one unit per tick downwards,
            // whatever the speed was.
            s.vz = -65536;
        }
    }
    if (s.ez > kCeiling) {
        s.ez = kCeiling;
        if (s.vz > 0) {
            s.vz /= 4;
        }
    }
}

void Rubber(RemotePlrState& s) {
    // Keeps a share of the gap to the target: at factor 10485 a gap of 1000 shrinks to 159, then
    // to 25. The wrapped difference eases across the world's edge the short way.
    s.visX = Wrap26(s.ex + int64_t(Scale16(Diff26(s.visX, s.ex), s.factor)));
    s.visY = Wrap26(s.ey + int64_t(Scale16(Diff26(s.visY, s.ey), s.factor)));
    s.visZ = int32_t(s.ez + int64_t(Scale16(int64_t(s.visZ) - s.ez, s.factor)));
    s.visHeading = s.eheading;
    s.visSpeed = s.espeed;
    // The eased point lies elsewhere than the target, so its own ground height must be checked.
    const int32_t ground = Ground(s.visX, s.visY);
    if (int64_t(s.visZ) - ground < kClearance) {
        s.visZ = ground + kClearance;
    }
    if (s.visZ > kCeiling) {
        s.visZ = kCeiling;
    }
}

void CorrectVisualPosition(RemotePlrState& s, int32_t n) {
    if (n <= 0) {
        return;
    }
    // Runs n ticks of extrapolation but eases once, however large n is.
    Extrapolate(s, n);
    Rubber(s);
}

bool Bad(int slot) {
    return slot < 0 || slot >= kSlots;
}

} // namespace

void RemotePlrPos_Reset(int slot, int32_t time, int32_t x, int32_t y, int32_t z, int32_t heading,
                        int32_t speed) {
    if (Bad(slot)) {
        return;
    }
    RemotePlrState& s = g_slots[size_t(slot)];
    for (RemoteSample& h : s.history) {
        // Four equal samples with delay 0 and interval 1 leave no old motion behind, and the
        // visible position jumps straight to the new one.
        h = RemoteSample{time, x, y, z, heading, speed, 0, 1};
    }
    s.steps = 0;
    s.ex = x;
    s.ey = y;
    s.ez = z;
    s.eheading = heading;
    s.espeed = speed;
    s.vx = s.vy = s.vz = s.vheading = 0;
    s.extrapolate = 0;
    s.vsteps = 0;
    s.visX = x;
    s.visY = y;
    s.visZ = z;
    s.visHeading = heading;
    s.visSpeed = speed;
    AnaliseDelays(s);
}

void RemotePlrPos_Add(int slot, int32_t now, int32_t time, int32_t x, int32_t y, int32_t z, int32_t heading,
                      int32_t speed) {
    if (Bad(slot)) {
        return;
    }
    RemotePlrState& s = g_slots[size_t(slot)];
    RemoteSample& newest = s.history[3];
    // A sample older than the newest restarts the slot instead of being skipped.
    if (uint32_t(time) < uint32_t(newest.time)) {
        RemotePlrPos_Reset(slot, time, x, y, z, heading, speed);
        return;
    }
    if (time == newest.time) {
        // For a repeated time the stored sample is moved one tick back, so the speed is taken over
        // 1 tick, not 0.
        newest.time = int32_t(uint32_t(time) - 1);
    }
    const int32_t previous = newest.time;
    std::copy(s.history + 1, s.history + 4, s.history);
    s.history[3] = RemoteSample{time,
                                x,
                                y,
                                z,
                                heading,
                                speed,
                                std::max(0, TickDiff(now, time)),
                                std::max(0, TickDiff(time, previous))};
    ComputeSpeed(s);
    s.steps = 0;
    s.ex = x;
    s.ey = y;
    s.ez = z;
    s.eheading = heading;
    s.espeed = speed;
    // Must precede the correction, which uses the factor and the extrapolation flag set here.
    AnaliseDelays(s);
    // Carries the sample forward by its delay; with delay 0 the visible position waits for the
    // next RemotePlrPos_MoveOneStep.
    CorrectVisualPosition(s, s.history[3].delay);
}

void RemotePlrPos_MoveOneStep(int slot) {
    if (Bad(slot)) {
        return;
    }
    CorrectVisualPosition(g_slots[size_t(slot)], 1);
}

void RemotePlrPos_Ask(int slot, int32_t* x, int32_t* y, int32_t* z, int32_t* heading, int32_t* speed) {
    if (Bad(slot)) {
        return;
    }
    const RemotePlrState& s = g_slots[size_t(slot)];
    *x = s.visX;
    *y = s.visY;
    *z = s.visZ;
    *heading = s.visHeading;
    *speed = s.visSpeed;
}

const RemotePlrState* RemotePlrPos_State(int slot) {
    return Bad(slot) ? nullptr : &g_slots[size_t(slot)];
}

void RemotePlrPos_SetGround(GroundHeightFn ground) {
    // Null restores the land's own height function.
    g_ground = ground ? ground : LandHeightAt;
}
