// Targeting: directions, distances, line of sight, prediction, lobs and the player's automatic aim.
#include "world/core/targeting.h"

#include "common/angles.h"
#include "common/depthstep.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/hero/hero.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Answers where things are, whether they can be seen and where to aim, in 16.16 coordinates on a
// world that wraps every 1024 units and in angles of 4096 steps a turn. Enemy fire goes through
// PredictTargetPoint, whose point the two PredictTarget_ methods turn into a direction, while
// ComputeParabolaAngle finds the pitch of a lob. The hero's shots use PrepareShootTarget, which
// leaves its result in the shared ShootTarget. PredictErrorK and PredictErrorStep persist between
// predictions, so the number and order of those calls affect later aim.
std::array<int32_t, 4> VisibilityTable = {DEPTH_FARTHEST, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER,
                                          DEPTH_FARTHEST};
// A gravity of 10 until a mission sets its own.
int32_t MissionGravity = 100 * (10 << 16) / 64800;
int32_t AutotargetRange = DEPTH_FARTHEST;
// The share, in 16.16, by which a predicted point is pulled back towards the target's present
// place. It moves between 0 and kErrorMax, about 0.26.
int32_t PredictErrorK = 0;
int32_t PredictErrorStep = 1900;
ShotAim ShootTarget{};

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr int32_t kErrorMax = 17100;
constexpr int32_t kErrorStep = 1900;
// Lies beyond any distance in a world 1024 units round, so it serves both as the "nothing found"
// mark and as the start of the search for the nearest target.
constexpr int32_t kNoTarget = 2000 << 16;
constexpr int32_t kAimNearest = 262200; // 4.0009 units
constexpr int32_t kDefaultAim = 220 << 16;

// A 16.16 difference as a 10-bit signed whole-unit value (the world is 1024 units round).
int32_t WholeUnits10(int32_t d) {
    // Shifting bit 9 up to the sign bit and back takes the short way round the world: a difference
    // of 1000 units becomes -24.
    return int32_t(uint32_t(d >> 16) << 22) >> 22;
}

// The first-quadrant direction (0..1024) of a vector of whole-unit magnitudes.
int QuadrantAngle(int32_t ax, int32_t ay) {
    if (ax == 0 && ay == 0) {
        return 0;
    }
    return int(std::lround(std::atan2(double(ay), double(ax)) * ANGLE_STEPS / kTwoPi));
}

// The length in quarter units of a vector of whole-unit components.
int32_t QuarterDistance(int32_t ax, int32_t ay) {
    return int32_t(std::lround(4.0 * std::sqrt(double(ax) * ax + double(ay) * ay)));
}

// A signed 12-bit angle difference.
int AngleDifference(int a, int b) {
    // The shifts keep the result within -2048..2047: for 100 and 4000 the plain difference is
    // -3900, and the result is 196.
    return int(uint32_t(a - b) << 20) >> 20;
}

int32_t Saturate(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Walks n steps from (x, y, z) by (dx, dy, dz) / n: 0 as soon as the land under a sample reaches it.
int ClearLine(int32_t x, int32_t y, int32_t z, int32_t dx, int32_t dy, int32_t dz, int n) {
    // n must be above 0, which both callers ensure by returning early. The divisions drop
    // remainders, so the last sample may stop a few 16.16 fractions short of the end point.
    const int32_t sx = dx / n;
    const int32_t sy = dy / n;
    const int32_t sz = dz / n;
    for (int k = 0; k < n; k++) {
        x += sx;
        y += sy;
        z += sz;
        if (LandHeightAt(x, y) >= z) {
            return 0;
        }
    }
    return 1;
}

void AdvanceAimError() {
    // Runs as a triangle wave: nine steps of 1900 climb from 0 to 17100, then nine steps lead back
    // to 0.
    PredictErrorK += PredictErrorStep;
    if (PredictErrorK >= kErrorMax) {
        PredictErrorK = kErrorMax;
        PredictErrorStep = -kErrorStep;
    } else if (PredictErrorK <= 0) {
        PredictErrorK = 0;
        PredictErrorStep = kErrorStep;
    }
}

// t1^2 / (2 t1 - t2) in ticks, as q = t1 / (t2 - t1), t = -q t1 / (1 - q) in 16.16 rounded to the
// nearest tick; 0 when it cannot be had (no meeting, an overflow, or a time of 0 or less).
int32_t MeetingTime(int32_t t1, int32_t t2) {
    // Treats travel time as changing linearly with the target's movement and finds when both times
    // agree. For t1 = 10 and t2 = 12, q is 5 and t is 12.5, rounded to 13 ticks. The caller must
    // rule out t1 == t2, which would divide by zero; t2 = 2 * t1 is caught below as oneMinusQ ==
    // 0.
    const int64_t q = (int64_t(t1) << 16) / (int64_t(t2) - t1);
    const int64_t oneMinusQ = 65536 - q;
    if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min() ||
        oneMinusQ == 0) {
        return 0;
    }
    const int64_t t = ((-q * t1) << 16) / oneMinusQ;
    if (t > std::numeric_limits<int32_t>::max() || t < std::numeric_limits<int32_t>::min()) {
        return 0;
    }
    const int32_t ticks = int32_t((t + 0x8000) >> 16);
    return ticks > 0 ? ticks : 0;
}

} // namespace

// Estimates the length without a square root, as the longer side plus about 0.336 of the shorter.
// Sides of 3 and 4 units give about 5.008; two equal sides of 1 give about 1.336 instead of 1.414.
int32_t VisibilityDistance(int32_t dx, int32_t dy) {
    uint32_t a = dx < 0 ? 0u - uint32_t(dx) : uint32_t(dx);
    uint32_t b = dy < 0 ? 0u - uint32_t(dy) : uint32_t(dy);
    if (a < b) {
        std::swap(a, b);
    }
    const uint32_t h = b >> 1;
    return int32_t(a + h - (h >> 2) - (h >> 4) - (h >> 6));
}

int DepthCodeOf(int32_t depth) {
    // Drops the part below an eighth of a unit, then picks the last DepthStep entry not above the
    // rest. The table must ascend for this search, and a depth below its first entry gets code 0.
    const int32_t d = depth & ~8191;
    auto it = std::upper_bound(DepthStep.begin(), DepthStep.end(), d);
    return it == DepthStep.begin() ? 0 : int(it - DepthStep.begin()) - 1;
}

int ComputeAngleByFWDelta(int32_t dx, int32_t dy) {
    const int32_t x = WholeUnits10(dx);
    const int32_t y = WholeUnits10(dy);
    const int a = QuadrantAngle(std::abs(x), std::abs(y));
    // The quadrant angle is mirrored by the signs: (1, 1) gives 512, (-1, 1) gives 1536, (-1, -1)
    // gives 2560 and (1, -1) gives 3583.
    if (y >= 0) {
        return x >= 0 ? a : 2048 - a;
    }
    return x < 0 ? 2048 + a : 4095 - a;
}

int ComputeAngle(int i, int j) {
    const Object& a = ObjectsArray[i];
    const Object& b = ObjectsArray[j];
    return ComputeAngleByFWDelta(b.x - a.x, b.y - a.y);
}

int ComputeAngleIfFar(int i, int j, int r) {
    const Object& a = ObjectsArray[i];
    const Object& b = ObjectsArray[j];
    const int32_t x = WholeUnits10(b.x - a.x);
    const int32_t y = WholeUnits10(b.y - a.y);
    // Both sides are in quarter units, with r in whole units. Directions are never negative, so -1
    // can stand for "not far enough".
    if (QuarterDistance(std::abs(x), std::abs(y)) <= 4 * r) {
        return -1;
    }
    return ComputeAngleByFWDelta(b.x - a.x, b.y - a.y);
}

int ComputeVisibility(int i, int j, int32_t range) {
    const Object& a = ObjectsArray[i];
    const Object& b = ObjectsArray[j];
    const int32_t dx = Wrap26(b.x - a.x);
    const int32_t dy = Wrap26(b.y - a.y);
    const int32_t d = VisibilityDistance(dx, dy);
    if (range < d) {
        return 0;
    }
    // One land sample for about every 8 units: 40 units take 5 steps. Below 8 units the target
    // counts as visible without looking at the land.
    const int n = (d >> 16) / 8;
    if (n <= 0) {
        return 1;
    }
    return ClearLine(a.x, a.y, a.z, dx, dy, b.z - a.z, n);
}

int ComputeVisibility2(int32_t x, int32_t y, int32_t z, int object, int32_t range) {
    const Object& b = ObjectsArray[object];
    const int32_t dx = Wrap26(b.x - x);
    const int32_t dy = Wrap26(b.y - y);
    const int32_t d = VisibilityDistance(dx, dy);
    if (range < d) {
        return 0;
    }
    // The same test from a free point, with samples about 10 units apart.
    const int n = (d >> 16) / 10;
    if (n <= 0) {
        return 1;
    }
    return ClearLine(x, y, z, dx, dy, b.z - z, n);
}

int CountObjects(int army, int type) {
    int n = 0;
    for (int p = 0; p < ObjCount; p++) {
        const Object& o = ObjectsArray[ObjList[p]];
        if (o.army == army && o.type == type) {
            n++;
        }
    }
    return n;
}

int FindGuarden(int i) {
    if (ObjCount <= 0) {
        return NO_OBJECT;
    }
    // Starting at a random list position and going once round varies the choice among several
    // candidates, yet still finds one if it exists. The empty list has to be turned away earlier,
    // because of the remainder by ObjCount.
    const int start = RandomLast() % ObjCount;
    const int army = ObjectsArray[i].army;
    for (int k = 0; k < ObjCount; k++) {
        const int j = ObjList[(start + k) % ObjCount];
        if (j != i && ObjectsArray[j].army == army && (ObjectsArray[j].flags & OF_MISSION)) {
            return j;
        }
    }
    return NO_OBJECT;
}

int32_t fwRandInRanges(int32_t lo, int32_t hi) {
    // Thirteen random bits become a fraction from 0 to 65528 / 65536, so hi itself is not reached
    // when it is above lo. With lo 100, hi 200 and the bits at 4096, the result is 150.
    const int32_t f = (Random() & 8191) << 3;
    return lo + int32_t((int64_t(hi - lo) * f) >> 16);
}

void PredictTargetPoint(const int32_t from[3], TravelTimeFn travel, int target, int32_t out[3]) {
    Object* o = &ObjectsArray[target];
    StaticPredict(0, o, out);
    // Keeps the present position, both as the fallback when the second travel time fails and as
    // the point the aim error pulls towards.
    const int32_t p0[3] = {out[0], out[1], out[2]};
    if (WorldSvc.targetPrediction == nullptr || WorldSvc.targetPrediction() == 0) {
        return;
    }
    const int32_t t1 = travel(from, p0);
    if (t1 <= 0) {
        return;
    }
    const PredictFn predict = ObjTypes[o->type].Predict;
    if (predict(t1, o, out) == 0) {
        return;
    }
    const int32_t t2 = travel(from, out);
    if (t2 <= 0) {
        out[0] = p0[0];
        out[1] = p0[1];
        out[2] = p0[2];
        return;
    }
    // Equal times mean that the point predicted for t1 is already the meeting point; leaving here
    // also keeps MeetingTime from dividing by zero.
    if (t2 == t1) {
        return;
    }
    const int32_t t = MeetingTime(t1, t2);
    if (t <= 0) {
        return;
    }
    predict(t, o, out);
    AdvanceAimError();
    // At the largest error a target predicted 10 units ahead is aimed at about 7.4 units ahead.
    // Wrap26 takes the short way across the world's edge; height does not wrap.
    out[0] = WrapCoord(out[0] + FixMul(PredictErrorK, Wrap26(p0[0] - out[0])));
    out[1] = WrapCoord(out[1] + FixMul(PredictErrorK, Wrap26(p0[1] - out[1])));
    out[2] = out[2] + FixMul(PredictErrorK, p0[2] - out[2]);
}

int PredictTarget_FireFromPoint(int heading, int cone, const int32_t from[3], TravelTimeFn travel, int target,
                                int32_t out[3]) {
    PredictTargetPoint(from, travel, target, out);
    const int direction = ComputeAngleByFWDelta(out[0] - from[0], out[1] - from[1]);
    // cone is the full width, so 512 allows 256 steps to either side, limits included. The
    // predicted point stays in out even when the result is -1.
    if (std::abs(AngleDifference(direction, heading)) > cone / 2) {
        return -1;
    }
    return direction;
}

int PredictTarget_FireFromCircle(int32_t radius, int32_t centre[3], TravelTimeFn travel, int target,
                                 int32_t out[3]) {
    PredictTargetPoint(centre, travel, target, out);
    const int direction = ComputeAngleByFWDelta(out[0] - centre[0], out[1] - centre[1]);
    // centre is changed on return: it moves to the edge of the circle facing the predicted point.
    // The travel time was measured from the old centre.
    centre[0] = WrapCoord(centre[0] + FixMul(radius, Cos(direction)));
    centre[1] = WrapCoord(centre[1] + FixMul(radius, Sin(direction)));
    return direction;
}

int SolveSquareEquation(double a, double b, double c, double* root1, double* root2) {
    // A square term smaller than 1 in magnitude gives no roots. Callers must go by the returned
    // count, since unused roots are not written.
    if (std::trunc(std::fabs(a)) == 0) {
        return 0;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) {
        return 0;
    }
    const double s = std::sqrt(discriminant);
    *root1 = (s - b) / (2 * a);
    if (s == 0) {
        return 1;
    }
    *root2 = (-b - s) / (2 * a);
    return 2;
}

int ComputeParabolaAngle(int minAngle, int maxAngle, int32_t speed, int32_t minDistance, int32_t maxDistance,
                         int32_t fromX, int32_t fromY, int32_t fromZ, int32_t toX, int32_t toY, int32_t toZ,
                         int32_t* flightTime) {
    const int32_t d = VisibilityDistance(Wrap26(toX - fromX), Wrap26(toY - fromY));
    if (d < minDistance || d > maxDistance || speed <= 0) {
        return 4096;
    }
    const double D = d / 65536.0;
    const double g = MissionGravity / 65536.0;
    const double V = speed / 65536.0;
    const double DZ = (double(toZ) - double(fromZ)) / 65536.0;
    // The roots are tangents of the pitch. A is negative, so the first root is the flatter path
    // and wins if its pitch is allowed: D = 100, A = -10 and DZ = 0 give about 0.101 and 9.899.
    // The result 4096 lies just past the last angle and means no solution.
    const double A = -g * D * D / (2 * V * V);
    double roots[2] = {0, 0};
    const int n = SolveSquareEquation(A, D, A - DZ, &roots[0], &roots[1]);
    for (int k = 0; k < n; k++) {
        // The clamp keeps llround within 64 bits before Saturate narrows the tangent to 32.
        const int pitch = AtanRatio(Saturate(std::llround(std::clamp(roots[k] * 65536.0, -4e18, 4e18))));
        if (pitch < minAngle || pitch > maxAngle) {
            continue;
        }
        if (flightTime != nullptr) {
            const int32_t along = FixMul(speed, Cos(pitch));
            *flightTime =
                along > 0 ? Saturate((int64_t(d) << 16) / along) : std::numeric_limits<int32_t>::max();
        }
        return pitch;
    }
    return 4096;
}

int PrepareShootTarget(int32_t ahead, int32_t lift) {
    const int h = HeroData.heading;
    ShotAim& s = ShootTarget;
    s.gun[0] = WrapCoord(HeroData.x + FixMul(ahead, Cos(h)));
    s.gun[1] = WrapCoord(HeroData.y + FixMul(ahead, Sin(h)));
    s.gun[2] = HeroData.z + lift + FixMul(ahead, Tan(HeroData.pitch));
    // A default aim 220 units ahead is stored before any test, so gun and aim are filled even when
    // the method returns 0.
    s.aim[0] = WrapCoord(s.gun[0] + FixMul(kDefaultAim, Cos(h)));
    s.aim[1] = WrapCoord(s.gun[1] + FixMul(kDefaultAim, Sin(h)));
    s.aim[2] = s.gun[2] + FixMul(kDefaultAim, Tan(HeroData.pitch));
    s.depth = kNoTarget;
    if (WorldSvc.autoTarget == nullptr || WorldSvc.autoTarget() == 0 || WorldSvc.aimView == nullptr ||
        WorldSvc.aimCast == nullptr) {
        return 0;
    }
    AimView view{};
    WorldSvc.aimView(&view);
    const int W = view.width;
    const int H = view.height;
    const int stripWidth = (W / 3) & ~3;
    // The strip is the middle third of the view, cut to multiples of 4 columns: a width of 320
    // gives a strip of 104 columns starting at 104.
    const int stripStart = (W / 2 - (W / 3) / 2) & ~3;
    const WorldCamera cam{s.gun[0], s.gun[1], s.gun[2], h, HeroData.pitch};
    WorldSvc.aimCast(&cam, stripWidth, stripStart);
    if (W <= 0 || H <= 0 || view.hSpread <= 0 || view.vSpread <= 0 || view.rows == nullptr) {
        return 0;
    }
    if (HeroData.playerIndex < 0 || HeroData.playerIndex >= MAX_OBJECTS) {
        return 0;
    }
    const Object& hero = ObjectsArray[HeroData.playerIndex];
    for (int p = 0; p < ObjCount; p++) {
        const Object& o = ObjectsArray[ObjList[p]];
        if ((o.flags & OF_DELETED) || o.army == hero.army || o.underWater != hero.underWater) {
            continue;
        }
        int32_t depth = 0;
        int32_t lateral = 0;
        DepthAndLateral(cam, o.x, o.y, depth, lateral);
        // Leaves out what is too near, out of range or more than 45 degrees to the side. The lower
        // bound also keeps the divisions by depth below away from zero.
        if (depth <= kAimNearest || depth >= AutotargetRange || std::abs(int64_t(lateral)) > depth) {
            continue;
        }
        const int32_t aimHeight = o.z + (o.top + o.bottom) / 2;
        // A positive lateral lies left of the middle. With W = 320, a lateral of 10, a depth of
        // 100 and hSpread 65536, the column is 160 - 32 - 104 = 24 within the strip.
        const int64_t column =
            W / 2 - (int64_t(lateral) * W * 65536) / (int64_t(depth) * view.hSpread) - stripStart;
        if (column < 0 || column >= stripWidth) {
            continue;
        }
        // Height above the sight line at this depth; a positive rise gives a row above the middle.
        const int64_t rise = int64_t(aimHeight) - cam.z - FixMul(depth, Tan(cam.pitch));
        const int64_t row = H / 2 - (rise * H * 65536) / (int64_t(depth) * view.vSpread);
        if (row < 0 || row >= H) {
            continue;
        }
        const uint8_t land = view.rows[row][(column / 4) * 2 + 1];
        // Land with a smaller depth code stands in front of the object and hides it; an equal code
        // still lets it be targeted.
        if (land < DepthCodeOf(depth)) {
            continue;
        }
        if (depth < s.depth) {
            s.depth = depth;
            s.target[0] = o.x;
            s.target[1] = o.y;
            s.target[2] = aimHeight;
        }
    }
    if (s.depth == kNoTarget) {
        return 0;
    }
    // Only distance and height come from the target: the shot keeps the hero's heading, while
    // s.target holds the object's own position.
    s.aim[0] = WrapCoord(s.gun[0] + FixMul(s.depth, Cos(h)));
    s.aim[1] = WrapCoord(s.gun[1] + FixMul(s.depth, Sin(h)));
    s.aim[2] = s.target[2];
    return 1;
}
