// The hero's move on synthetic maps: standing and jumping on a plain, hard landings below cliffs,
// sliding on ice, wading and diving into a basin, harmful water, objects in the way, the view,
// the soul's rise and the teleport.
#include "tests/world/hero_fixture.h"

#include "common/angles.h"
#include "common/cp866.h"

#include <algorithm>
#include <vector>

namespace {

// The damage of a landing at fall speed f (per tick), by the rule: nothing below 54624, then
// growing to 18 at 98325.
int CrashDamage(int32_t f) {
    if (f < 54624) {
        return 0;
    }
    // 43701 is the span from 54624 to 98325. The product needs 64 bits, as 43701 x 65536 is
    // already past the 32-bit signed range. Both divisions round down, so keep their order: it
    // decides where each point of damage begins.
    const int64_t over = std::min(f, 98325) - 54624;
    return int(std::min<int64_t>(over * 65536 / 43701 * 17 / 65536 + 1, 18));
}

// Adds nothing to HeroTest. The tests shape the land, place the hero, and read HeroData after
// whole ticks or after a direct call.
class HeroMove : public HeroTest {};

} // namespace

TEST_F(HeroMove, StandingStillKeepsTheEyeAndJumpsStartAtTheBlocksSpeed) {
    FillLand([](int, int) { return uint8_t(40); });
    struct Case {
        int action;
        int32_t firstRise; // the first tick's climb: jump speed (doubled for a super jump)
    };
    for (const Case c : {Case{ACTION_JUMP, 37000}, Case{ACTION_SUPERJUMP, 74000}}) {
        // The land was filled before the loop, so the test relies on the reset leaving it in place
        // while it clears the hero's state and the sounds played.
        WH_WorldReset(GS_CAMPAIGN, 1);
        Birth(100, 100, 0);
        ASSERT_EQ(EyeHeight(), HERO_EYE);
        Tick(10);
        EXPECT_EQ(EyeHeight(), HERO_EYE) << "standing still on the plain";
        EXPECT_EQ(HeroData.jumping, 0);
        const int32_t z0 = HeroData.z;
        Hold(c.action);
        Tick();
        EXPECT_EQ(HeroData.jumping, 1);
        // The first tick climbs by the full jump speed, with no gravity taken off yet. A lower
        // value would mean that gravity now comes before the move.
        EXPECT_EQ(HeroData.z - z0, c.firstRise) << "action " << c.action;
        EXPECT_EQ(Played("PlrJumpBegSelf"), 1);
    }
}

TEST_F(HeroMove, NoJumpWhileRecoveringFromALanding) {
    FillLand([](int, int) { return uint8_t(40); });
    Birth(100, 100, 0);
    Hold(ACTION_JUMP);
    int landed = -1;
    int32_t vz = 0;
    for (int t = 1; t < 200 && landed < 0; t++) {
        // Keeps the speed from before each tick. When the loop ends it is the speed that went into
        // the landing tick, whose own gravity is added in the check below.
        vz = HeroData.vz;
        Tick();
        // The first tick is the one that starts the jump, so it is not taken for a landing.
        if (t > 1 && HeroData.jumping == 0) {
            landed = t;
        }
    }
    ASSERT_GT(landed, 0);
    ASSERT_LT(vz - kGravity10, -25000) << "a hard landing";
    EXPECT_EQ(HeroData.landingTimer, 21) << "22, counted down once in the landing tick";
    // Landed 3.0006 above the ground, the eye glides back up: (3.66 - eye) / 8 a tick, the glide's
    // speed changing by at most 5000 a tick.
    EXPECT_EQ(EyeHeight(), 0x3002A + 5000);
    Tick();
    // From 3.0006 the glide wanted (3.66 - 3.0006) / 8, about 5400, in its first tick and was held
    // to 5000. The second step, about 4780, is within the limit on changes and is taken in full.
    EXPECT_EQ(EyeHeight(), 0x3002A + 5000 + (HERO_EYE - 0x3002A - 5000) / 8);
    // The timer stood at 21 after the landing tick and at 20 after the tick above, so these twenty
    // bring it to 0. Even the tick that reaches 0 must not jump; only the next one may.
    for (int t = 2; t <= 21; t++) {
        Tick();
        EXPECT_EQ(HeroData.jumping, 0) << t << " ticks after the landing";
    }
    Tick();
    EXPECT_EQ(HeroData.jumping, 1) << "the jump held all along starts once the timer has run out";
}

TEST_F(HeroMove, HardLandingsBelowCliffsHurtByTheFallSpeed) {
    for (int cliff : {60, 120, 200, 255}) {
        WH_WorldReset(GS_CAMPAIGN, 1);
        // The edge lies at 512 and the hero starts at 505, so he walks off it. Nobody presses
        // jump: losing the ground is enough to set jumping.
        FillLand([cliff](int x, int) { return uint8_t(x < 512 ? cliff : 0); });
        Birth(505, 300, 0);
        Hold(ACTION_MOVEFORWARD);
        int32_t vzBefore = 0;
        bool fell = false;
        for (int t = 0; t < 400; t++) {
            vzBefore = HeroData.vz;
            const bool wasJumping = HeroData.jumping != 0;
            Tick();
            fell = fell || HeroData.jumping;
            // Stops in the landing tick itself, so that the energy, the sound and the landing
            // timer are read before another tick changes them.
            if (wasJumping && !HeroData.jumping) {
                break;
            }
        }
        ASSERT_TRUE(fell) << "cliff " << cliff;
        ASSERT_EQ(HeroData.jumping, 0) << "cliff " << cliff;
        // The landing tick applies gravity before it judges the impact, so the fall speed is the
        // earlier speed plus one tick's gravity, turned positive.
        const int32_t fall = kGravity10 - vzBefore;
        const int damage = CrashDamage(fall);
        EXPECT_EQ(HeroData.energy, 100 - damage) << "cliff " << cliff << " fall speed " << fall;
        // The hero's object carries its own copy of the energy, which has to follow HeroData.
        EXPECT_EQ(HeroObject().energy, 100 - damage);
        EXPECT_EQ(Played("PlrPainAfterJmp"), damage > 0 ? 1 : 0) << "cliff " << cliff;
        // The recovery timer starts at a far lower speed than damage does, 25000 against 54624, so
        // a landing can delay the next jump without hurting.
        EXPECT_EQ(HeroData.landingTimer, fall > 25000 ? 21 : 0);
        if (cliff == 255) {
            EXPECT_GT(damage, 10) << "a deep fall";
        }
        if (cliff == 60) {
            EXPECT_EQ(damage, 0) << "a short drop";
        }
    }
}

TEST_F(HeroMove, CrashDamageByFallSpeed) {
    FillLand([](int, int) { return uint8_t(10); });
    struct Case {
        int32_t fall;
        int damage;
    };
    // For 76474 the excess is 21850; x 65536 / 43701 gives 32767, x 17 / 65536 gives 8, and plus 1
    // is 9. One below the top still gives 17, as both divisions round down, and anything beyond
    // 98325 stays at 18.
    for (const Case c : {Case{54623, 0}, Case{54624, 1}, Case{76474, 9}, Case{98324, 17}, Case{98325, 18},
                         Case{200000, 18}}) {
        WH_WorldReset(GS_CAMPAIGN, 1);
        Birth(50, 50, 0);
        // Called directly with a positive fall speed, so the limits can be hit exactly, which a
        // real fall could not promise.
        CheckIfPlayerCrashedAfterJump(c.fall);
        EXPECT_EQ(HeroData.energy, 100 - c.damage) << c.fall;
        EXPECT_EQ(Played("PlrPainAfterJmp"), c.damage > 0 ? 1 : 0) << c.fall;
    }
}

TEST_F(HeroMove, IceLetsTheHeroSlideFartherThanGround) {
    FillLand([](int, int) { return uint8_t(30); });
    struct Case {
        int landType;
        int32_t friction;
    };
    std::vector<int32_t> slides;
    for (const Case c : {Case{0, 1800}, Case{1, 410}}) {
        WH_WorldReset(GS_CAMPAIGN, 1);
        Birth(100, 100, 0, c.landType);
        Hold(ACTION_MOVEFORWARD);
        // Long enough to reach the top speed on ice as well as on ground, so both slides start
        // from the same 28000.
        Tick(60);
        ASSERT_EQ(HeroData.vx, 28000) << "walking at the top speed";
        Hold(ACTION_MOVEFORWARD, false);
        const int32_t x0 = HeroData.x;
        int ticks = 0;
        do {
            Tick();
            ticks++;
        } while (HeroData.vx != 0 && ticks < 200);
        // Friction takes its amount off the speed every tick until less than that is left.
        int32_t want = 0;
        int wantTicks = 0;
        // On ground 15 steps of 1800 leave 1000, and the slide covers 204000. On ice 68 steps of
        // 410 leave 120, and it covers 942140. The ratio is about 4.6.
        for (int32_t v = 28000; v > c.friction;) {
            v -= c.friction;
            want += v;
            wantTicks++;
        }
        EXPECT_EQ(HeroData.x - x0, want) << "land type " << c.landType;
        // The extra tick is the one that drops the remainder to zero; it moves the hero no
        // further.
        EXPECT_EQ(ticks, wantTicks + 1) << "land type " << c.landType;
        EXPECT_EQ(HeroData.y, 100 * U);
        slides.push_back(HeroData.x - x0);
    }
    const double ratio = double(slides[1]) / slides[0];
    EXPECT_GT(ratio, 4.0);
    EXPECT_LT(ratio, 5.0);
}

TEST_F(HeroMove, TheKeysDirectionsRelativeToTheHeading) {
    FillLand([](int, int) { return uint8_t(40); });
    struct Case {
        int forward, strafe; // +1 forward / left
        int offset;          // 1/4096 turn
    };
    // The offsets step by 512, an eighth of the 4096 that make a turn. Two keys together still
    // give a single push of 3600, so a diagonal has about 2545 along each axis and is no faster
    // than a straight walk.
    const Case cases[] = {{1, 0, 0},     {1, 1, 512},    {0, 1, 1024},  {-1, 1, 1536},
                          {-1, 0, 2048}, {-1, -1, 2560}, {0, -1, 3072}, {1, -1, 3584}};
    // The second heading proves that the keys work relative to the hero and not along the map's
    // axes.
    for (int angle : {0, 90}) {
        for (const Case& c : cases) {
            WH_WorldReset(GS_CAMPAIGN, 1);
            Birth(100, 100, angle);
            Hold(ACTION_MOVEFORWARD, c.forward > 0);
            Hold(ACTION_MOVEBACKWARD, c.forward < 0);
            Hold(ACTION_STRAFELEFT, c.strafe > 0);
            Hold(ACTION_STRAFERIGHT, c.strafe < 0);
            Tick();
            // From rest one push of 3600 along the direction.
            const int d = c.offset + HeroData.heading;
            EXPECT_EQ(HeroData.vx, int32_t(int64_t(3600) * Cos(d) >> 16)) << angle << " " << c.offset;
            EXPECT_EQ(HeroData.vy, int32_t(int64_t(3600) * Sin(d) >> 16)) << angle << " " << c.offset;
        }
    }
}

TEST_F(HeroMove, ClimbingSlowsTheWalk) {
    // The land rises 2 height codes a unit along x (and falls as steeply the other way).
    FillLand([](int x, int) { return uint8_t(x < 200 ? 2 * x : 398 - x); });
    struct Case {
        int x, angle;
        int32_t vx; // after one tick of walking at the top speed
    };
    // Uphill the steepest climb ahead is 2: factor 37000, so the speed becomes
    // m + (28000 - m) x 0.58746 with m = 28000 x 37000 / 65536.
    const int32_t m = int32_t(int64_t(28000) * 37000 >> 16);
    const int32_t uphill = m + int32_t(int64_t(28000 - m) * 38500 >> 16);
    // Uphill, m is 15808 and the remaining 12192 shrinks to 7162, so one tick leaves 22970. The
    // speed moves towards the slower limit instead of dropping to it at once. Downhill the walk
    // keeps its 28000.
    for (const Case c : {Case{50, 0, uphill}, Case{250, 0, 28000}}) {
        WH_WorldReset(GS_CAMPAIGN, 1);
        Birth(c.x, 100, c.angle);
        HeroData.vx = 28000;
        Hold(ACTION_MOVEFORWARD);
        Tick();
        EXPECT_EQ(HeroData.vx, c.vx) << "at " << c.x;
    }
}

TEST_F(HeroMove, WalkingOffAShoreIntoDeepWaterWadesThenDivesAtHalfTheFallSpeed) {
    // A plateau 48 units high beside a basin whose floor lies 14.4 units under the water.
    FillLand([](int x, int) { return uint8_t(x < 512 ? 200 : 0); });
    WaterLevel = CodeHeight(60);
    Birth(505, 300, 0);
    Hold(ACTION_MOVEFORWARD);
    std::vector<int> states = {HeroData.state};
    int32_t vzBefore = 0;
    int32_t vzEntering = 0;
    for (int t = 0; t < 400 && HeroData.state != HERO_DIVING; t++) {
        vzBefore = HeroData.vz;
        const int before = HeroData.state;
        Tick();
        // Only changes are noted, so the list gives the order of states and would show a skipped
        // wading stage or a flicker back to land.
        if (HeroData.state != before) {
            states.push_back(HeroData.state);
        }
        if (HeroData.state == HERO_DIVING) {
            // Wading applies two thirds of the normal gravity, so the speed that meets the dive is
            // the earlier one less that share.
            vzEntering = vzBefore - 2 * kGravity10 / 3; // the wading tick's gravity
        }
    }
    ASSERT_EQ(states, (std::vector<int>{HERO_ON_LAND, HERO_WADING, HERO_DIVING}));
    EXPECT_EQ(Played("PlrSplashDown"), 1) << "once, when the land is left";
    // Guards the test's own premise: with a slower fall, the missing damage below would prove
    // nothing about the halving.
    ASSERT_GE(-vzEntering, 54624) << "on land this fall would hurt";
    EXPECT_EQ(HeroData.jumping, 0);
    // The dive keeps half of the fall speed, and at most 65536 downwards.
    EXPECT_EQ(HeroData.vz, std::max(vzEntering / 2, -65536));
    EXPECT_EQ(HeroData.sinkSpeed, 0);
    EXPECT_EQ(HeroData.energy, 100 - CrashDamage(-(vzEntering / 2)));
    EXPECT_EQ(HeroData.energy, 100) << "half the speed does no harm";
    // Without input the diver sinks to the floor and rests above it.
    Hold(ACTION_MOVEFORWARD, false);
    Tick(400);
    EXPECT_EQ(HeroData.state, HERO_DIVING);
    // The diver's eye comes to rest no lower than about 2.0004 above the floor, so he never sinks
    // into it.
    EXPECT_GE(EyeHeight(), 0x2001C);
    EXPECT_LT(EyeHeight(), HERO_EYE + 60000);
}

TEST_F(HeroMove, ADiverSinksEverFasterWithoutInput) {
    FillLand([](int, int) { return uint8_t(0); });
    WaterLevel = 40 * U;
    Birth(100, 100, 0);
    // The state and height are set by hand to start the dive at rest, with no fall speed left to
    // blur the sinking.
    HeroData.state = HERO_DIVING;
    HeroData.z = 30 * U;
    std::vector<int32_t> drops;
    for (int t = 0; t < 32; t++) {
        const int32_t z = HeroData.z;
        Tick();
        drops.push_back(z - HeroData.z);
    }
    for (int t = 0; t < 32; t++) {
        // The sinking speed gains 1200 a tick and reaches its limit of 36000 in tick 30; the last
        // two ticks show it held there.
        EXPECT_EQ(drops[size_t(t)], std::min(1200 * (t + 1), 36000)) << "tick " << t + 1;
    }
    // With input the sinking fades by the same step.
    Hold(ACTION_LOOKUP);
    Hold(ACTION_JUMP);
    Tick();
    EXPECT_EQ(HeroData.sinkSpeed, 36000 - 1200);
    EXPECT_EQ(HeroData.state, HERO_DIVING);
}

TEST_F(HeroMove, HarmfulWaterHurtsEvery32Ticks) {
    FillLand([](int, int) { return uint8_t(40); });
    WaterLevel = CodeHeight(45); // 1.2 units deep: wading
    MissionWaterPain = 5;
    MissionWaterPainKind = 1;
    Birth(100, 100, 0);
    Tick();
    EXPECT_EQ(HeroData.state, HERO_WADING);
    // With the tick above this makes 31, one short of the first harm, which pins the period from
    // both sides.
    Tick(30);
    EXPECT_EQ(HeroData.energy, 100) << "tick 31";
    Tick();
    EXPECT_EQ(HeroData.energy, 95) << "tick 32";
    Tick(32);
    EXPECT_EQ(HeroData.energy, 90) << "tick 64";
    EXPECT_EQ(Played("PlrAcid"), 1) << "the second comes within the 43 ticks after the first";
}

TEST_F(HeroMove, WallsPushTheHeroBackAndLowBoxesCarryHim) {
    WH_ObjTypeOverride still(OT_TANKA); // the wall and the box are tanks that stand still
    still.entry.Move = [] {};
    FillLand([](int, int) { return uint8_t(40); });
    const int32_t ground = CodeHeight(40);
    Birth(100, 100, 0);
    const int wall = WH_PutObject(OT_TANKA, 104 * U, 100 * U, ground, U, 20 * U, -20 * U);
    Hold(ACTION_MOVEFORWARD);
    Tick(100);
    // The centres stay apart by the hero's radius plus the wall's. He neither enters the wall nor
    // drifts sideways along it.
    EXPECT_EQ(HeroData.x, ObjectsArray[wall].x - (HERO_RADIUS + U)) << "held at the wall's side";
    EXPECT_EQ(HeroData.y, 100 * U);
    EXPECT_EQ(HeroData.onObject, 0);

    WH_WorldReset(GS_CAMPAIGN, 1);
    Birth(100, 100, 0);
    // A box whose top lies half a unit above the ground: the feet reach over it.
    const int box = WH_PutObject(OT_TANKA, 104 * U, 100 * U, ground, 3 * U, U / 2, 0);
    Tick(100);
    // HERO_BOTTOM is where the feet lie relative to z, so this is the z at which they rest on the
    // box's top. The glide comes from below and may end up to 3 short of it.
    const int32_t stand = ObjectsArray[box].z + ObjectsArray[box].top - HERO_BOTTOM;
    EXPECT_EQ(HeroData.onObject, 1);
    EXPECT_LE(HeroData.z, stand);
    EXPECT_GE(HeroData.z, stand - 3) << "glides onto the box's top";
}

TEST_F(HeroMove, CentreViewReturnsInStepsOf18) {
    FillLand([](int, int) { return uint8_t(40); });
    Birth(100, 100, 0);
    HeroData.pitch = 100;
    Press(ACTION_CENTERVIEW);
    std::vector<int32_t> pitches;
    for (int t = 0; t < 7; t++) {
        Tick();
        pitches.push_back(HeroData.pitch);
    }
    // Five full steps take 100 down to 10. The rest is less than a step and goes straight to 0
    // instead of swinging past to -8.
    EXPECT_EQ(pitches, (std::vector<int32_t>{82, 64, 46, 28, 10, 0, 0}));
    EXPECT_EQ(HeroData.centreView, 0);
    // Already level within a step: the request only levels the view.
    HeroData.pitch = -10;
    Press(ACTION_CENTERVIEW);
    Tick();
    EXPECT_EQ(HeroData.pitch, 0);
    Hold(ACTION_LOOKUP);
    // At 18 a tick, 40 ticks would give 720, well past the limit.
    Tick(40);
    EXPECT_EQ(HeroData.pitch, 512) << "looking up stops at 512";
}

// A head tracker steers the view while it is on, outside a demo: the heading turned by the head's
// yaw (modulo a turn), the head's pitch (above half a turn the other way down), at most 512 either
// way. The hero faces 4000 with pitch 100 and no key held before the tick.
TEST_F(HeroMove, AHeadTrackerTurnsTheViewAndGivesItsPitch) {
    FillLand([](int, int) { return uint8_t(40); });
    struct Case {
        const char* what;
        int gameState;
        bool on;
        int32_t yaw, pitch; // the tracker's reading
        int32_t view, viewPitch;
    };
    // Angles wrap at 4096: 4000 + 200 gives 104, and a pitch of 3900 reads as 3900 - 4096 = -196.
    // The limit applies after that change of sign, so 2049 becomes -2047 and then -512.
    const Case cases[] = {
        {"turned and bent", GS_CAMPAIGN, true, 90, 300, 4090, 300},
        {"the turn wraps", GS_CAMPAIGN, true, 200, 0, 104, 0},
        {"a full turn less one", GS_CAMPAIGN, true, 4095, 0, 3999, 0},
        {"pitch 512 is the top", GS_CAMPAIGN, true, 0, 512, 4000, 512},
        {"above 512 held there", GS_CAMPAIGN, true, 0, 513, 4000, 512},
        {"half a turn is still up", GS_CAMPAIGN, true, 0, 2048, 4000, 512},
        {"past half a turn is down", GS_CAMPAIGN, true, 0, 2049, 4000, -512},
        {"down by 196", GS_CAMPAIGN, true, 0, 3900, 4000, -196},
        {"down by 512", GS_CAMPAIGN, true, 0, 3584, 4000, -512},
        {"down by 513 held at 512", GS_CAMPAIGN, true, 0, 3583, 4000, -512},
        {"no tracker", GS_CAMPAIGN, false, 200, 300, 4000, 100},
        {"a demo replays no head", GS_DEMO, true, 200, 300, 4000, 100},
    };
    const std::vector<uint8_t> idle(2 * ACTION_RECORD, 0);
    for (const Case& c : cases) {
        WH_WorldReset(c.gameState, 1);
        // Only the demo case uses these records. They are all zero, so neither keys nor replay
        // turn the hero, and the actions stay empty once they run out.
        Demo_Play(idle);
        Birth(100, 100, 0);
        Tick(5);
        // Both headings start equal, so a difference after the tick can only come from the head.
        HeroData.heading = HeroData.shownHeading = 4000;
        HeroData.pitch = 100;
        HeroData.centreView = 0;
        WH_SetHead(c.on, c.yaw, c.pitch);
        Tick();
        // The camera takes the shown heading and pitch here, so it has to be recomputed after the
        // tick before it is compared.
        RecomputeCamPos();
        EXPECT_EQ(HeroData.heading, 4000) << c.what << ": the body keeps its heading";
        EXPECT_EQ(HeroData.shownHeading, c.view) << c.what;
        EXPECT_EQ(HeroObject().heading, c.view) << c.what;
        EXPECT_EQ(HeroData.pitch, c.viewPitch) << c.what;
        EXPECT_EQ(WH_CamSet().heading, c.view) << c.what << ": the camera's heading";
        EXPECT_EQ(WH_CamSet().pitch, c.viewPitch) << c.what << ": the camera's pitch";
    }
}

// The turn keys turn the body; the head's yaw stays on top of the heading they give.
TEST_F(HeroMove, TheTurnKeysTurnTheBodyUnderATurnedHead) {
    FillLand([](int, int) { return uint8_t(40); });
    Birth(100, 100, 0);
    Tick(5);
    const int32_t before = HeroData.heading;
    WH_SetHead(true, 1000, 0);
    Hold(ACTION_TURNLEFT);
    Tick(3);
    EXPECT_NE(HeroData.heading, before) << "the keys turned the body";
    // The yaw is added afresh to the body's heading and wrapped into one turn. If it were fed back
    // into the heading, the hero would spin as long as the head stayed turned.
    EXPECT_EQ(HeroData.shownHeading, (HeroData.heading + 1000) & ANGLE_MASK);
}

// The view's centring request (the key, not a mouse look) centres the head tracker on the head's
// present position; every tick of the game reads the tracker, a demo's none.
TEST_F(HeroMove, TheCentringRequestCentresTheHeadTracker) {
    FillLand([](int, int) { return uint8_t(40); });
    Birth(100, 100, 0);
    WH_SetHead(true, 0, 0);
    Tick(2);
    Press(ACTION_CENTERVIEW);
    Tick();
    WH_SetMouse(0, 5);
    Press(ACTION_CENTERVIEW);
    Tick();
    Tick();
    // One entry for each tick that read the tracker. The fourth is 0 because the mouse look won;
    // the mark stayed, so the fifth tick, with the mouse at rest, does the centring.
    EXPECT_EQ(WH_HeadRecentres(), (std::vector<int>{0, 0, 1, 0, 1})) << "the mouse look took the tick";

    WH_WorldReset(GS_DEMO, 1);
    Demo_Play(std::vector<uint8_t>(4 * ACTION_RECORD, 0));
    Birth(100, 100, 0);
    WH_SetHead(true, 100, 100);
    Tick(3);
    // The demo must not read the tracker at all, as a live head would alter the replay; HeroHead
    // stays at zero although the tracker reports 100.
    EXPECT_TRUE(WH_HeadRecentres().empty());
    EXPECT_EQ(HeroHead.yaw, 0);
    EXPECT_EQ(HeroHead.pitch, 0);
}

TEST_F(HeroMove, EnergyAbove100FallsOnceEvery36Ticks) {
    FillLand([](int, int) { return uint8_t(40); });
    Birth(100, 100, 0);
    HeroData.energy = 150;
    // That is 1799 ticks with 49 falls, so 150 has become 101; the next tick completes the 50th
    // period.
    Tick(36 * 49 + 35);
    EXPECT_EQ(HeroData.energy, 101);
    Tick();
    EXPECT_EQ(HeroData.energy, 100);
    Tick(36 * 3);
    EXPECT_EQ(HeroData.energy, 100);
    EXPECT_EQ(HeroObject().energy, 100);
}

TEST_F(HeroMove, AJumpAboveTheSkyIsHeldAtTheCeiling) {
    FillLand([](int, int) { return uint8_t(40); });
    Birth(100, 100, 0);
    HeroData.z = 9717860 - 1000;
    HeroData.jumping = 1;
    // Gravity is added beforehand so that 40000 is left after the tick takes its share. The climb
    // would then pass the ceiling, 1000 above, and the hero is held there with half the speed.
    HeroData.vz = 40000 + kGravity10;
    Tick();
    EXPECT_EQ(HeroData.z, 9717860);
    EXPECT_EQ(HeroData.vz, 20000);
    EXPECT_EQ(HeroData.skyFade, 20);
    EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 0);
}

TEST_F(HeroMove, TheSoulRisesOnFireAndEndsTheMission) {
    FillLand([](int, int) { return uint8_t(40); });
    struct Case {
        bool fireHeld;
        int restart; // the mission has failed: the soul rises by itself
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        WH_WorldReset(GS_CAMPAIGN, 1);
        Birth(100, 100, 0);
        WH_Loop(LOOP_RESTART) = c.restart;
        Hold(ACTION_FIRE, c.fireHeld);
        WH_Press(KEY_SELF_DESTRUCT);
        // The death and the soul's first tick happen in this one call, so the timer already shows
        // one count less than its start.
        Tick();
        ASSERT_EQ(HeroData.energy, 0);
        EXPECT_EQ(WH_Loop(LOOP_SELF_DESTRUCT), 1);
        EXPECT_EQ(WH_Messages(), std::vector<std::string>{CP866("САМОУНИЧТОЖЕНИЕ")});
        ASSERT_EQ(Played("PlrDeath"), 1);
        EXPECT_TRUE(WH_SoundsPlayed().back().mono) << "the own death is heard without a place";
        EXPECT_EQ(HeroObject().flags, OF_DELETED | OF_NOCLIP);
        EXPECT_EQ(HeroObject().phase, 0);
        EXPECT_EQ(HeroData.afterLifeTimer, 93) << "94, and the soul's first tick";
        Tick(92);
        EXPECT_EQ(HeroData.afterLifeTimer, 1);
        Tick();
        // With fire given, the timer passes to -1 when the wait ends; without it, it would stay at
        // 0 and the soul would go on waiting.
        EXPECT_EQ(HeroData.afterLifeTimer, -1) << "rising";
        int ticks = 0;
        int32_t lastZ = HeroData.z;
        while (WH_Loop(LOOP_LEAVE_MISSION) == 0 && ticks < 1000) {
            Tick();
            ticks++;
            // The soul may pause but must never sink on its way up.
            EXPECT_GE(HeroData.z, lastZ);
            lastZ = HeroData.z;
        }
        EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 1);
        EXPECT_GE(HeroData.z, 9717860) << "the top of the sky fade";
        EXPECT_EQ(HeroData.skyFade, 20);
        // In a campaign the top of the sky ends the mission; asking for rebirth belongs to the
        // network game.
        EXPECT_EQ(LocalBirthRequest, 0);
    }
}

TEST_F(HeroMove, AWaitingSoulHoversWithoutFire) {
    FillLand([](int, int) { return uint8_t(40); });
    Birth(100, 100, 0);
    WH_Press(KEY_SELF_DESTRUCT);
    Tick(400);
    EXPECT_EQ(HeroData.afterLifeTimer, 0);
    // The soul starts upward at 2.7629 a tick, slowed by 0.94604 every tick from the first.
    int32_t rise = 0;
    // The slowing comes before the step is added, so the first rise is already less than 181072.
    // The sum closes in on about 17.5 times that start speed, some 48.4, which is why the hovering
    // soul stays below the sky fade. The rounding must match the game's, as the total is compared
    // exactly.
    for (int32_t v = 181072, t = 0; t < 400; t++) {
        v = int32_t((int64_t(v) * 62000) >> 16);
        rise += v;
    }
    EXPECT_EQ(EyeHeight(), HERO_EYE + rise);
    EXPECT_GT(rise, 40 * U);
    EXPECT_LT(HeroData.z, 7288395) << "below the sky fade";
    EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 0);
}

TEST_F(HeroMove, ANetworkSoulAsksForRebirthAtTheTop) {
    FillLand([](int, int) { return uint8_t(40); });
    WH_WorldReset(GS_NETGAME, 1);
    WH_SetClientNum(3);
    // The network hero is set up by hand: the world and maps first, then a birth point and the
    // player's phases, then the player records, and last the birth, which draws on them.
    InitEnvironment(0, 0);
    ClearAllObjects();
    FillMaps();
    AddPoint(100, 100, 90);
    PlayerInitPhases(OT_PLAYER);
    PlayerInitPhases2(OT_PLAYER);
    NET_InitPlayers();
    ASSERT_EQ(LocalPlayerBirth(), 0);
    // The hero takes the client's number as his index, so his network record is NetPlayers[3].
    ASSERT_EQ(HeroData.playerIndex, 3);
    Hold(ACTION_FIRE);
    WH_Press(KEY_SELF_DESTRUCT);
    Tick();
    ASSERT_EQ(HeroData.energy, 0);
    EXPECT_EQ(WH_Loop(LOOP_SELF_DESTRUCT), 0) << "no mark in a network game";
    EXPECT_EQ(NetPlayers[3].state, NETPLR_DEAD);
    for (int t = 0; t < 1500 && LocalBirthRequest == 0; t++) {
        Tick();
    }
    // At the same height where a campaign soul leaves the mission, this one asks to be born again
    // and the game goes on.
    EXPECT_EQ(LocalBirthRequest, 1);
    EXPECT_GE(HeroData.z, 9717860);
    EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 0);
    EXPECT_EQ(NetPlayers[3].z, HeroData.z) << "the network record follows the hero";
}

namespace {
// Cleared before every tick by the test below, so it counts the tank's moves within a single tick.
int g_tankMoves;
void CountTankMove() {
    g_tankMoves++;
}
} // namespace

TEST_F(HeroMove, TheTeleportRisesCompletesAndLetsTheNextObjectMove) {
    FillLand([](int, int) { return uint8_t(40); });
    for (bool immortalityUsed : {false, true}) {
        WH_WorldReset(GS_CAMPAIGN, 1);
        Birth(100, 100, 0);
        WH_ObjTypeOverride tank(OT_TANKA);
        tank.entry.Move = CountTankMove;
        // Put in after the hero, so the tank is the object whose turn follows his when he is
        // removed during the tick.
        WH_PutObject(OT_TANKA, 200 * U, 200 * U, CodeHeight(40), U, U, -U);
        if (immortalityUsed) {
            Hero_MarkImmortalityUsed();
        }
        SinglePlayerInitiateTeleporting();
        EXPECT_EQ(WH_Loop(LOOP_EXIT_STATE), 1);
        std::vector<int32_t> rises;
        int32_t z = HeroData.z;
        int ticks = 0;
        while (WH_Loop(LOOP_EXIT_STATE) == 1 && ticks < 500) {
            g_tankMoves = 0;
            Tick();
            ticks++;
            rises.push_back(HeroData.z - z);
            z = HeroData.z;
            // Holds in the completing tick too, when the hero's object leaves the list in the
            // middle of the pass. The tank must be neither skipped nor moved twice.
            EXPECT_EQ(g_tankMoves, 1) << "tick " << ticks;
        }
        ASSERT_EQ(WH_Loop(LOOP_EXIT_STATE), 2);
        // 1.0 plus twice the soul's ascent every tick, up to 9.0.
        ASSERT_GE(rises.size(), 3u);
        // The soul's ascent grows by 9000 a tick and counts double here, so each tick adds 18000
        // more on top of the steady 65536.
        EXPECT_EQ(rises[0], 65536 + 18000);
        EXPECT_EQ(rises[1], 65536 + 36000);
        EXPECT_EQ(rises[2], 65536 + 54000);
        EXPECT_EQ(ObjCount, 1) << "the hero object is gone";
        EXPECT_EQ(ObjectsArray[ObjList[0]].type, 18);
        EXPECT_EQ(HeroData.afterLifeTimer, 3600);
        EXPECT_EQ(HeroData.energy, 0);
        // The end of the teleport is stamped with the current simulation tick.
        EXPECT_EQ(WH_Loop(LOOP_EXIT_TICK), WH_Loop(LOOP_SIM_TICK));
        EXPECT_EQ(WH_ClearAllWasCount(), 1);
        // A mission finished after immortality was used is not counted as passed, even though the
        // teleport completes in the same way.
        EXPECT_EQ(WH_MissionsPassed(), immortalityUsed ? 0 : 1);
        EXPECT_EQ(DetArmies[0].objects, 0) << "the hero left the army's detection";
    }
}
