// The local hero's move of a tick: walking, wading, diving, a soul's flight and the rise of a
// teleport, over the land and against the objects of the cell map.
#include "world/hero/heromove.h"

#include "base/gamestate.h"
#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/networld.h"
#include "world/core/targeting.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"
#include "world/hero/heroact.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cstdlib>

// The eye height at which the hero's feet rest on the blocking object. HeroCollision sets it just
// when it returns 0, so read it right after such a return; at other times it holds the result of
// an earlier hit.
int32_t HeroStandHeight = 0;

namespace {

// Heights and speeds of the hero (16.16).
constexpr int32_t kMaxGroundSpeed = 131072;  // 2.0
constexpr int32_t kMaxDiveXYSpeed = 0x161A8; // 1.38147
constexpr int32_t kJumpLowest = 0x33360;     // 3.2007: the eye must be this high to jump
constexpr int32_t kJumpHighest = 0x4336E;    // 4.2009: ... and no higher, unless on an object
constexpr int32_t kLandingHeight = 0x3002B;  // 3.0007: an airborne eye this near the ground lands
constexpr int32_t kLandedEye = 0x3002A;      // 3.0006
constexpr int32_t kHardLanding = -25000;     // a landing this fast needs time to recover
constexpr int32_t kLandingRecovery = 22;     // ticks
constexpr int32_t kFallStart = 0x60053;      // 6.0013: a drop deeper than this is a fall
constexpr int32_t kGlideFloor = 0x2001C;     // 2.0004
constexpr int32_t kStandMargin =
    0x1000E; // 1.0002: an object top lower than this above the feet carries the hero
constexpr int32_t kWadingDepth = 174363;    // 2.66: deeper water under the feet is for diving
constexpr int32_t kSurfaceEye = 65536;      // 1.0 above the water when surfacing
constexpr int32_t kSlopeFactorPull = 38500; // 0.58746
constexpr int32_t kSoulTopSpeed = 458752;   // 7.0
constexpr int32_t kSoulDrag = 62000;        // 0.94604
constexpr int32_t kSoulRise = 589824;       // 9.0
constexpr int32_t kSoulClearance = 262144;  // 4.0
constexpr int32_t kSoulAvoid = 42000;       // 0.64087
constexpr int32_t kSoulFloor = 196608;      // 3.0
constexpr int32_t kTeleportStart = 65536;   // 1.0
constexpr int32_t kSkyFadeStart = 7288395;  // 111.2121
// kSkyCeiling - kSkyFadeStart; the three belong together, so that the fade reaches its last step
// exactly at the ceiling.
constexpr int32_t kSkyFadeRange = 2429465;
constexpr int32_t kSkyCeiling = 9717860; // 148.2828
// The bobs run from 0 to 65536: this step takes 8 ticks for the full way, the arm's step 6.
constexpr int32_t kBobStep = 0x2000;
constexpr int32_t kArmBobStep = 0x2AAB;
// The pitch's range, looking down to looking up.
constexpr int32_t kPitchLimit = 512;

// Direction offsets by forward (-1, 0, 1) and strafe (-1, 0, 1), in 1/4096 turn.
constexpr int32_t kDirection[3][3] = {{2560, 2048, 1536}, {3072, 0, 1024}, {3584, 0, 512}};
// The soul's flight has a table of its own, the same.
constexpr int32_t kSoulDirection[3][3] = {{2560, 2048, 1536}, {3072, 0, 1024}, {3584, 0, 512}};

// The motion mode after this tick's move. LocalPlayerMove presets it with the present mode and
// stores it in HeroData.state afterwards, so during a move the state field still tells the mode
// the tick began in, and a move that returns early or computes no mode leaves it unchanged.
int g_newState;

int32_t Ground(int32_t x, int32_t y) {
    return LandHeightAt(x, y);
}

int32_t Level(int32_t x, int32_t y) {
    return LandCode(x >> 16, y >> 16);
}

int32_t Water() {
    return WaterLevel;
}

int32_t L2(int32_t a, int32_t b) {
    return ApproxDist2D(a, b);
}

int32_t L3(int32_t a, int32_t b, int32_t c) {
    return ApproxDist3D(a, b, c);
}

// v scaled by numerator / denominator (64-bit products, truncating).
int32_t Scale(int32_t v, int32_t numerator, int32_t denominator) {
    return int32_t(int64_t(v) * numerator / denominator);
}

void ScaleVelocity(int32_t numerator, int32_t denominator, bool withZ) {
    HeroData.vx = Scale(HeroData.vx, numerator, denominator);
    HeroData.vy = Scale(HeroData.vy, numerator, denominator);
    if (withZ) {
        HeroData.vz = Scale(HeroData.vz, numerator, denominator);
    }
}

Object& Hero() {
    return ObjectsArray[HeroData.playerIndex];
}

// The magnitude class of a coordinate difference counted in sixteenths of a unit: exact up to
// 31, then ever coarser, 127 at 511 and beyond.
int Magnitude(int32_t d) {
    // The shift turns 16.16 into sixteenths. A difference of 3.0 is 196608 >> 12 = 48, which lies
    // between the knots 32 and 64 and gives 31 + 16 * 16 / 32 = 39.
    const int32_t i = std::min<int32_t>(std::abs(std::clamp<int32_t>(d >> 12, -512, 511)), 511);
    struct Knot {
        int32_t at, value;
    };
    static constexpr Knot kKnots[] = {{32, 31}, {64, 47}, {100, 64}, {256, 99}, {511, 127}};
    if (i < 32) {
        return i;
    }
    for (size_t k = 1; k < std::size(kKnots); k++) {
        if (i <= kKnots[k].at) {
            const Knot a = kKnots[k - 1];
            const Knot b = kKnots[k];
            return a.value + (i - a.at) * (b.value - a.value) / (b.at - a.at);
        }
    }
    return 127;
}

int32_t Gravity() {
    return HeroData.state == HERO_WADING ? 2 * MissionGravity / 3 : MissionGravity;
}

void WaterPain(Object& o) {
    // The pain comes on every 32nd tick of the simulation, and by the mode just computed:
    // g_newState must be up to date before the call.
    if (WorldSvc.loopValue(LOOP_SIM_TICK) % 32 != 0 || g_newState == HERO_ON_LAND || MissionWaterPain <= 0) {
        return;
    }
    PainPlayer(&o, 2, MissionWaterPain, -1);
    Hero_OwnSound(&o, SND_ACID, 6, false);
}

// The highest ground under the hero and 4 and 8 ticks ahead.
int32_t GroundAhead(int32_t g0) {
    const HeroRecord& h = HeroData;
    return std::max({g0, Ground(h.x + 4 * h.vx, h.y + 4 * h.vy), Ground(h.x + 8 * h.vx, h.y + 8 * h.vy)});
}

// After a walking or diving move the hero glides to the ground under him, or stands on the object
// he walked onto until he steps off it; a diver standing on one stops sinking.
void FollowGroundOrObject(int index, int32_t& nx, int32_t& ny, int32_t g0, int32_t target, bool diving) {
    // nx and ny are the wanted position and may be pushed aside by HeroCollision, so the caller
    // stores them only after this call. The height is changed directly in HeroData.
    HeroRecord& h = HeroData;
    if (!h.onObject) {
        VertGlide(target, g0);
        if (AnybodyHere(nx, ny, h.z, index)) {
            if (HeroCollision(&nx, &ny) == 0) {
                // A hero coming down onto the object loses his downward glide, else it would carry
                // on into the next ticks; he then closes an eighth of the gap to the standing
                // height.
                h.glideSpeed = std::max(h.glideSpeed, 0);
                h.z += (HeroStandHeight - h.z) / 8;
                h.onObject = 1;
            } else {
                // Pushed aside, he aims at his own height: the glide only dies down by up to 5000
                // a tick, while the ground at the new place still sets the lowest height.
                VertGlide(h.z, Ground(nx, ny));
            }
        }
    } else {
        // While he stands on an object the target is never below his present height, so the lower
        // ground around it does not pull him down through it.
        VertGlide(std::max(g0 + HERO_EYE, h.z), g0);
        if (AnybodyHere(nx, ny, h.z, index)) {
            if (HeroCollision(&nx, &ny) == 0) {
                VertGlideOnHead(HeroStandHeight, g0);
            } else {
                VertGlide(h.z, Ground(nx, ny));
                h.onObject = 0;
            }
        } else {
            h.onObject = 0;
        }
    }
    if (diving && h.onObject) {
        h.sinkSpeed = 0;
        h.vz = std::max(h.vz, 0);
    }
}

// The speed limit of a motion mode for the input.
int32_t SpeedLimit(const PhysicsBlock& b, const PlayerAction& a, bool run) {
    if (a.strafe != 0) {
        return run ? b.maxStrafeRun : b.maxStrafeWalk;
    }
    return run ? b.maxRun : b.maxWalk;
}

// Climbing: the steepest rise one to four units ahead along the velocity slows the walk.
void SlowOnSlope(int32_t limit, int32_t s) {
    HeroRecord& h = HeroData;
    // Below this speed the direction is too coarse to use, and a speed of 0 would divide by zero
    // in the two lines that follow.
    if (s <= 100) {
        return;
    }
    // The velocity scaled to a length of one unit, so that i steps of it look i units ahead.
    const int32_t ux = Scale(h.vx, 65536, s);
    const int32_t uy = Scale(h.vy, 65536, s);
    const int32_t here = Level(h.x, h.y);
    int32_t steepest = 0;
    for (int i = 1; i <= 4; i++) {
        int32_t climb = Level(h.x + i * ux, h.y + i * uy) - here;
        if (i > 1) {
            // The rise per unit, rounded to nearest: 10 levels over 4 units count as (10 + 2) / 4
            // = 3. A long gentle slope thus weighs less than a near step.
            climb = (climb + i / 2) / i;
        }
        steepest = std::max(steepest, climb);
    }
    // Downhill leaves steepest at 0, and the cap at 255 keeps the index inside the table.
    const int32_t factor = WalkSlopeFactor[size_t(std::min(steepest, 255))];
    const int32_t m = FixMul(limit, factor);
    if (factor < 65536 && m < s) {
        // Only a part of the excess over the slope's limit goes each tick, so the walk slows
        // gradually: with m = 65536 and s = 98304 the excess of 32768 shrinks to 19250, giving
        // 84786.
        const int32_t slowed = m + FixMul(s - m, kSlopeFactorPull);
        ScaleVelocity(slowed, s, false);
    }
}

// Walking on land or through shallow water. Returns whether there was motion input.
int Walking(PlayerAction& a, int index) {
    // The order matters: turn, jump or thrust, then the height at the wanted position, and last
    // the mode at the final one. A hero killed on the way returns at once, with his position
    // already stored but the remaining changes of mode skipped.
    HeroRecord& h = HeroData;
    Object& o = ObjectsArray[index];
    const PhysicsBlock& b = PlayerPhysics[size_t(h.state)];
    const int32_t g = Gravity();
    const bool run = (a.flags & ACT_RUN) != 0;
    const int moving = a.forward != 0 || a.strafe != 0;
    HeroIncDirection(a.turn);
    if (h.speed > kMaxGroundSpeed) {
        CropHighXYSpeed(h.speed, kMaxGroundSpeed);
    }
    if ((a.flags & (ACT_JUMP | ACT_SUPER_JUMP)) && !h.jumping && h.landingTimer == 0) {
        // The jump needs the eye at about its standing height above the ground. On an object the
        // upper bound is dropped, since the ground may be far below.
        const int32_t eye = h.z - Ground(h.x, h.y);
        if (eye >= kJumpLowest && (eye <= kJumpHighest || h.onObject)) {
            // Gravity is added here because the airborne branch below takes it off again in this
            // same tick: the first rise is exactly the jump speed, or twice it for a super jump.
            h.vz = b.jumpSpeed * ((a.flags & ACT_SUPER_JUMP) ? 2 : 1) + g;
            h.jumping = 1;
            h.glideSpeed = 0;
            h.onObject = 0;
            Hero_OwnSound(&o, SND_JUMP, 2, false);
        }
    }
    // Friction and thrust act only on the ground; in the air the horizontal velocity stays as it
    // was at the take-off, whatever keys are held.
    if (!h.jumping) {
        const int32_t s = L2(h.vx, h.vy);
        if (s > b.friction) {
            ScaleVelocity(s - b.friction, s, false);
        } else {
            h.vx = h.vy = h.vz = 0;
        }
        if (moving) {
            const int32_t limit = SpeedLimit(b, a, run);
            const int32_t push = run ? b.accelRun : b.accelWalk;
            // Angles grow to the left, 1024 being a quarter turn: forward with left gives 512,
            // half way between the two. The middle entry of the table is not reached, as it stands
            // for no input.
            const int d = kDirection[a.forward + 1][a.strafe + 1] + h.heading;
            const int32_t s0 = L2(h.vx, h.vy);
            h.vx += FixMul(push, Cos(d));
            h.vy += FixMul(push, Sin(d));
            int32_t s1 = L2(h.vx, h.vy);
            if (s1 > limit) {
                // Thrust may not lift the speed over the limit, but a speed already above it is
                // not cut at once. With a limit of 1.0, 1.2 before the push and 1.5 after it, the
                // result is 1.2, and friction brings it down over the next ticks.
                ScaleVelocity(std::max(limit, s0), s1, false);
                s1 = L2(h.vx, h.vy);
            }
            SlowOnSlope(limit, s1);
        }
    }
    int32_t nx = WrapCoord(h.x + h.vx);
    int32_t ny = WrapCoord(h.y + h.vy);
    const int32_t g0 = Ground(nx, ny);
    if (h.jumping) {
        h.vz -= g;
        h.z += h.vz;
        bool landed = false;
        if (h.z - g0 < kLandingHeight) {
            // The eye is set just under the landing height before the object test, so that the
            // test and HeroCollision see the hero where he would stand.
            h.z = g0 + kLandedEye;
            landed = true;
            if (AnybodyHere(nx, ny, h.z, index)) {
                if (HeroCollision(&nx, &ny) == 0) {
                    h.z = HeroStandHeight;
                    h.onObject = 1;
                } else {
                    h.z = Ground(nx, ny) + kLandedEye;
                }
            }
        } else if (AnybodyHere(nx, ny, h.z, index)) {
            if (HeroCollision(&nx, &ny) == 0) {
                h.z = HeroStandHeight;
                h.onObject = 1;
                landed = true;
            } else if (h.z - Ground(nx, ny) < kLandingHeight) {
                // The push aside may have moved him over higher ground, so the landing is tested
                // again with the ground of the new place.
                h.z = Ground(nx, ny) + kLandedEye;
                landed = true;
            }
        }
        if (landed) {
            h.jumping = 0;
            h.glideSpeed = 0;
            if (h.vz < kHardLanding) {
                // Until the timer runs out in Bobbing the hero cannot jump and the walking bob
                // fades.
                h.landingTimer = kLandingRecovery;
            }
            // The speed of the fall is kept before vz is cleared, because the damage is worked out
            // from it.
            const int32_t fall = -h.vz;
            h.vz = 0;
            CheckIfPlayerCrashedAfterJump(fall);
            if (h.energy <= 0) {
                h.x = nx;
                h.y = ny;
                return moving;
            }
        }
    }
    if (!h.jumping) {
        // on an object nothing ahead is looked at: stepping off it high up is a fall
        const int32_t ahead = h.onObject ? g0 : GroundAhead(g0);
        FollowGroundOrObject(index, nx, ny, g0, ahead + HERO_EYE, false);
        // Glide turns into a real fall only off an object, deep enough, and with no higher ground
        // ahead to catch him. The fall takes over an upward glide speed but starts from 0 if he
        // was gliding down.
        if (!h.onObject && h.z - g0 > kFallStart && ahead <= g0) {
            h.jumping = 1;
            h.vz = std::max(h.glideSpeed, 0);
            h.glideSpeed = 0;
        }
    }
    h.x = nx;
    h.y = ny;
    g_newState = ComputeHeroState(h.x, h.y, h.z);
    WaterPain(o);
    if (h.energy <= 0) {
        return moving;
    }
    if (g_newState != h.state) {
        if (h.state == HERO_ON_LAND) {
            Hero_OwnSound(&o, SND_SPLASH_DOWN, 1, true);
        }
        if (g_newState == HERO_DIVING) {
            if (!h.jumping) {
                h.vz = 0;
                h.sinkSpeed = 0;
            } else {
                h.jumping = 0;
                // Water takes half of the speed before the damage is worked out, so a plunge hurts
                // less than the same fall on land.
                h.vz /= 2;
                CheckIfPlayerCrashedAfterJump(-h.vz);
                if (h.energy <= 0) {
                    return moving;
                }
            }
            if (h.vz < 0) {
                // The rest of the plunge goes on as diving speed, at most 1.0 a tick, and friction
                // in Diving wears it down.
                h.vz = std::max(h.vz, -65536);
                h.sinkSpeed = 0;
                h.speed = L3(h.vx, h.vy, h.vz);
            } else {
                // An upward speed is stored as a negative sink speed. Diving subtracts sinkSpeed
                // from the height, so the hero goes on rising until the sink acceleration uses it
                // up, or until a motion key sets it to 0.
                h.sinkSpeed = -h.vz;
                h.vz = 0;
            }
        }
    }
    return moving;
}

// Diving: thrust along the view, a slow sink without input, surfacing near the top.
int Diving(PlayerAction& a, int index) {
    // Two vertical speeds work side by side: vz comes from thrust and is subject to friction and
    // the speed limit, while sinkSpeed is the slow drift of an idle diver and is subject to
    // neither.
    HeroRecord& h = HeroData;
    Object& o = ObjectsArray[index];
    const PhysicsBlock& b = PlayerPhysics[PHYS_DIVING];
    if (a.flags & ACT_SUPER_JUMP) {
        a.flags = uint8_t((a.flags & ~ACT_SUPER_JUMP) | ACT_JUMP);
    }
    const bool run = (a.flags & ACT_RUN) != 0;
    const bool jump = (a.flags & ACT_JUMP) != 0;
    const int moving = a.forward != 0 || a.strafe != 0 || jump;
    HeroIncDirection(a.turn);
    if (const int32_t s = L2(h.vx, h.vy); s > kMaxDiveXYSpeed) {
        CropHighXYSpeed(s, kMaxDiveXYSpeed);
    }
    if (moving) {
        const int32_t limit = SpeedLimit(b, a, run);
        const int32_t push = run ? b.accelRun : b.accelWalk;
        const int32_t t = a.forward * push;
        // The forward thrust times the tangent of the pitch. The pitch stays within 512, an eighth
        // of a turn, so the cosine is well away from 0 and the climb is at most as large as the
        // thrust. Swimming backwards with a raised view goes down.
        int32_t w = int32_t(int64_t(t) * Sin(h.pitch) / Cos(h.pitch));
        if (jump) {
            w += run ? b.riseRun : b.riseWalk;
        }
        const int32_t cosH = Cos(-h.heading);
        const int32_t sinH = Sin(-h.heading);
        h.vx += FixMul(t, cosH) + FixMul(a.strafe * push, sinH);
        h.vy += FixMul(a.strafe * push, cosH) - FixMul(t, sinH);
        h.vz += w;
        const int32_t s3 = L3(h.vx, h.vy, h.vz);
        if (s3 > limit) {
            // As in Walking, a speed already over the limit is held rather than cut; here it is
            // measured in all three dimensions.
            ScaleVelocity(std::max(limit, h.speed), s3, true);
        }
        h.speed = L3(h.vx, h.vy, h.vz);
    }
    if (h.speed > b.friction) {
        ScaleVelocity(h.speed - b.friction, h.speed, true);
        h.speed = L3(h.vx, h.vy, h.vz);
    } else {
        h.vx = h.vy = h.vz = 0;
        h.speed = 0;
    }
    if (!moving) {
        h.sinkSpeed = std::min(h.sinkSpeed + b.sinkAccel, b.sinkMax);
    } else {
        h.sinkSpeed = std::max(h.sinkSpeed - b.sinkAccel, 0);
    }
    int32_t nx = WrapCoord(h.x + h.vx);
    int32_t ny = WrapCoord(h.y + h.vy);
    const int32_t g0 = Ground(nx, ny);
    // Less than eye height over the bottom ends both downward motions but leaves an upward one
    // alone.
    if (h.z + h.vz - g0 < HERO_EYE) {
        h.sinkSpeed = 0;
        if (h.vz < 0) {
            h.vz = 0;
            h.speed = L2(h.vx, h.vy);
        }
    }
    h.z += h.vz - h.sinkSpeed;
    // The target is the diver's own height unless the ground ahead rises: unlike a walker, he is
    // lifted over a slope but not pulled down to the bottom.
    int32_t target = h.z;
    if (!h.onObject) {
        const int32_t ahead = GroundAhead(g0);
        if (ahead > g0) {
            target = std::max(h.z, ahead + HERO_EYE);
        }
    }
    FollowGroundOrObject(index, nx, ny, g0, target, true);
    h.x = nx;
    h.y = ny;
    // Surfacing: the feet are less than 2.66 under the water without the bottom holding him up.
    // The eye is put above the surface before the mode is computed, so that the new height decides
    // it.
    if (h.z - g0 > HERO_EYE && Water() - (h.z - HERO_EYE) < kWadingDepth) {
        h.z = Water() + kSurfaceEye;
        h.vz = 0;
        h.sinkSpeed = 0;
    }
    g_newState = ComputeHeroState(h.x, h.y, h.z);
    WaterPain(o);
    if (h.energy <= 0) {
        return moving;
    }
    if (g_newState != h.state) {
        Hero_OwnSound(&o, SND_SPLASH_UP, 0, true);
        h.jumping = 0;
        h.vz = 0;
    }
    return moving;
}

// A dead hero's soul: it floats, may fly about once its time is up, and rises when fire is held.
int SoulFlight(PlayerAction& a, bool fire) {
    // afterLifeTimer drives the flight: above 0 it counts down and the soul can only turn, at 0
    // the soul flies by the keys, and -1 makes it rise. No step here leads back from -1.
    HeroRecord& h = HeroData;
    const PhysicsBlock& b = PlayerPhysics[PHYS_SOUL];
    if (a.flags & ACT_SUPER_JUMP) {
        a.flags = uint8_t((a.flags & ~ACT_SUPER_JUMP) | ACT_JUMP);
    }
    if (h.afterLifeTimer > 0) {
        h.afterLifeTimer--;
    }
    // Fire held during the countdown has no effect until the timer reaches 0.
    if (h.afterLifeTimer == 0 && fire) {
        h.afterLifeTimer = -1;
    }
    if (h.afterLifeTimer != 0) {
        a.forward = 0;
        a.strafe = 0;
        a.flags &= uint8_t(~ACT_JUMP);
    }
    HeroIncDirection(a.turn);
    const bool run = (a.flags & ACT_RUN) != 0;
    const bool jump = (a.flags & ACT_JUMP) != 0;
    if (const int32_t s3 = L3(h.vx, h.vy, h.vz); s3 > kSoulTopSpeed) {
        ScaleVelocity(kSoulTopSpeed, s3, true);
    }
    h.vx = FixMul(h.vx, kSoulDrag);
    h.vy = FixMul(h.vy, kSoulDrag);
    h.vz = FixMul(h.vz, kSoulDrag);
    const int moving = a.forward != 0 || a.strafe != 0 || jump;
    int32_t speed = 0;
    if (a.forward != 0 || jump) {
        speed = run ? b.maxRun : b.maxWalk;
    } else if (a.strafe != 0) {
        speed = run ? b.maxStrafeRun : b.maxStrafeWalk;
    }
    int32_t step = moving ? (run ? b.accelRun : b.accelWalk) : 0;
    int32_t tx = 0;
    int32_t ty = 0;
    int32_t tz = 0;
    if (a.forward == 0 && a.strafe == 0) {
        tz = jump ? speed : 0;
    } else {
        const int d = kSoulDirection[a.forward + 1][a.strafe + 1] + h.heading;
        int e = 0;
        if (a.forward != 0) {
            // With a sideways part in the motion, only half of the pitch counts for the climb.
            // Flying backwards mirrors it, so a raised view leads down.
            e = a.strafe != 0 ? h.pitch / 2 : h.pitch;
            if (a.forward < 0) {
                e = -e;
            }
        }
        const int32_t flat = FixMul(speed, Cos(e));
        tx = FixMul(flat, Cos(d));
        ty = FixMul(flat, Sin(d));
        tz = FixMul(speed, Sin(e));
        if (jump) {
            tz += run ? b.riseRun : b.riseWalk;
        }
    }
    if (h.afterLifeTimer == -1) {
        tx = ty = 0;
        tz = kSoulRise;
        step = b.ascent;
    }
    int32_t dx = tx - h.vx;
    int32_t dy = ty - h.vy;
    int32_t dz = tz - h.vz;
    // The velocity nears the wanted one by at most step a tick. Without keys step is 0, so the
    // change shrinks to nothing and the soul coasts until the drag stops it.
    if (const int32_t len = L3(dx, dy, dz); len > step) {
        dx = Scale(dx, step, len);
        dy = Scale(dy, step, len);
        dz = Scale(dz, step, len);
    }
    h.vx += dx;
    h.vy += dy;
    h.vz += dz;
    int32_t need = 0;
    for (int k = 2; k <= 4; k++) {
        const int32_t ticks = 1 << k;
        const int32_t ground = Ground(h.x + ticks * h.vx, h.y + ticks * h.vy) + kSoulClearance;
        const int32_t zAhead = h.z + ticks * h.vz;
        if (zAhead < ground) {
            // Looks 4, 8 and 16 ticks ahead and takes the largest climb per tick that is needed:
            // 2.0 too low in 8 ticks asks for 0.25 a tick.
            need = std::max(need, (ground - zAhead) >> k);
        }
    }
    if (need > 0) {
        const int32_t before = L3(h.vx, h.vy, h.vz);
        h.vz += FixMul(need, kSoulAvoid);
        if (const int32_t after = L3(h.vx, h.vy, h.vz); after > before) {
            // The climb is paid for with forward speed: the whole velocity is cut back to its
            // former length, so avoiding ground does not speed the soul up.
            ScaleVelocity(before, after, true);
        }
    }
    h.x = WrapCoord(h.x + h.vx);
    h.y = WrapCoord(h.y + h.vy);
    const int32_t floor = Ground(h.x, h.y) + kSoulFloor;
    if (h.z + h.vz < floor) {
        h.vz = std::max(h.vz, 0);
        h.z = std::max(h.z, floor);
    } else {
        h.z += h.vz;
    }
    return moving;
}

// The teleport: the hero rises faster and faster into the sky.
int TeleportRise(const PlayerAction& a) {
    HeroRecord& h = HeroData;
    HeroIncDirection(a.turn);
    h.vx = h.vy = 0;
    // The rise begins at 1.0 a tick at least and stops growing at 9.0, the speed of a rising soul.
    h.vz = std::min(std::max(h.vz, kTeleportStart) + 2 * PlayerPhysics[PHYS_SOUL].ascent, kSoulRise);
    h.z += h.vz;
    return 0;
}

void Look(int32_t look) {
    HeroRecord& h = HeroData;
    if (look != 0) {
        // A manual look ends a centring under way; a tick without look input lets it go on.
        h.centreView = look == LOOK_CENTRE ? 1 : 0;
    }
    if (h.centreView) {
        // Centring moves 18 a tick and then snaps to level: a pitch of 50 goes to 32, 14 and 0.
        // Each branch replaces look, so the large value of LOOK_CENTRE is not added to the pitch.
        if (h.pitch < -18) {
            look = 18;
        } else if (h.pitch > 18) {
            look = -18;
        } else {
            // level: the request is used up (it is not a pitch change)
            h.pitch = 0;
            h.centreView = 0;
            look = 0;
        }
    }
    if (look != 0) {
        h.pitch = std::clamp(h.pitch + look, -kPitchLimit, kPitchLimit);
    }
}

// A head tracker steers the view: the heading turned by the head's yaw and the head's pitch (past
// half a turn it is the head bent the other way), in the range of the pitch. A demo replays no head.
void HeadView() {
    if (WorldSvc.headTrackOn == nullptr || WorldSvc.headTrackOn() == 0 || WorldSvc.gameState() == GS_DEMO) {
        return;
    }
    HeroRecord& h = HeroData;
    // Only the shown heading takes the head's yaw; walking still follows the heading. The pitch is
    // overwritten, so a diver or a soul does climb and sink by the head.
    h.shownHeading = (h.heading + HeroHead.yaw) & ANGLE_MASK;
    int32_t pitch = HeroHead.pitch;
    if (pitch > ANGLE_STEPS / 2) {
        pitch -= ANGLE_STEPS;
    }
    h.pitch = std::clamp(pitch, -kPitchLimit, kPitchLimit);
}

// Rising above the land's range fades the sky; at its top the soul is reborn or the mission ends,
// the teleport completes, and anybody else is held. 0 when the hero object is gone.
int SkyFade() {
    HeroRecord& h = HeroData;
    if (h.z <= kSkyFadeStart) {
        h.skyFade = 0;
        return 1;
    }
    h.skyFade =
        int32_t(std::min<int64_t>(20, (int64_t(h.z) - kSkyFadeStart) * 65536 / kSkyFadeRange * 20 / 65536));
    if (h.skyFade < 20) {
        return 1;
    }
    if (h.energy <= 0) {
        if (Hero_NetworkGame()) {
            LocalBirthRequest = 1;
        } else {
            WorldSvc.setLoopValue(LOOP_LEAVE_MISSION, 1);
        }
    } else if (WorldSvc.loopValue(LOOP_EXIT_STATE) == 1) {
        SinglePlayerTeleportingComplete();
        // The caller must stop here: it returns without touching the hero's bobs or sending his
        // data.
        return 0;
    } else {
        // A living hero is held at the ceiling, and his upward speed halves each tick he is there.
        h.z = kSkyCeiling;
        if (h.vz > 0) {
            h.vz /= 2;
        }
    }
    return 1;
}

int32_t Toward(int32_t v, bool up, int32_t upStep, int32_t downStep) {
    return up ? std::min(v + upStep, 65536) : std::max(v - downStep, 0);
}

void Bobbing(int moving) {
    HeroRecord& h = HeroData;
    if (h.landingTimer > 0) {
        h.landingTimer--;
    }
    // The phase swings between 0 and 31 without repeating an end: 32 becomes 30, and -1 becomes 1.
    // It runs on while the hero stands; only the bob values below fade.
    h.walkPhase += h.walkPhaseStep;
    if (h.walkPhase < 0) {
        h.walkPhase = 1;
        h.walkPhaseStep = 1;
    } else if (h.walkPhase > 31) {
        h.walkPhase = 30;
        h.walkPhaseStep = -1;
    }
    const bool alive = h.energy > 0;
    const bool mayBob = alive && !h.jumping && h.state != HERO_DIVING && h.landingTimer == 0;
    // When bobbing is not allowed, as in a jump, the camera's bob fades twice as fast as after a
    // plain stop: 4 ticks instead of 8.
    h.cameraBob = Toward(h.cameraBob, moving && mayBob, kBobStep, mayBob ? kBobStep : 2 * kBobStep);
    const bool armMay = mayBob && h.armShift != -2;
    h.armBob = Toward(h.armBob, moving && armMay, kArmBobStep, kArmBobStep);
    const bool swimMay =
        alive && h.armShift != -2 && (h.state == HERO_DIVING || (!h.jumping && h.landingTimer == 0));
    h.armSwimBob = Toward(h.armSwimBob, moving && swimMay, kArmBobStep, kArmBobStep);
}

} // namespace

void HeroIncDirection(int32_t turn) {
    // Both headings turn together, so an offset the head tracker put between them this tick is
    // kept.
    HeroData.shownHeading = (HeroData.shownHeading + turn) & ANGLE_MASK;
    HeroData.heading = (HeroData.heading + turn) & ANGLE_MASK;
}

void CropHighXYSpeed(int32_t current, int32_t limit) {
    // current must be the length of the velocity in the caller's measure, since x and y are scaled
    // by limit / current. The stored speed is then measured anew, with vz only for a diver.
    if (current == 0) {
        return;
    }
    HeroData.vx = int32_t(int64_t(HeroData.vx) * limit / current);
    HeroData.vy = int32_t(int64_t(HeroData.vy) * limit / current);
    HeroData.speed = HeroData.state == HERO_DIVING ? L3(HeroData.vx, HeroData.vy, HeroData.vz)
                                                   : L2(HeroData.vx, HeroData.vy);
}

void MulHeroSpeed(int32_t factor) {
    HeroData.vx = FixMul(HeroData.vx, factor);
    HeroData.vy = FixMul(HeroData.vy, factor);
    HeroData.vz = FixMul(HeroData.vz, factor);
}

int ComputeHeroState(int32_t x, int32_t y, int32_t z) {
    const int32_t level = Water();
    const int32_t feet = z - HERO_EYE;
    // Ground above the water counts as land however low the feet are. Otherwise the depth of the
    // feet decides: 2.0 is wading, 3.0 is diving, and feet exactly at the water level are wading.
    if (Ground(x, y) > level || feet > level) {
        return HERO_ON_LAND;
    }
    return level - feet < kWadingDepth ? HERO_WADING : HERO_DIVING;
}

void VertGlide(int32_t target, int32_t ground) {
    HeroRecord& h = HeroData;
    // Aims for an eighth of the gap, but the glide speed changes by at most 5000 a tick. From rest
    // with 8.0 to climb, the wanted 65536 is cut to 5000, then 10000 on the next tick, which makes
    // for a soft start.
    int32_t d = (target - h.z) / 8;
    if (d - h.glideSpeed >= 5001) {
        d = h.glideSpeed + 5000;
    } else if (d - h.glideSpeed < -5000) {
        d = h.glideSpeed - 5000;
    }
    h.glideSpeed = d;
    h.z += d;
    h.z = std::max(h.z, ground + kGlideFloor);
}

void VertGlideOnHead(int32_t target, int32_t ground) {
    HeroRecord& h = HeroData;
    // The same glide as VertGlide but stiffer, a quarter of the gap and steps of 18000, so that
    // the hero keeps up with an object that moves under him.
    int32_t d = (target - h.z) / 4;
    if (d - h.glideSpeed >= 18001) {
        d = h.glideSpeed + 18000;
    } else if (d - h.glideSpeed < -18000) {
        d = h.glideSpeed - 18000;
    }
    h.glideSpeed = d;
    h.z += d;
    h.z = std::max(h.z, ground + kGlideFloor);
}

int HeroCollision(int32_t* x, int32_t* y) {
    // BlockingObjIndex must name the object just hit: each caller here asks AnybodyHere first and
    // comes only after a hit. 0 means the hero can stand on it; 1 means x and y were pushed out
    // beside it.
    const Object& o = ObjectsArray[BlockingObjIndex];
    const Object& me = Hero();
    // How far the object's top is above the hero's feet. With feet at 5.0 and the top at 5.5 it is
    // 0.5, so he steps up and his standing height is his own plus 0.5. A negative value, with the
    // feet above the top, also lets him stand.
    const int32_t diff = (o.z + o.top) - (HeroData.z + me.bottom);
    if (diff < kStandMargin) {
        HeroStandHeight = HeroData.z + diff;
        return 0;
    }
    const int32_t r = me.radius + o.radius;
    const int32_t dx = Wrap26(*x - o.x);
    const int32_t dy = Wrap26(*y - o.y);
    // He is moved out along the axis on which he is already farther away, to the sum of the radii;
    // the other coordinate is kept, so he slides along the object. Equal classes go to x.
    if (Magnitude(dy) > Magnitude(dx)) {
        *y = WrapCoord(o.y + (dy < 0 ? -r : r));
    } else {
        *x = WrapCoord(o.x + (dx < 0 ? -r : r));
    }
    return 1;
}

void CheckIfPlayerCrashedAfterJump(int32_t fall) {
    if (fall < CrashSpeedLow) {
        return;
    }
    const int64_t f = std::min(fall, CrashSpeedHigh) - CrashSpeedLow;
    // Damage grows evenly from 1 at CrashSpeedLow to 18 at CrashSpeedHigh; half way it is 8 + 1 =
    // 9, the fraction being dropped.
    const int damage = std::min(int(f * 65536 / (CrashSpeedHigh - CrashSpeedLow) * 17 / 65536 + 1), 18);
    Object& o = Hero();
    PainPlayer(&o, 1, damage, -1);
    Hero_OwnSound(&o, SND_PAIN_AFTER_JUMP, 3, false);
}

int LocalPlayerMove(int index) {
    HeroRecord& h = HeroData;
    Object& o = ObjectsArray[index];
    PlayerArea& w = *PlayerWords(&o);
    if (w.soundCooldown > 0) {
        w.soundCooldown--;
    }
    if (h.energy <= 0) {
        PlayerSoulLightAnimation(&o);
    }
    PlayerAction a{};
    int destruct = Kbd2PlayerAction(&a);
    if (WorldSvc.loopValue(LOOP_SELF_DESTRUCT) != 0) {
        // Once the self-destruction has been set off, a further press does not hurt the hero
        // again.
        destruct = 0;
    }
    if (h.energy > HERO_MAX_ENERGY && WorldSvc.loopValue(LOOP_SIM_TICK) % 36 == 0) {
        // Energy over the normal maximum drains away by one every 36 ticks.
        h.energy--;
    }
    // The shown heading starts afresh from the real one, so that the head's yaw does not add up
    // from tick to tick.
    h.shownHeading = h.heading;
    // Kept before the flags are cleared: a dead hero's arms must not see the fire button, but his
    // soul needs it to rise.
    const bool fire = (a.flags & ACT_FIRE) != 0;
    if (h.energy <= 0) {
        h.wantedWeapon = -1;
        a.flags &= uint8_t(~(ACT_GUN_MASK | ACT_FIRE));
    }
    PlayerArmsLogic(a);
    Look(a.look);
    HeadView();
    if (destruct) {
        // This comes before the choice of the move, which looks at the energy: a hero killed here
        // already moves as a soul in this tick.
        PainPlayer(&o, 3, 201, -1);
        if (!Hero_NetworkGame()) {
            WorldSvc.setLoopValue(LOOP_SELF_DESTRUCT, 1);
        }
    }
    g_newState = h.state;
    int moving = 0;
    // Leaving the mission goes before death and water, so the teleport's rise is not disturbed by
    // either.
    if (WorldSvc.loopValue(LOOP_EXIT_STATE) != 0) {
        moving = TeleportRise(a);
    } else if (h.energy <= 0) {
        moving = SoulFlight(a, fire);
    } else if (h.state == HERO_DIVING) {
        moving = Diving(a, index);
    } else {
        moving = Walking(a, index);
    }
    // Stored only now, because the moves compare the new mode with the old one.
    h.state = g_newState;
    h.x = WrapCoord(h.x);
    h.y = WrapCoord(h.y);
    ChangePosition(h.x, h.y, h.z, index);
    o.heading = h.shownHeading;
    o.underWater = h.z + o.top < Water() ? 1 : 0;
    if (!SkyFade()) {
        return 0;
    }
    Bobbing(moving);
    // Last, so that the data passed on holds the final position, mode and bobs of the tick.
    Sync_HeroData();
    return 1;
}
