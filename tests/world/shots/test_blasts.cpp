// Explosions and effects, craters and blasts, debris: how long effects live and how their flashes
// fade, what a crater does to the land, how a blast's damage falls off, how pieces fly and bounce.
#include "tests/world/shots/shot_range.h"

#include "base/gamestate.h"
#include "common/angles.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"
#include "world/shots/crater.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/shots/grenade.h"
#include "world/shots/projectile.h"
#include "world/shots/shots.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

using Effects = ShotRange;
using Craters = ShotRange;
using Blasts = ShotRange;
using Debris = ShotRange;

// Runs the world tick by tick and returns the number of the tick after which no soul of the type
// is left, or -1 if one still lives after 200. It counts from its own call, so a caller that has
// already run ticks adds them, and it counts every soul of the type, so the registry must hold no
// others.
int TicksToLive(int type) {
    for (int t = 1; t <= 200; t++) {
        WH_RunTicks(1);
        if (ShotRange::Count(type) == 0) {
            return t;
        }
    }
    return -1;
}

// Turns a 16.16 flash level into a soul's light byte. The shift by 17 drops the fraction and
// halves the level: 200 << 16 gives 100, so 228, and a level of 255 gives 127, so 255, the most a
// byte holds.
uint8_t Flash(int32_t level) {
    return uint8_t(128 + (level >> 17));
}

// Takes each effect through one life: the record right after creation, the flash after one and two
// ticks, then the tick it disappears.
TEST_F(Effects, EachLivesItsPhasesFadesItsFlashAndPlaysItsSound) {
    // The size is placed in the range 50 to 500 cm, so 100 cm is 50/450 of the way and adds about
    // 20.5 to the base of 70. The division comes before the multiplication by 185, and its
    // truncation is part of the expected value.
    const int32_t explodeLevel = (70 << 16) + 50 * 65536 / 450 * 185; // 100 cm
    struct Case {
        const char* what;
        int type;
        std::function<int()> make;
        int firstPhase;
        int ticks;
        int32_t level, decay; // 0, 0: no flash
        const char* sound;
        int32_t scale;
    };
    // Variants of one type share a picture list and differ by their first phase: a bullet on an
    // object starts at phase 10 and a burst in the air at 13, so each runs only its own part of
    // the list. The explosion's decay spreads the fall to level 22 over 18 steps, one less than
    // its 19 ticks.
    const Case cases[] = {
        {"explode 100 cm", ST_EXPLODE, [] { return CreateExplode(100, U, U, U); }, 0, 19, explodeLevel,
         (explodeLevel - (22 << 16)) / 18, "", DefaultScale(200)},
        {"napalm burst 0", ST_FXNAPALM, [] { return CreateFxNapalm(0, U, U, U); }, 0, 20, 200 << 16, 496693,
         "NapalmExplode", FixMul(DefaultScale(460), 65536)},
        {"napalm burst 1", ST_FXNAPALM, [] { return CreateFxNapalm(1, U, U, U); }, 0, 20, 120 << 16, 275941,
         "NapalmExplode", FixMul(DefaultScale(460), 48000)},
        {"napalm burst 2", ST_FXNAPALM, [] { return CreateFxNapalm(2, U, U, U); }, 0, 20, 80 << 16, 206955,
         "", FixMul(DefaultScale(460), 28000)},
        {"flame", ST_FXFLAME, [] { return CreateFxFlame(U, U, U); }, 0, 20, 140 << 16, 303535,
         "NapalmExplode", DefaultScale(380)},
        {"plasma", ST_FXPLASMA, [] { return CreateFxPlasma(U, U, U); }, 0, 22, 120 << 16, 312076, "",
         DefaultScale(280)},
        {"spark", ST_FXSPARK, [] { return CreateFxSpark(U, U, U); }, 0, 10, 128 << 16, 611669, "",
         DefaultScale(180)},
        {"bullet on the ground", ST_FXBULLET, [] { return CreateFxBullet(0, U, U, U); }, 0, 30, 0, 0, "",
         DefaultScale(230)},
        {"bullet on an object", ST_FXBULLET, [] { return CreateFxBullet(1, U, U, U); }, 10, 18, 0, 0, "",
         DefaultScale(180)},
        {"burst on the ground", ST_FXSHELL, [] { return CreateFxShell(0, U, U, U); }, 0, 39, 128 << 16,
         165564, "ExplodeGround", DefaultScale(1040)},
        {"burst in the air", ST_FXSHELL, [] { return CreateFxShell(1, U, U, U); }, 13, 16, 160 << 16, 454382,
         "ExplodeHit", DefaultScale(480)},
    };
    for (const Case& c : cases) {
        // Emptying the registry puts the new record at index 0, which the checks below read
        // directly.
        SoulCount = 0;
        // The list of played sounds keeps growing across the cases, so a sound is recognised by
        // the growth since this point.
        const size_t sounds = WH_SoundsPlayed().size();
        ASSERT_EQ(c.make(), 1) << c.what;
        const SoulObject s = SoulArray[0];
        EXPECT_EQ(s.type, c.type) << c.what;
        EXPECT_EQ(s.flags, SF_NOCOLLIDE) << c.what;
        EXPECT_EQ(s.phase, c.firstPhase) << c.what;
        EXPECT_EQ(s.scale, c.scale) << c.what;
        // A light of 0 means no flash at all, while a flash starts from 128.
        EXPECT_EQ(s.light, c.level ? Flash(c.level) : 0) << c.what;
        if (*c.sound) {
            ASSERT_EQ(WH_SoundsPlayed().size(), sounds + 1) << c.what;
            EXPECT_EQ(WH_SoundsPlayed().back().name, c.sound) << c.what;
            EXPECT_EQ(WH_SoundsPlayed().back().x, U) << c.what;
        } else {
            EXPECT_EQ(WH_SoundsPlayed().size(), sounds) << c.what;
        }
        WH_RunTicks(1);
        // The level falls by one decay per tick before it is halved. The spark goes from 128 to
        // about 118.7, so its light goes from 192 to 187.
        EXPECT_EQ(SoulArray[0].light, c.level ? Flash(c.level - c.decay) : 0) << c.what;
        WH_RunTicks(1);
        EXPECT_EQ(SoulArray[0].light, c.level ? Flash(c.level - 2 * c.decay) : 0) << c.what;
        // The two ticks run for the flash checks belong to the effect's life too, hence the 2.
        EXPECT_EQ(TicksToLive(c.type) + 2, c.ticks) << c.what;
    }
}

// The light stops changing outside 50 to 500 cm, so 20 cm shines like 50 (level 70, flash 35) and
// 900 like 500 (level 255, flash 127). The sprite has no such limits and is always twice the given
// size.
TEST_F(Effects, ExplosionLightIsClampedToItsSizeRangeButNotItsSprite) {
    struct Case {
        int32_t size;
        uint8_t light; // 128 + flash
        int32_t scale;
    };
    for (const Case& c :
         {Case{20, 128 + 35, DefaultScale(40)}, Case{50, 128 + 35, DefaultScale(100)},
          Case{500, 128 + 127, DefaultScale(1000)}, Case{900, 128 + 127, DefaultScale(1800)}}) {
        SoulCount = 0;
        ASSERT_EQ(CreateExplode(c.size, U, U, U), 1);
        EXPECT_EQ(SoulArray[0].light, c.light) << c.size << " cm";
        EXPECT_EQ(SoulArray[0].scale, c.scale) << c.size << " cm";
    }
}

TEST_F(Effects, SmokePuffsLiveTheirVariantsTicksLessTheDelay) {
    // Total life in ticks by variant, which the creator picks with its first random draw.
    const int totals[4] = {30, 25, 30, 22};
    for (int delay = 0; delay <= 1; delay++) {
        // The generator is not reseeded between rounds, so the eight puffs can fall on different
        // variants.
        for (int k = 0; k < 8; k++) {
            SoulCount = 0;
            // The mirror of the generator must be taken before the puff is made, since it starts
            // from the current seed and has to repeat the creator's own draws.
            Draws d;
            ASSERT_EQ(CreateFxPuff(50, delay, U, U, U, 0, 0, 0), 1);
            const int variant = d.Next() % 4;
            // The level falls from 112 to 28 over one step less than the variant's full life. For
            // 22 ticks that is 84 / 21, or 4 a tick.
            const int32_t decay = 84 * 65536 / (totals[variant] - 1);
            EXPECT_EQ(SoulArray[0].light, 128 + 56);
            WH_RunTicks(1);
            EXPECT_EQ(SoulArray[0].light, Flash((112 << 16) - decay)) << "variant " << variant;
            // One tick has already run. A delay of 1 shortens the life by a tick but leaves the
            // starting light and the decay as they were.
            EXPECT_EQ(TicksToLive(ST_FXPUFF) + 1, totals[variant] - delay) << "variant " << variant;
        }
    }
}

TEST_F(Effects, TranslucentTypesMarkEveryPhaseAtLoad) {
    std::set<int> want;
    // Phases are numbered across all types, so a type's own phase p is stored as its phaseBase
    // plus p.
    auto mark = [&](int type, int n) {
        for (int p = 0; p < n; p++) {
            want.insert(SoulObjTypes[type].phaseBase + p);
        }
    };
    mark(ST_EXPLODE, 19);
    mark(ST_FXNAPALM, 10);
    mark(ST_FXFLAME, 10);
    mark(ST_FLAME, 8);
    mark(ST_NAPALM, 8);
    const std::vector<int>& got = WH_TranslucentPhases();
    EXPECT_EQ(std::set<int>(got.begin(), got.end()), want);
    // Turning the list into a set hides repeats, so the length is compared as well.
    EXPECT_EQ(got.size(), want.size()) << "each once";
    // Both napalm effects ask for the same pictures, each under phase numbers of its own.
    EXPECT_NE(SoulObjTypes[ST_FXNAPALM].phaseBase, SoulObjTypes[ST_FXFLAME].phaseBase);
    EXPECT_EQ(WH_PicRegistered()[size_t(SoulObjTypes[ST_FXFLAME].phaseBase)], "FxNap000");
    // Phase 13 is where the burst in the air begins, so its first picture must be registered at
    // that offset.
    EXPECT_EQ(WH_PicRegistered()[size_t(SoulObjTypes[ST_FXSHELL].phaseBase + 13)], "FxShB000");
    EXPECT_EQ(WH_PicRegistered()[size_t(SoulObjTypes[ST_FXSPARK].phaseBase)], "Spark004");
}

TEST_F(Effects, AFullRegistryDropsEffectsSilently) {
    // AddWeapon returns a negative number once no record is free, so this loop takes every slot
    // that is left.
    while (AddWeapon() >= 0) {
    }
    const int count = SoulCount;
    EXPECT_EQ(CreateFxShell(0, U, U, U), 0);
    EXPECT_EQ(CreateFxFlame(U, U, U), 0);
    EXPECT_EQ(SoulCount, count);
    // Both effects play a sound when they are made, so an empty list shows that a refused one
    // stops before its sound.
    EXPECT_TRUE(WH_SoundsPlayed().empty());
}

// A type the mission did not load has no sprite size: its creators make nothing rather than a record
// the draw list would refuse.
TEST_F(Effects, TypesTheMissionDidNotLoadAreNotMade) {
    // Only the plasma is marked here. Whatever else can be made below was marked by a type that
    // needs it.
    LoadTypes(GS_CAMPAIGN, [](int) { MarkUsedSoulObjType(ST_PLASMA); });
    const int32_t at[3] = {U, U, U};
    EXPECT_EQ(Create_Plasma_(255, at, 0, 0), 1);
    EXPECT_EQ(CreateFxPlasma(U, U, U), 1) << "marked by the plasma";
    EXPECT_EQ(CreateFxShell(1, U, U, U), 0);
    EXPECT_EQ(CreateFxPuff(42, 0, U, U, U, 0, 0, 0), 0);
    EXPECT_EQ(Create_Rocket_(255, at, 0, 0), 0);
    EXPECT_EQ(Create_Grenade_(255, at, 0, 0), 0);
    // Only the plasma and its effect were made; each refused call returned 0 and left no record.
    EXPECT_EQ(SoulCount, 2);
    // The player's type (on every mission) marks its death's fireball and debris.
    EXPECT_EQ(CreateExplode(100, U, U, U), 1);
    CreateManyPieces(3, 3, 1, 50, 255, 255, U, U, U);
    // The two records from before, one fireball and three pieces.
    EXPECT_EQ(SoulCount, 6);
}

// Each case sets the land, the game state and BlackLand anew, so nothing carries over from the
// case before. The flags are 1 dig, 2 recolour, 4 soot and 8 debris.
TEST_F(Craters, FlagsAreReducedByTheLandTheMissionAndTheNetworkGame) {
    struct Case {
        const char* what;
        int flags;
        bool procedural, solid;
        int state, blackLand;
        int want;
    };
    // The order of the reductions shows in two cases with flags 15 and procedural colours. On
    // solid ground recolouring first replaces the soot and is then lost with the digging, which
    // leaves 0. In a network game with BlackLand the digging and recolouring go first, so the soot
    // is not replaced and 12 is left.
    const Case cases[] = {
        {"all, plain colours", 15, false, false, GS_CAMPAIGN, 0, 13},
        {"all, procedural colours: recolour instead of soot", 15, true, false, GS_CAMPAIGN, 0, 11},
        {"rocket on solid ground: soot only", 13, false, true, GS_CAMPAIGN, 0, 4},
        {"rocket on solid ground, procedural colours", 13, true, true, GS_CAMPAIGN, 0, 4},
        {"all on solid ground, procedural colours: nothing", 15, true, true, GS_CAMPAIGN, 0, 0},
        {"network game: no digging, no soot", 13, false, false, GS_NETGAME, 0, 8},
        {"network game with BlackLand", 13, false, false, GS_NETGAME, 1, 12},
        {"network game, recolour needs digging", 15, true, false, GS_NETGAME, 1, 12},
        {"napalm: dig and soot", 5, false, false, GS_CAMPAIGN, 0, 5},
        {"recolour without digging", 2, true, false, GS_CAMPAIGN, 0, 0},
        {"connecting is not a running game", 13, false, false, GS_NETCONNECT, 0, 13},
    };
    for (const Case& c : cases) {
        LandProcedural = c.procedural;
        // The map holds one bit per cell, so 0xFF makes eight cells solid at once.
        LandSolid.fill(c.solid ? 0xFF : 0);
        WH_SetGameState(c.state);
        WH_SetBlackLand(c.blackLand);
        // The reduced flags are checked on their own first, then through the creator, which must
        // use the same rule to decide whether a record is worth making.
        EXPECT_EQ(CraterFlagsReduced(c.flags, 30 * U, 40 * U), c.want) << c.what;
        SoulCount = 0;
        CreateAction_Crater(9, 1, c.flags, 30 * U, 40 * U);
        EXPECT_EQ(SoulCount, c.want ? 1 : 0) << c.what << ": nothing is made when nothing is left";
    }
}

TEST_F(Craters, StampsAreDeepestInTheMiddle) {
    // The sides are odd, so n / 2 is a true middle cell with equally many cells on both sides.
    const int sides[3] = {9, 15, 25};
    for (int size = 0; size < 3; size++) {
        const int n = CraterStampSide(size);
        ASSERT_EQ(n, sides[size]);
        int soot, dig, sootEdge, digEdge, sootCorner, digCorner;
        CraterStampCell(size, n / 2, n / 2, soot, dig);
        CraterStampCell(size, 0, n / 2, sootEdge, digEdge);
        CraterStampCell(size, 0, 0, sootCorner, digCorner);
        EXPECT_GT(dig, digEdge) << "size " << size;
        EXPECT_GE(digEdge, 1) << "the edge rows dig too";
        EXPECT_GT(soot, sootEdge);
        EXPECT_LT(soot, 32) << "a row of the soot coder";
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                int s1, d1, s2, d2;
                CraterStampCell(size, i, j, s1, d1);
                // A quarter turn takes row i, column j to row n - 1 - j, column i. Equal digging
                // for every cell and its turned partner gives a stamp with no preferred direction.
                CraterStampCell(size, n - 1 - j, i, s2, d2);
                EXPECT_EQ(d1, d2) << "round: a quarter turn changes nothing";
                EXPECT_LE(d1, dig);
            }
        }
    }
    int soot, dig;
    CraterStampCell(0, 4, 4, soot, dig);
    EXPECT_EQ(dig, 2) << "the small stamp digs 2 codes in its middle rows";
    CraterStampCell(0, 0, 4, soot, dig);
    EXPECT_EQ(dig, 1) << "and 1 at its edge rows";
}

// One report to the renderer: kind 0 for heights and 1 for colours, with the rectangle of cells
// that changed.
struct MapChange {
    int kind, x, y, w, h;
};
// The renderer's hooks are free functions with no object to write to, so they record here. The
// list must be cleared before each crater.
std::vector<MapChange> g_changes;
void HeightChanged(int x, int y, int w, int h) {
    g_changes.push_back({0, x, y, w, h});
}
void ColourChanged(int x, int y, int w, int h) {
    g_changes.push_back({1, x, y, w, h});
}

// A crater of size 0 dug at a point: the stamp lands with the jitter of one draw, wraps at the map's
// edges, leaves solid cells alone and tells the renderer and the relief light.
TEST_F(Craters, DigAndSootFollowTheStampWithItsJitter) {
    // Three bits of the draw pick the shift in x and the next three the shift in y, each at most
    // one cell.
    constexpr int8_t kJitter[8] = {0, -1, 1, 1, -1, 0, 1, -1};
    RendFuncs.MapChanges_Height = HeightChanged;
    RendFuncs.MapChanges_Color = ColourChanged;
    std::array<uint8_t, 32 * 256> coder{};
    for (int row = 0; row < 32; row++) {
        for (int c = 0; c < 256; c++) {
            coder[size_t(row * 256 + c)] = uint8_t(c + row);
        }
    }
    // In this table soot row s turns colour c into c + s, so the soot put on a cell can be read
    // back from its colour.
    WH_SetSootCoder(coder.data());
    LightFlatCode = -1;
    struct Case {
        int32_t x, y;
    };
    // The first point lies well inside the map. The second is in column 0 and row 1023, so its
    // stamp crosses both edges.
    for (const Case& at : {Case{100 * U + U / 2, 200 * U + U / 3}, Case{U / 5, 1023 * U + U / 2}}) {
        FlatLand(20);
        g_changes.clear();
        LightZoneCount = 0;
        LightRowZone.fill(-1);
        LandSolid.fill(0);
        const int X = at.x >> 16, Y = at.y >> 16;
        // One solid cell beside the middle stays (a solid middle would keep the crater from digging).
        const int sx = (X + 1) & 1023, sy = Y & 1023;
        // A row of 1024 cells takes 128 bytes, with the lowest bit first. Cell 101,200 is bit 5 of
        // byte 200 * 128 + 12 = 25612.
        LandSolid[size_t(sy << 7) + size_t(sx >> 3)] |= uint8_t(1 << (sx & 7));
        SoulCount = 0;
        CreateAction_Crater(3, 0, CRATER_DIG | CRATER_SOOT, at.x, at.y);
        WH_RunTicks(6);
        ASSERT_EQ(Count(ST_ACTION), 1) << "it waits 7 ticks";
        // The crater draws its jitter in the seventh tick, so the mirror has to be taken right
        // before it.
        Draws d;
        WH_RunTicks(1);
        ASSERT_EQ(Count(ST_ACTION), 0);
        const int r = d.Next();
        // Taking off 4 goes from the middle of the 9-cell stamp to its corner. For cell 100,200 a
        // draw of 10 gives x index 2 (+1) and y index 1 (-1), so the corner is 97,195. The mask
        // wraps a negative corner to the far side of the map.
        const int cx = (X + kJitter[r & 7] - 4) & 1023, cy = (Y + kJitter[(r >> 3) & 7] - 4) & 1023;
        int changed = 0;
        // The loop goes two cells past the stamp on every side, so a stamp that is shifted or too
        // large shows up too.
        for (int i = -2; i < 11; i++) {
            for (int j = -2; j < 11; j++) {
                const int x = (cx + j) & 1023, y = (cy + i) & 1023;
                // Each cell is two bytes, the height code and then the colour.
                const uint8_t h = LandMap[2 * ((size_t(y) << 10) | size_t(x))];
                const uint8_t colour = LandMap[2 * ((size_t(y) << 10) | size_t(x)) + 1];
                int soot = 0, dig = 0;
                CraterStampCell(0, i, j, soot, dig);
                const bool solid = x == sx && y == sy;
                EXPECT_EQ(h, solid ? 20 : 20 - dig) << "cell " << x << "," << y;
                EXPECT_EQ(colour, 40 + soot) << "cell " << x << "," << y << ": soot on solid cells too";
                changed += h != 20;
            }
        }
        // The stamp has 81 cells; this makes sure that the comparison above saw real digging and
        // not a stamp of zeros.
        EXPECT_GT(changed, 40);
        // Exactly one report of each kind, heights before colours. The corner is already wrapped
        // while the width stays 9, so a reported rectangle may run over the map's edge.
        ASSERT_EQ(g_changes.size(), 2u);
        EXPECT_EQ(g_changes[0].kind, 0);
        EXPECT_EQ(g_changes[0].x, cx);
        EXPECT_EQ(g_changes[0].y, cy);
        EXPECT_EQ(g_changes[0].w, 9);
        EXPECT_EQ(g_changes[1].kind, 1);
        for (int i = 0; i < 9; i++) {
            // All rows had zone -1 before the crater. Each row the stamp touches must now belong
            // to a zone, including rows wrapped past the map's edge.
            EXPECT_GE(LightRowZone[size_t((cy + i) & 1023)], 0)
                << "row " << ((cy + i) & 1023) << " to relight";
        }
    }
    // The table is local to this test, so it is taken out before the table goes out of scope.
    WH_SetSootCoder(nullptr);
    LightFlatCode = 0;
}

TEST_F(Craters, CratersThrowEarthBySize) {
    struct Case {
        int size;
        // A crater throws earth in several separate calls, and each draws its own count between
        // these two limits.
        std::vector<std::array<int, 2>> throws; // least, most
    };
    const Case cases[] = {
        {0, {{1, 3}, {2, 4}}},
        {1, {{2, 4}, {2, 6}}},
        {2, {{1, 3}, {2, 4}, {3, 5}}},
    };
    for (const Case& c : cases) {
        SoulCount = 0;
        CreateAction_Crater(5, c.size, CRATER_DEBRIS, 50 * U, 50 * U);
        // Everything is drawn in the seventh tick, so the mirror starts after six. Only debris is
        // asked for, and the first draw it has to repeat is the count of the first throw.
        WH_RunTicks(6);
        Draws d;
        int want = 0;
        for (const auto& t : c.throws) {
            // The limits are inclusive: for 2 to 6 the draw is taken modulo 5, giving 2 to 6
            // pieces. The other draws of a throw must still be consumed, or the count of the next
            // throw would be read from the wrong draw.
            const int n = t[0] + d.Next() % (t[1] - t[0] + 1);
            want += n;
            d.Next(); // the split between the two pictures
            for (int k = 0; k < 4 * n; k++) {
                d.Next(); // each piece: phase, speed, pitch, heading
            }
        }
        WH_RunTicks(1);
        EXPECT_EQ(Count(ST_PIECE), want) << "size " << c.size;
        for (int i = 0; i < SoulCount; i++) {
            EXPECT_GE(SoulArray[i].phase, 24) << "earth";
            EXPECT_LE(SoulArray[i].phase, 31) << "earth";
            // The crater hands its shooter on to the pieces it throws.
            EXPECT_EQ(SoulArray[i].shooter, 5);
        }
    }
}

// A blast's damage: c x m / 256 x (R - d) / R, at least 1; nothing at the radius; the spare object and
// classes whose multiplier is 0 untouched.
TEST_F(Blasts, DamageFallsOffToTheRadius) {
    const int32_t cx = 300 * U, cy = 300 * U, cz = 10 * U;
    // The radius is given in centimetres and converted at 1311 per cm, so 1000 cm is about 20
    // units.
    const int32_t R = 1000 * 1311;
    const int centre = Target(T_CLASS0, cx, cy, cz);
    const int half = Target(T_CLASS1, cx + R / 2, cy, cz);
    const int atRadius = Target(T_PLANT, cx, cy - R, cz);
    // Only 9/65536 of a unit inside the radius, the falloff rounds to 0 in 16.16, so this target
    // shows the minimum damage of 1.
    const int nearRim = Target(T_PLAYER, cx - (R - 9), cy, cz);
    const int spared = Target(T_CLASS0, cx, cy + 3 * U, cz);
    const int above = Target(T_CLASS1, cx, cy, cz + 6 * U);
    ASSERT_EQ(CreateAction_Damage(spared, 7, 0, 40, 1000, cx, cy, cz), 1);
    EXPECT_EQ(CreateAction_Damage(spared, 7, 0, 0, 1000, cx, cy, cz), 0) << "no damage, no blast";
    WH_RunTicks(13);
    EXPECT_TRUE(Hits().empty()) << "a blast acts after 14 ticks";
    WH_RunTicks(1);
    // Repeats the falloff in the same fixed-point steps, because rounding elsewhere could differ
    // by one. With multiplier 220 at half the radius the factor is 32768, and 34.375 halved is cut
    // to 17; 6 units above the centre it comes to 24.
    auto want = [&](int32_t m, int32_t d) {
        const int64_t f = (int64_t(R - d) << 16) / R;
        return int32_t(std::max<int64_t>((f * ((int64_t(m) * 40) << 8)) >> 32, 1));
    };
    // Keyed by object, so the order of the hits does not matter and a second hit on one object is
    // noticed.
    std::map<int, HitRec> got;
    for (const HitRec& h : Hits()) {
        EXPECT_FALSE(got.count(h.object)) << "each object once";
        got[h.object] = h;
        EXPECT_EQ(h.blast, 1);
        EXPECT_EQ(h.shooter, 7);
        EXPECT_EQ(h.soulType, ST_ACTION);
    }
    EXPECT_EQ(Blast.active, 0);
    ASSERT_EQ(got.size(), 4u) << "not the spared one, not the one at the radius";
    EXPECT_EQ(got[centre].damage, 40) << "the whole damage at the centre, multiplier 256";
    EXPECT_EQ(got[half].damage, want(220, R / 2));
    EXPECT_EQ(got[half].dx, R / 2);
    // Headings run 4096 to a turn from the positive x axis, so the target on the other side of the
    // centre is pushed towards 2048.
    EXPECT_EQ(got[half].heading, 0) << "the push away from the centre";
    EXPECT_EQ(got[nearRim].damage, 1) << "at least 1";
    EXPECT_EQ(got[nearRim].heading, 2048);
    EXPECT_EQ(got[above].dz, 6 * U);
    EXPECT_EQ(got[above].damage, want(220, 6 * U));
    (void)atRadius;

    // Row 2 (a cracker's) hurts plants and the player only.
    Hits().clear();
    // No target is spared this time, since 255 is none of the six. The tanks stay unhurt only
    // because their multipliers in this row are 0.
    ASSERT_EQ(CreateAction_Damage(255, 7, 2, 40, 1000, cx, cy, cz), 1);
    WH_RunTicks(14);
    std::set<int> hurt;
    for (const HitRec& h : Hits()) {
        hurt.insert(h.object);
    }
    EXPECT_EQ(hurt, std::set<int>({nearRim})) << "the plant sits at the radius; tanks are class 0 and 1";
}

TEST_F(Debris, CountsDrawsAndTheSpeedFactor) {
    const uint32_t seed = RandomSeed();
    CreateManyPieces(0, 0, 1, 50, 255, 255, 10 * U, 10 * U, 5 * U);
    EXPECT_EQ(SoulCount, 0);
    // The creator must return before touching the generator when the count is 0, otherwise an
    // empty throw would shift every later draw.
    EXPECT_EQ(RandomSeed(), seed) << "no piece, no draw";
    Draws d;
    // Least and most are equal, so there is nothing to choose and the count costs no draw.
    CreateManyPieces(3, 3, 1, 50, 255, 255, 10 * U, 10 * U, 5 * U);
    EXPECT_EQ(Count(ST_PIECE), 3);
    for (int k = 0; k < 1 + 3 * 4; k++) {
        d.Next(); // the split, then four draws a piece: no draw for the count
    }
    EXPECT_EQ(RandomSeed(), d.seed);

    // A factor set before a call that throws nothing stays for the next; that one resets it.
    for (int32_t factor : {131072, 65536}) {
        SoulCount = 0;
        // 131072 is 2.0 in 16.16, twice the normal speed.
        Piece_SetSpeedKoef(131072);
        if (factor == 65536) {
            CreateManyPieces(1, 1, 1, 50, 255, 255, 10 * U, 10 * U, 5 * U); // uses and resets it
            SoulCount = 0;
        } else {
            CreateManyPieces(0, 0, 1, 50, 255, 255, 10 * U, 10 * U, 5 * U);
        }
        Draws p;
        CreateManyPieces(1, 1, 1, 50, 255, 255, 10 * U, 10 * U, 5 * U);
        ASSERT_EQ(SoulCount, 1);
        const int split = p.Next() % 2;
        const int phase = p.Next() % 4;
        // The 64 steps start at 40058 and stop just short of 65550. A draw of 32 gives 40058 +
        // 12746 = 52804, or 105608 with the factor of 2.
        int32_t speed = 40058 + (((65550 - 40058) * (p.Next() % 64)) >> 6);
        speed = FixMul(speed, factor);
        // The pitch runs from 256 to 1023, where 1024 would be straight up, so a piece starts at
        // least 22.5 degrees above the horizontal.
        const int pitch = p.Next() % 768 + 256;
        const int heading = p.Next() & 4095;
        const SoulObject s = SoulArray[0];
        EXPECT_EQ(s.phase, 8 + 4 * split + phase) << "metal pieces: phases 8..15";
        EXPECT_EQ(s.heading, heading);
        WH_RunTicks(1);
        // The speed is first split by pitch into a level and a vertical part, then the level part
        // by heading. The first step in z is the full vertical speed, with no gravity taken off
        // yet.
        const int32_t h = FixMul(speed, CosTab[size_t(pitch)]);
        EXPECT_EQ(SoulArray[0].x - s.x, FixMul(h, CosTab[size_t(heading)])) << "factor " << factor;
        EXPECT_EQ(SoulArray[0].z - s.z, FixMul(speed, SinTab[size_t(pitch)])) << "factor " << factor;
    }
}

TEST_F(Debris, StartHeights) {
    FlatLand(50); // 12 units
    const int32_t ground = 50 * HEIGHT_CODE_STEP;
    const int32_t clearance = DefaultHalf(100); // a 50 cm piece: a sprite twice as tall
    CreateManyPieces(1, 1, 1, 50, 255, 255, U, U, 2 * U);
    CreateManyPieces(1, 1, 1, 50, 255, 255, U, U, ground + 5 * U);
    CreateManyPieces(1, 1, PIECE_EARTH, 50, 255, 255, U, U, ground + 5 * U);
    ASSERT_EQ(SoulCount, 3);
    // A piece asked for below the ground is lifted to one and a half times its clearance above it.
    EXPECT_EQ(SoulArray[0].z, ground + 3 * clearance / 2) << "raised out of the ground";
    EXPECT_EQ(SoulArray[1].z, ground + 5 * U) << "above it, where it is";
    EXPECT_EQ(SoulArray[2].z, ground + 2 * clearance) << "earth always starts on the ground";
    EXPECT_EQ(SoulArray[0].light, 0) << "50 cm: one unit, no shadow";
}

// On flat ground a piece bounces only when it comes in between 21 and 88 degrees off the vertical,
// and leaves mirrored at 65.6 % of its speed; never a fourth time, never in water.
TEST_F(Debris, BouncesMirrorTheVelocityAboutTheSlope) {
    const int32_t g = MissionGravity;
    const int32_t clearance = DefaultHalf(60);
    int bounces = 0, steepEnds = 0, refused = 0;
    for (uint32_t seed = 1; seed <= 150; seed++) {
        SoulCount = 0;
        SetRandomSeed(seed);
        CreateManyPieces(1, 1, 1, 30, 255, 255, 500 * U, 500 * U, 20 * U);
        // track[t] is the piece after t ticks and before[t] the seed ahead of tick t + 1, so the
        // tick that led to track[t] began with before[t - 1].
        std::vector<SoulObject> track{SoulArray[0]};
        std::vector<uint32_t> before; // the seed before each tick: a landing draws first
        // The limit of 400 keeps a piece that never ends from hanging the test.
        while (Count(ST_PIECE) == 1 && track.size() < 400) {
            before.push_back(RandomSeed());
            WH_RunTicks(1);
            if (Count(ST_PIECE) == 1) {
                track.push_back(SoulArray[Find(ST_PIECE)]);
            }
        }
        int mine = 0;
        for (size_t t = 2; t + 1 < track.size(); t++) {
            // A bounce puts the piece exactly one step of 1/65536 above its clearance, and that
            // height is how it is told from free flight.
            if (track[t].z != clearance + 1) {
                continue;
            }
            mine++;
            Draws d;
            d.seed = before[t - 1];
            EXPECT_LT(d.Next() % 100, 58) << "seed " << seed << ": the chance of a bounce";
            // Coming in: the last step plus gravity twice; going out: the next step.
            const int32_t in[3] = {Wrap26(track[t].x - track[t - 1].x), Wrap26(track[t].y - track[t - 1].y),
                                   track[t - 1].z - track[t - 2].z - 2 * g};
            // The incoming z is taken one step earlier than x and y, because the bounce sets z to
            // the ground height and the last difference no longer shows the fall.
            const int32_t out[3] = {Wrap26(track[t + 1].x - track[t].x), Wrap26(track[t + 1].y - track[t].y),
                                    track[t + 1].z - track[t].z};
            const int32_t len = ApproxDist3D(in[0], in[1], in[2]);
            // On flat ground the slope's normal is vertical, so this is the cosine of the angle
            // off the vertical. It falls as the angle grows: index 1001 is 88 degrees and gives
            // the lower limit, index 239 is 21 degrees and gives the upper.
            const int32_t cosine = int32_t((int64_t(-in[2]) << 16) / len);
            EXPECT_GT(cosine, CosTab[1001]) << "seed " << seed;
            EXPECT_LT(cosine, CosTab[239]) << "seed " << seed;
            // x and y come back exactly reversed; z through the 16.16 steps of the mirror (a few 1/65536).
            EXPECT_NEAR(out[0], in[0] * 43000.0 / 65536, 1) << "seed " << seed;
            EXPECT_NEAR(out[1], in[1] * 43000.0 / 65536, 1) << "seed " << seed;
            // Only z changes sign. A piece coming in with 1000 sideways and 1000 down leaves with
            // about 656 sideways and 656 up.
            EXPECT_NEAR(out[2], -in[2] * 43000.0 / 65536, 8) << "seed " << seed;
        }
        EXPECT_LE(mine, 3) << "seed " << seed;
        bounces += mine;
        // The arrival that ended it (a steep one never bounces), from the last two moves it made.
        const SoulObject& a = track[track.size() - 2];
        // The tick that ends a piece leaves no position behind, so its arrival is worked out from
        // the last two places that were seen.
        const SoulObject& b = track.back();
        if (track.size() >= 2 && b.z != clearance + 1) {
            const int32_t in[3] = {Wrap26(b.x - a.x), Wrap26(b.y - a.y), b.z - a.z - 2 * g};
            const int32_t length = ApproxDist3D(in[0], in[1], in[2]);
            const int32_t cosine = int32_t((int64_t(-in[2]) << 16) / length);
            steepEnds += cosine >= CosTab[239];
            // An arrival that would have bounced ended by the chance drawn.
            if (mine < 3 && cosine > CosTab[1001] && cosine < CosTab[239] && length * 0.656 > 3400) {
                Draws d;
                d.seed = before.back();
                EXPECT_GE(d.Next() % 100, 58) << "seed " << seed;
                refused++;
            }
        }
    }
    // Without these counts the loops above could pass without having met a single bounce, steep
    // landing or refusal.
    EXPECT_GT(bounces, 20) << "the sample covers bounces";
    EXPECT_GT(steepEnds, 5) << "and steep landings";
    EXPECT_GT(refused, 10) << "and landings the chance refused";

    // In water nothing bounces.
    WaterLevel = 10 * U;
    for (uint32_t seed = 1; seed <= 30; seed++) {
        SoulCount = 0;
        SetRandomSeed(seed);
        CreateManyPieces(1, 1, 1, 30, 255, 255, 500 * U, 500 * U, 12 * U);
        for (int t = 0; t < 300 && Count(ST_PIECE) == 1; t++) {
            WH_RunTicks(1);
            // Once the piece is gone Find gives -1, and record 0 is read instead to keep the index
            // valid.
            EXPECT_NE(SoulArray[Find(ST_PIECE) >= 0 ? Find(ST_PIECE) : 0].z, clearance + 1)
                << "seed " << seed;
        }
    }
    WaterLevel = -1;
}

TEST_F(Debris, BigPiecesHurtSmallOnesJustEnd) {
    for (int32_t size : {30, 49, 50, 80}) {
        // Each size starts with no objects and a refreshed cell map, so the target of the round
        // before cannot be hit again.
        ClearAllObjects();
        FillMaps();
        SoulCount = 0;
        Hits().clear();
        Target(T_CLASS0, 600 * U, 600 * U, 10 * U);
        // The piece starts at the target's own position, so it touches it in its first tick.
        CreateManyPieces(1, 1, 2, size, 255, 9, 600 * U, 600 * U, 10 * U);
        WH_RunTicks(1);
        EXPECT_EQ(Count(ST_PIECE), 0) << size << " cm: ended on contact";
        EXPECT_EQ(Count(ST_EXPLODE), 1) << size << " cm";
        EXPECT_EQ(SoulArray[Find(ST_EXPLODE)].scale, DefaultScale(2 * size));
        // The limit lies between 49 and 50 cm. A hit does 1 damage whatever the size and is
        // credited to the shooter passed to the creator.
        if (size > 49) {
            ASSERT_EQ(Hits().size(), 1u) << size << " cm";
            EXPECT_EQ(Hits()[0].damage, 1);
            EXPECT_EQ(Hits()[0].shooter, 9);
        } else {
            EXPECT_TRUE(Hits().empty()) << size << " cm";
        }
    }
}

TEST_F(Debris, EarthEndsInADustPuff) {
    CreateManyPieces(1, 1, PIECE_EARTH, 40, 255, 255, 700 * U, 700 * U, 0);
    int t = 0;
    // The dust is the same record with phases from 32 on, not a new soul, so the wait watches the
    // phase and not the count.
    while (Find(ST_PIECE) >= 0 && SoulArray[Find(ST_PIECE)].phase < 32 && t < 400) {
        WH_RunTicks(1);
        t++;
    }
    ASSERT_EQ(Count(ST_PIECE), 1);
    const SoulObject dust = SoulArray[Find(ST_PIECE)];
    EXPECT_EQ(dust.flags, SF_NOCOLLIDE);
    EXPECT_EQ(dust.scale, DefaultScale(80));
    EXPECT_EQ(Count(ST_EXPLODE), 0);
    // Eight phases of three ticks, counted from its first move in the tick it was made.
    WH_RunTicks(22);
    // With its first move that makes 23 of 24 ticks, so it is in its last phase, 32 + 23 / 3 = 39.
    // The next tick removes it.
    EXPECT_EQ(Count(ST_PIECE), 1);
    EXPECT_EQ(SoulArray[Find(ST_PIECE)].phase, 39);
    WH_RunTicks(1);
    EXPECT_EQ(Count(ST_PIECE), 0);
}

} // namespace
