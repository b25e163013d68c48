// The static families: buildings, fans, hovering lamps, trees and fire flowers, from placement
// through their timelines to their ends, and the network trees' masks.
#include "common/angles.h"
#include "tests/world/statics_fixture.h"
#include "world/core/detect.h"
#include "world/core/networld.h"

#include <algorithm>

namespace {

// These numbers serve both as what Find searches for and as indices into ObjTypes, so they must
// agree with the order of the type table.
constexpr int T_FAN_A = 55, T_BLD_A = 58, T_BLD_B = 59, T_BLD_E = 62, T_BLD_F = 63, T_BLD_G = 64, T_LAMP = 65,
              T_TREE_A = 66, T_FLOWER_A = 70;
constexpr int ST_BON_ENERGY = ST_FIRST_BONUS;

// The scale rule: ((2 x size / height) x 1311) >> 16, size in 16.16 centimetres.
int32_t Scale(int32_t cm, int32_t height) {
    // The division comes before the multiplication, so its fraction is lost at that point and the
    // expected values depend on this order. Scale(550, 50) is 22 in 16.16 times 1311, shifted
    // down: 28842. A height of 0 would divide by zero, which is why such data has to be refused.
    return int32_t(((int64_t(2 * cm) * U / height) * 1311) >> 16);
}
int32_t Half(int32_t pixels, int32_t scale) {
    // Turns pixels into world units at an object's scale, keeping the sign. At scale 28842, 100
    // pixels give 1442100 and -20 give -288420.
    return int32_t((int64_t(pixels) * scale) >> 1);
}

// Gives the sprites and meshes fixed sizes, so that the tests can work out tops, bases and radii
// by arithmetic instead of reading them from game data.
class Statics : public StaticsTest {
  protected:
    void SetUp() override {
        // Tests that reset the world inside a loop call SetUp again by hand, because the sizes
        // have to be registered before Load places anything that uses them.
        StaticsTest::SetUp();
        // As the placement test reads them, the first number is the height that divides the scale,
        // the third lifts the object off the ground, the fourth is its top, the fifth its bottom
        // and the sixth its radius.
        Sizes("Bld_A", {50, 64, 10, 100, -20, 40});
        Sizes("Bld_B", {40, 64, 0, 80, 0, 64});
        for (const char* mesh : {"Bld_E", "Bld_F", "Bld_G"}) {
            Sizes(mesh, {100, 80, 20, 120, 0, 100});
        }
        Sizes("Fan_A_1", {80, 40, 0, 160, 0, 40});
        Sizes("Lamp", {24, 24, 0, 24, -24, 24});
        // Frames 0 and 6 get tops of their own, 24 and 192, because growth runs between these two.
        // The 100 of the other frames would show up as a wrong top if the code took its size from
        // one of them.
        for (int f = 0; f < 20; f++) {
            char name[16];
            std::snprintf(name, sizeof name, "TreeA%03i", f);
            Sizes(name, {96, 32, 4, int16_t(f == 0 ? 24 : f == 6 ? 192 : 100), 0, 32});
        }
        Sizes("FlowA000", {40, 20, 8, 40, 0, 20});
        WH_MeshDrawReset();
    }
};

// The same line is placed in both modes. In a battle the building carries OF_DELETED from the
// start and army 3's detection record stays empty, while the count of objects to destroy goes up
// in both.
TEST_F(Statics, BuildingPlacementFollowsTheModeAndTheScaleRule) {
    struct Case {
        int gameState;
        uint8_t flags;
        int detected; // objects army 3's detection record counts
    };
    const Case cases[] = {{GS_CAMPAIGN, OF_MISSION | OF_DESTROY, 1},
                          {GS_BATTLE, OF_MISSION | OF_DESTROY | OF_DELETED, 0}};
    for (const Case& c : cases) {
        WH_WorldReset(c.gameState, 1);
        SetUp();
        Load(c.gameState, {Line("Bld_A", "D", 3, 1, 100, 200, 90)});
        const int b = Find(T_BLD_A);
        ASSERT_GE(b, 0);
        const Object& o = ObjectsArray[b];
        const int32_t scale = Scale(550, 50);
        EXPECT_EQ(o.flags, c.flags) << c.gameState;
        // A full turn is 4096 steps, so 90 degrees become 1024.
        EXPECT_EQ(o.heading, 1024);
        EXPECT_EQ(o.x, 100 * U);
        EXPECT_EQ(o.y, 200 * U);
        EXPECT_EQ(o.scale, scale);
        // The high bit marks a flash and the rest is its strength: 128 + 115 = 243.
        EXPECT_EQ(o.light, 243) << "a flash of 115";
        EXPECT_EQ(o.top, Half(100, scale));
        EXPECT_EQ(o.bottom, Half(-20, scale));
        EXPECT_EQ(o.radius, Half(40, scale));
        EXPECT_EQ(o.z, Ground() + Half(10, scale)) << "standing on its levelled cell";
        EXPECT_EQ(o.energy, 50);
        EXPECT_EQ(MisStat.destroyCreated, 1);
        EXPECT_EQ(DetArmies[3].objects, c.detected);
    }
}

TEST_F(Statics, ABuildingPhaseOfHeightZeroIsAFatalDataErrorNamingIt) {
    // This replaces the size SetUp gave the mesh. The scale rule divides by the height, so the
    // load has to stop before it gets that far.
    Sizes("Bld_B", {0, 64, 0, 80, 0, 64});
    EXPECT_EQ(FatalOf([&] { Load(GS_CAMPAIGN, {Line("Bld_B", "-", 3, 0, 100, 100, 0)}); }),
              "ERROR: Phase 'Bld_B' has a height of 0");
}

TEST_F(Statics, TheEnergyStationTurnsHumsAndSmokesTheDepotStandsTheBarrelSpins) {
    Load(GS_CAMPAIGN, {Line("Bld_E", "-", 3, 0, 100, 100, 0), Line("Bld_F", "-", 3, 0, 150, 100, 0),
                       Line("Bld_G", "-", 3, 0, 200, 100, 0)});
    const int e = Find(T_BLD_E), f = Find(T_BLD_F), g = Find(T_BLD_G);
    const Object& station = ObjectsArray[e];
    WH_SoulTypeOverride spark(ST_SPARKFA);
    spark.entry.Move = [] { return 1; }; // the smoke stays, so that every puff is counted
    EXPECT_EQ(station.light, 228) << "a flash of 100";
    ASSERT_EQ(WH_LoopSounds().size(), 1u) << "only the station hums";
    EXPECT_EQ(WH_LoopSounds()[0].name, "BLD04");
    // The loop holds the address of the object's own x rather than a copy of the position, so the
    // sound follows whatever is in that record.
    EXPECT_EQ(WH_LoopSounds()[0].position, &station.x);
    std::vector<int> smokeTicks;
    for (int t = 1; t <= 60; t++) {
        const int before = Souls(ST_SPARKFA);
        WH_RunTicks(1);
        if (Souls(ST_SPARKFA) > before) {
            smokeTicks.push_back(t);
            // A new soul is taken from the end of the array, so this reads the puff just made as
            // long as it was the last soul created in the tick.
            const SoulObject& s = SoulArray[SoulCount - 1];
            // The puff starts a twelfth of the top above the roof line. The tolerance of 13110
            // below is about a fifth of a unit and leaves room for its first movement.
            const int32_t roof = station.z + station.top + station.top / 12;
            EXPECT_LE(std::abs(s.z - roof), 13110) << "rising from the roof";
        }
        EXPECT_EQ(station.heading, t & 4095);
        EXPECT_EQ(ObjectsArray[f].heading, 0) << "the depot never turns";
        EXPECT_EQ(ObjectsArray[g].heading, (10 * t) & 4095);
    }
    // With gaps of at most 13 ticks the slowest run puffs at 13, 26, 39 and 52, so 60 ticks must
    // hold at least four.
    ASSERT_GE(smokeTicks.size(), 4u);
    EXPECT_GE(smokeTicks[0], 7);
    EXPECT_LE(smokeTicks[0], 13);
    for (size_t i = 1; i < smokeTicks.size(); i++) {
        EXPECT_GE(smokeTicks[i] - smokeTicks[i - 1], 7);
        EXPECT_LE(smokeTicks[i] - smokeTicks[i - 1], 13);
    }
    // The mesh buildings draw their meshes with their headings and frames.
    for (int i : {e, f, g}) {
        // AddDraw is called straight from the type table, without a frame being drawn. The order
        // of this loop decides which entry of WH_MeshDraws belongs to which building.
        ObjTypes[ObjectsArray[i].type].AddDraw(&ObjectsArray[i]);
    }
    ASSERT_EQ(WH_MeshDraws().size(), 3u);
    EXPECT_EQ(WH_MeshDraws()[0].mesh, "models\\energyst.3do");
    EXPECT_EQ(WH_MeshDraws()[1].mesh, "models\\depot.3do");
    EXPECT_EQ(WH_MeshDraws()[2].mesh, "models\\barrel.3do");
    EXPECT_EQ(WH_MeshDraws()[0].z, station.z);
    ObjectsArray[f].phase = NO_PHASE;
    ObjTypes[T_BLD_F].AddDraw(&ObjectsArray[f]);
    EXPECT_EQ(WH_MeshDraws().size(), 3u) << "phase 255 is not drawn";
}

// The expected pieces follow 1 + damage / 8 in whole numbers: 7 gives 1, 8 gives 2 and 100 gives
// 12 + 1 = 13. The count uses the full damage even where the energy, 50 here, stops at 0.
TEST_F(Statics, HitsThrowDebrisByDamageAndTheLastOneLeavesTheDeathToTheNextMove) {
    struct Case {
        int32_t damage;
        int pieces;
    };
    for (const Case& c : {Case{1, 1}, Case{7, 1}, Case{8, 2}, Case{100, 13}}) {
        WH_WorldReset(GS_CAMPAIGN, 1);
        SetUp();
        Load(GS_CAMPAIGN, {Line("Bld_B", "-", 3, 0, 100, 100, 0)});
        const int b = Find(T_BLD_B);
        const int before = Souls(ST_PIECE);
        EXPECT_EQ(Hit(b, c.damage, 0), 1);
        EXPECT_EQ(Souls(ST_PIECE) - before, c.pieces) << c.damage;
        EXPECT_EQ(ObjectsArray[b].energy, std::max(0, 50 - c.damage));
        EXPECT_EQ(ObjectsArray[b].target, 0);
    }
}

TEST_F(Statics, ADestroyedBuildingExplodesAtItsNextMoveAndBattleKeepsDetectionAlone) {
    for (int gs : {GS_CAMPAIGN, GS_BATTLE}) {
        WH_WorldReset(gs, 1);
        SetUp();
        // A fan of the same army is registered for detection in every mode.
        Load(gs, {Line("Bld_E", "D", 3, 0, 100, 100, 0), Line("Fan_A", "-", 3, 0, 300, 300, 0)});
        const int b = Find(T_BLD_E);
        // In a campaign both the station and the fan are registered. In a battle the station is
        // left out, so its death must not lower the count; both modes end at 1.
        EXPECT_EQ(DetArmies[3].objects, gs == GS_BATTLE ? 1 : 2);
        EXPECT_EQ(Hit(b, 50, 0), 1) << "damage equal to the energy";
        EXPECT_EQ(ObjectsArray[b].energy, 0);
        EXPECT_TRUE(ObjectsArray[b].flags & OF_DELETED);
        EXPECT_TRUE(Live(b)) << "the death waits for the next Move";
        EXPECT_EQ(Hit(b, 5, 0), 1) << "a dead building still counts hits";
        // Counted after the two hits, so that their debris does not mix with the pieces thrown by
        // the explosion itself.
        const int pieces = Souls(ST_PIECE);
        WH_MsgReset();
        WH_RunTicks(1);
        EXPECT_FALSE(Live(b));
        // A stopped loop stays in the list with live cleared, and the fan has a loop there too, so
        // the hum is looked up by name.
        const auto hum = std::find_if(WH_LoopSounds().begin(), WH_LoopSounds().end(),
                                      [](const WH_LoopSound& l) { return l.name == "BLD04"; });
        ASSERT_NE(hum, WH_LoopSounds().end());
        EXPECT_FALSE(hum->live) << "the hum stopped";
        EXPECT_EQ(Souls(ST_EXPLODE), 1);
        EXPECT_EQ(Souls(ST_BON_ENERGY), 1);
        // Two random batches add up here, one of 9 to 11 pieces and one of 2 or 3, which makes 11
        // to 14 in all.
        EXPECT_GE(Souls(ST_PIECE) - pieces, 9 + 2);
        EXPECT_LE(Souls(ST_PIECE) - pieces, 11 + 3);
        EXPECT_EQ(MisStat.destroyDestroyed, 1);
        EXPECT_EQ(DetArmies[3].objects, 1) << "only the fan is left (battle: nothing was taken)";
        ASSERT_FALSE(WH_SoundsPlayed().empty());
        EXPECT_EQ(WH_SoundsPlayed().back().name, "ExplodeMesh");
    }
}

// The fan reads the land height only when its frame changes. The test raises the cell between two
// changes and expects the old height to hold until the next one.
TEST_F(Statics, FanFramesTurnEveryFourTicksAndTheirHeightFollowsOnlyThen) {
    Load(GS_CAMPAIGN, {Line("Fan_A", "-", 3, 0, 100, 100, 0)});
    const int f = Find(T_FAN_A);
    const Object& o = ObjectsArray[f];
    EXPECT_EQ(o.scale, Scale(730, 80));
    EXPECT_EQ(o.top, Half(160, o.scale));
    ASSERT_EQ(WH_LoopSounds().size(), 1u);
    EXPECT_EQ(WH_LoopSounds()[0].name, "FAN01");
    std::vector<int> changes;
    int phase = o.phase;
    bool dug = false;
    for (int t = 1; t <= 30; t++) {
        WH_RunTicks(1);
        if (o.phase != phase) {
            EXPECT_EQ(o.phase, (phase + 1) % 3);
            phase = o.phase;
            changes.push_back(t);
            EXPECT_EQ(o.z, Ground() + (dug ? 10 * HEIGHT_CODE_STEP : 0)) << t;
            // The cell is raised just after the second change has been checked. The ticks up to
            // the third change must still show the flat ground, and from the third on z is ten
            // height steps higher.
            if (changes.size() == 2) {
                SetCode(100, 100, kFlatCode + 10); // a crater's rim lifts the cell
                dug = true;
            }
        } else {
            EXPECT_EQ(o.z, Ground() + (dug && changes.size() > 2 ? 10 * HEIGHT_CODE_STEP : 0)) << t;
        }
    }
    // The first change comes by tick 4 and the rest follow every 4 ticks, so even the latest start
    // gives changes at 4, 8 and so on to 28, which is seven.
    ASSERT_GE(changes.size(), 6u);
    EXPECT_GE(changes[0], 1);
    EXPECT_LE(changes[0], 4);
    for (size_t i = 1; i < changes.size(); i++) {
        EXPECT_EQ(changes[i] - changes[i - 1], 4);
    }
}

// The hit and the death are checked apart: the debris flies at once, while the crater, the bonus
// and the removal from detection wait for the next Move.
TEST_F(Statics, AFanDiesWithItsDebrisCraterAndBonus) {
    Load(GS_BATTLE, {Line("Fan_A", "S", 3, 0, 100, 100, 0)});
    const int f = Find(T_FAN_A);
    EXPECT_EQ(DetArmies[3].objects, 1) << "fans are known in battles too";
    const int before = Souls(ST_PIECE);
    Hit(f, 100, 0);
    EXPECT_EQ(Souls(ST_PIECE) - before, 13) << "camouflage pieces by the damage";
    WH_RunTicks(1);
    EXPECT_FALSE(Live(f));
    EXPECT_EQ(DetArmies[3].objects, 0);
    EXPECT_EQ(MisStat.protectLeft, 0);
    EXPECT_EQ(Souls(ST_EXPLODE), 1);
    EXPECT_EQ(Souls(ST_BON_ENERGY), 1);
    EXPECT_GE(Souls(ST_ACTION), 1) << "a crater";
}

// The lamp's height for a bob phase.
int32_t LampZ(int32_t ground, int bob) {
    // With Sin in 16.16, the lamp swings about 2 units around a middle about 14 units above the
    // ground: 1048800 at phase 1024 and 786600 at phase 3072.
    return ground + 917700 + int32_t((int64_t(131100) * Sin(bob)) >> 16);
}

TEST_F(Statics, LampsBobFollowTheLandAndTurnUpOnWhatIsUnderThem) {
    Load(GS_CAMPAIGN, {Line("Lamp", "-", 3, 0, 100, 100, 0)});
    const int l = Find(T_LAMP);
    const Object& o = ObjectsArray[l];
    EXPECT_EQ(o.flags, OF_DELETED);
    EXPECT_EQ(o.light, 248);
    EXPECT_EQ(o.army, NO_ARMY);
    EXPECT_EQ(o.scale, Scale(200, 24));
    EXPECT_EQ(DetArmies[3].objects, 0);
    // The bob phase the placement drew: the one whose next steps match.
    int bob = -1;
    // A sine takes the same height twice, for example at phases 100 and 1948, so one height can't
    // tell rising from falling. The lambda runs a tick, and only when the first comparison holds.
    // A wrong candidate therefore costs one tick, and the search goes on upward against the lamp's
    // new height.
    for (int b = 0; b < 4096 && bob < 0; b++) {
        if (LampZ(Ground(), b) == o.z && LampZ(Ground(), b + 24) == [&] {
                WH_RunTicks(1);
                return o.z;
            }()) {
            // The tick run by the lambda has already moved the lamp on, so the phase kept is the
            // one after it.
            bob = (b + 24) & 4095;
        }
    }
    ASSERT_GE(bob, 0);
    SetCode(100, 100, kFlatCode + 20);
    WH_RunTicks(1);
    bob = (bob + 24) & 4095;
    EXPECT_EQ(o.z, LampZ(Ground() + 20 * HEIGHT_CODE_STEP, bob)) << "the base follows a new land height";
    SetCode(100, 100, kFlatCode);
    // Something tall under the lamp: it never sinks past it; it rises freely.
    const int tank = WH_PutObject(OT_TANKD, o.x, o.y, Ground(), U, 40 * U, 0);
    int32_t lowest = INT32_MAX;
    for (int t = 0; t < 400; t++) {
        WH_RunTicks(1);
        bob = (bob + 24) & 4095;
        // Phases between 1024 and 3072 are the sinking half. Over an object the phase is mirrored
        // to the rising half at the same height: 1048 becomes 1000, and 3000 becomes 3144 once the
        // mask has wrapped -952. At the top the lamp then stays within 24 steps of phase 1024.
        if (bob > 1024 && bob < 3072) {
            bob = (2048 - bob) & 4095;
        }
        ASSERT_EQ(o.z, LampZ(Ground(), bob)) << t;
        if (t >= 200) { // by then it has risen to the object whatever half it started in
            lowest = std::min(lowest, o.z);
        }
    }
    EXPECT_GE(lowest, LampZ(Ground(), 1024 - 48));
    DelObject(ObjCount - 1);
    (void)tank;
    // A whole bob takes 4096 / 24, about 171 ticks, so 200 ticks are sure to pass through the
    // bottom.
    int32_t freeLowest = INT32_MAX;
    for (int t = 0; t < 200; t++) {
        WH_RunTicks(1);
        freeLowest = std::min(freeLowest, o.z);
    }
    EXPECT_LT(freeLowest, LampZ(Ground(), 3072 - 48)) << "without it the lamp sinks to the bottom";
}

// Unlike buildings and fans, a lamp throws one piece whatever the damage; by their rule 200 would
// give 26. The energy of 5 left after hits of 1 and 4 shows that it starts with 10.
TEST_F(Statics, EveryHitOfALampThrowsOnePieceAndItsEndIsASmallBurst) {
    Load(GS_CAMPAIGN, {Line("Lamp", "-", 3, 0, 100, 100, 0)});
    const int l = Find(T_LAMP);
    for (int32_t d : {1, 4}) {
        const int before = Souls(ST_PIECE);
        Hit(l, d, 0);
        EXPECT_EQ(Souls(ST_PIECE) - before, 1) << d;
    }
    EXPECT_EQ(ObjectsArray[l].energy, 5);
    const int before = Souls(ST_PIECE);
    Hit(l, 200, 0);
    EXPECT_EQ(Souls(ST_PIECE) - before, 1);
    EXPECT_EQ(ObjectsArray[l].energy, 0);
    WH_RunTicks(1);
    EXPECT_FALSE(Live(l));
    EXPECT_EQ(Souls(ST_EXPLODE), 1);
    EXPECT_EQ(Souls(ST_BON_ENERGY), 1);
    EXPECT_EQ(Souls(ST_ACTION), 0) << "no crater";
    EXPECT_EQ(MisStat.enemyDestroyed, 0) << "no statistics";
}

class Trees : public Statics {
  protected:
    int32_t scale_ = 0, small_ = 0, full_ = 0, shadow_ = 0;
    // Works out the expected sizes from the numbers in SetUp. The scale is 17753, which gives a
    // small top of 213036, a full top of 1704288 and a shadow of 4.
    void Measure() {
        scale_ = Scale(650, 96);
        small_ = Half(24, scale_);
        full_ = Half(192, scale_);
        shadow_ = int32_t((int64_t(32) * scale_) >> 17);
    }
};

TEST_F(Trees, ATreeBurnsDownVanishesAndGrowsBack) {
    Measure();
    Load(GS_CAMPAIGN, {Line("TreeA", "-", 255, 1, 100, 100, 0)});
    const int t = Find(T_TREE_A);
    const Object& o = ObjectsArray[t];
    EXPECT_EQ(o.flags, OF_MISSION | OF_DELETED);
    EXPECT_EQ(o.phase, 6);
    EXPECT_EQ(o.top, full_);
    EXPECT_EQ(o.light, shadow_);
    EXPECT_EQ(o.z, Ground() + Half(4, scale_));
    // The tree has an energy of 3, so this hit fells it, but the phase stays at 6 until the next
    // Move sets it on fire.
    EXPECT_EQ(Hit(t, 3, 0), 1);
    const size_t played = WH_SoundsPlayed().size();
    WH_RunTicks(1);
    EXPECT_EQ(o.phase, 7) << "catches fire at the next Move";
    ASSERT_EQ(WH_SoundsPlayed().size(), played + 1);
    EXPECT_EQ(WH_SoundsPlayed().back().name, "FireExplode");
    EXPECT_EQ(Hit(t, 1, 0), 0) << "a burning tree lets shots pass";
    // Two ticks a frame from 7 to 19, then gone; the flash fades from 81.
    for (int tick = 2; tick <= 26; tick++) {
        WH_RunTicks(1);
        EXPECT_EQ(o.phase, 7 + (tick - 1) / 2) << tick;
        if (tick == 2) {
            EXPECT_EQ(o.light, 0x80 | 81);
        }
        if (tick == 3) {
            // The flash is (n x 150 / 14 + 12) / 2 with n counting down from 14. The tick before
            // has n = 14 and gives 162 / 2 = 81; n = 13 gives 139 + 12 = 151, halved to 75.
            EXPECT_EQ(o.light, 0x80 | ((13 * 150 / 14 + 12) >> 1));
        }
    }
    WH_RunTicks(1);
    EXPECT_EQ(o.phase, NO_PHASE);
    EXPECT_EQ(o.light, 0);
    EXPECT_TRUE(o.flags & OF_NOCLIP);
    EXPECT_FALSE(AnybodyHereProbe(o.x, o.y, o.z, t)) << "out of the cell map";
    EXPECT_EQ(Hit(t, 1, 0), 0);
    int gone = 0;
    // The limit of 1000 is there so that a tree that fails to come back ends the loop and fails
    // the range check instead of hanging the test.
    while (o.phase == NO_PHASE && gone < 1000) {
        WH_RunTicks(1);
        gone++;
    }
    EXPECT_GE(gone, 79);
    EXPECT_LE(gone, 690);
    EXPECT_EQ(o.phase, 0);
    EXPECT_EQ(o.top, small_);
    EXPECT_EQ(o.energy, 3);
    EXPECT_TRUE(InCellMap(t));
    EXPECT_EQ(WH_SoundsPlayed().back().name, "TreeBorn");
    // Growth: six ticks a frame; top and shadow grow with phase x 5 + (5 - timer) of 30, which
    // stands still for the tick a frame changes.
    for (int tick = 1; tick < 36; tick++) {
        WH_RunTicks(1);
        // One tick in six adds nothing: ticks 5 and 6 both give 5, and tick 7 gives 6. Tick 35
        // gives 30 of 30, so the top is already full one tick before the phase reaches 6.
        const int e = tick - tick / 6;
        EXPECT_EQ(o.phase, tick / 6) << tick;
        EXPECT_EQ(o.top, small_ + e * (full_ - small_) / 30) << tick;
        EXPECT_EQ(o.light, shadow_ * e / 30) << tick;
    }
    WH_RunTicks(1);
    EXPECT_EQ(o.phase, 6) << "standing again";
    EXPECT_EQ(o.top, full_);
}

TEST_F(Trees, ATreeShotWhileGrowingFinishesGrowingThenBurns) {
    Measure();
    Load(GS_CAMPAIGN, {Line("TreeA", "-", 255, 0, 100, 100, 0)});
    const int t = Find(T_TREE_A);
    const Object& o = ObjectsArray[t];
    Hit(t, 3, 0);
    // The tree has to burn and grow back first, since the test needs one in phase 0 with its
    // energy restored.
    while (o.phase != 0) {
        WH_RunTicks(1);
    }
    EXPECT_EQ(Hit(t, 2, 0), 1);
    EXPECT_EQ(o.energy, 1);
    EXPECT_EQ(Hit(t, 2, 0), 1);
    EXPECT_EQ(o.energy, 0);
    int ticks = 0;
    // An energy of 0 must not stop the growth or start the fire early. Seven frames of six ticks
    // would be too many: phase 6 is reached after 36.
    while (o.phase != 6) {
        WH_RunTicks(1);
        ticks++;
        ASSERT_LE(ticks, 36);
    }
    WH_RunTicks(1);
    EXPECT_EQ(o.phase, 7) << "on fire at the Move after it stands";
}

class NetTrees : public Trees {
  protected:
    // The world is reset and the sizes registered before the trees are placed, and they are placed
    // while connecting. The switch to the running game comes last, so hits and ticks see the
    // network rules.
    void LoadTrees(int n) {
        std::vector<std::string> lines;
        for (int i = 0; i < n; i++) {
            lines.push_back(Line("TreeA", "-", 255, 0, 100 + 10 * i, 100, 0));
        }
        WH_WorldReset(GS_NETCONNECT, 1);
        SetUp();
        Measure();
        Load(GS_NETCONNECT, lines);
        WH_SetGameState(GS_NETGAME);
    }
    // Relies on the trees lying one after another from firstTree, in the order of their lines. Bit
    // i of the masks stands for Tree(i).
    const Object& Tree(int i) { return ObjectsArray[NetCliWorld.firstTree + i]; }
};

TEST_F(NetTrees, TheServersMasksFellAndRestoreTrees) {
    LoadTrees(3);
    // A set bit is a standing tree. Tree 1 has its bit clear and vanishes at once, without burning
    // or waiting for a Move.
    NetCli_InitTrees(0b101);
    EXPECT_EQ(NetCliWorld.treeMask, 0b101u);
    EXPECT_EQ(Tree(1).phase, NO_PHASE) << "felled before we came";
    EXPECT_TRUE(Tree(1).flags & OF_NOCLIP);
    EXPECT_EQ(Tree(1).top, small_);
    EXPECT_EQ(Tree(0).phase, 6);
    EXPECT_EQ(Tree(0).top, full_);
    // Felling a tree here marks it for the server.
    EXPECT_EQ(Hit(NetCliWorld.firstTree, 3, 0), 1);
    EXPECT_EQ(NetCliWorld.treeMask, 0b100u);
    EXPECT_EQ(NetCliWorld.treesFelled, 0b001u);
    // Longer than the burn and the longest wait of a tree in a campaign together, so a tree that
    // still grew back by itself would be caught.
    WH_RunTicks(1000);
    EXPECT_EQ(Tree(0).phase, NO_PHASE) << "a felled tree waits for the server";
    EXPECT_EQ(Tree(1).phase, NO_PHASE);
    // The server restores tree 1 and fells tree 2 elsewhere.
    NetCli_TreesStatesChanged(0b010);
    EXPECT_EQ(NetCliWorld.treeMask, 0b010u);
    EXPECT_EQ(Tree(2).energy, 0);
    WH_RunTicks(1);
    EXPECT_EQ(Tree(1).phase, 0) << "grows at the next Move";
    EXPECT_EQ(Tree(2).phase, 7) << "catches fire at the next Move";
    // A tree restored while it burns keeps the difference until a later message finds it gone.
    NetCli_TreesStatesChanged(0b110);
    EXPECT_EQ(NetCliWorld.treeMask, 0b010u);
    // A burn lasts 26 ticks, so after 40 tree 2 is gone and the same message can take effect.
    WH_RunTicks(40);
    EXPECT_EQ(Tree(2).phase, NO_PHASE);
    NetCli_TreesStatesChanged(0b110);
    EXPECT_EQ(NetCliWorld.treeMask, 0b110u);
    WH_RunTicks(1);
    EXPECT_EQ(Tree(2).phase, 0);
}

TEST_F(NetTrees, TheSixtyFourthTreeIsTheTopBitAndBitsStayWithinTheTrees) {
    LoadTrees(64);
    NetCli_InitTrees(~uint64_t(0));
    Hit(NetCliWorld.firstTree + 63, 3, 0);
    EXPECT_EQ(NetCliWorld.treesFelled, uint64_t(1) << 63) << "bit 31 of the second word";
    EXPECT_EQ(NetCliWorld.treeMask, ~uint64_t(0) >> 1);
    // A count beyond the trees placed reaches no other record.
    const int other = NetCliWorld.firstTree + 64;
    ObjectsArray[other].energy = 77;
    NetCliWorld.treeCount = 200;
    NetCli_TreesStatesChanged(0);
    NetCli_InitTrees(0);
    EXPECT_EQ(ObjectsArray[other].energy, 77);
    EXPECT_EQ(Tree(63).phase, NO_PHASE);
    // A tree outside the counted ones is felled without touching the masks.
    NetCliWorld.treeCount = 64;
    // Puts all 64 trees back on their feet with the true count, so that tree 5 can be hit after
    // the count has been cut to 2.
    NetCli_InitTrees(~uint64_t(0));
    NetCliWorld.treeCount = 2;
    EXPECT_EQ(Hit(NetCliWorld.firstTree + 5, 3, 0), 1);
    EXPECT_EQ(Tree(5).energy, 0);
    EXPECT_EQ(NetCliWorld.treesFelled, 0u);
    EXPECT_EQ(NetCliWorld.treeMask, ~uint64_t(0));
}

TEST_F(Statics, AFireFlowerSpitsCrackersCollapsesAndGrowsAgain) {
    Load(GS_CAMPAIGN, {Line("FlowerA", "-", 255, 0, 100, 100, 45)});
    const int f = Find(T_FLOWER_A);
    const Object& o = ObjectsArray[f];
    const int32_t scale = Scale(190, 40);
    // With a scale of 12454 the top runs between 249080 and 15567 and the base between 49816 and
    // 3113. The small sizes are a sixteenth of the full ones, rounded down.
    const int32_t fullTop = Half(40, scale), smallTop = fullTop / 16;
    const int32_t fullBase = Half(8, scale), smallBase = fullBase / 16;
    EXPECT_EQ(o.flags, OF_DELETED);
    EXPECT_EQ(o.heading, 512);
    EXPECT_EQ(o.scale, scale);
    EXPECT_EQ(o.z, Ground() + fullBase);
    int first = 0;
    for (int t = 1; t <= 460 && first == 0; t++) {
        const int before = Souls(ST_CRACKER);
        WH_RunTicks(1);
        // Stays 0 if no cracker comes within 460 ticks, and the lower bound below then fails.
        first = Souls(ST_CRACKER) > before ? t : 0;
    }
    EXPECT_GE(first, 126);
    EXPECT_LE(first, 449);
    Hit(f, 5, 0);
    WH_RunTicks(1);
    EXPECT_EQ(o.top, fullTop) << "full size for the rest of the tick it fell in";
    int phase = o.phase;
    // The collapse has 14 steps, with n as the steps left after the Move. At n = 13 the top is
    // 15567 + 13 x 233513 / 14 = 232400, while z still uses the full base.
    for (int n = 13; n >= 1; n--) {
        WH_RunTicks(1);
        EXPECT_EQ(o.top, smallTop + n * (fullTop - smallTop) / 14) << n;
        // the height is set before the Move shrinks the base: the previous tick's base
        EXPECT_EQ(o.z, Ground() + smallBase + (n + 1) * (fullBase - smallBase) / 14) << n;
        if (o.phase != phase) {
            // Adding 12 modulo 13 is one step back, and frame 0 wraps to 12.
            EXPECT_EQ(o.phase, (phase + 12) % 13) << "the animation runs backward";
            phase = o.phase;
        }
    }
    WH_RunTicks(1);
    EXPECT_EQ(o.phase, NO_PHASE);
    EXPECT_EQ(Hit(f, 1, 0), 0) << "a gone flower cannot be hit";
    EXPECT_FALSE(AnybodyHereProbe(o.x, o.y, o.z, f));
    int gone = 0;
    while (o.phase == NO_PHASE && gone < 600) {
        WH_RunTicks(1);
        gone++;
    }
    EXPECT_GE(gone, 94);
    EXPECT_LE(gone, 525);
    EXPECT_EQ(o.top, smallTop);
    EXPECT_EQ(o.scale, scale / 16);
    EXPECT_TRUE(InCellMap(f));
    std::vector<int> changes;
    phase = o.phase;
    // Growth takes 40 ticks in even steps, worked out from the small size each time so that
    // rounding does not pile up. Tick 40 is checked after the loop.
    for (int g = 1; g < 40; g++) {
        WH_RunTicks(1);
        EXPECT_EQ(o.top, smallTop + g * (fullTop - smallTop) / 40) << g;
        if (o.phase != phase) {
            changes.push_back(g);
            phase = o.phase;
        }
    }
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes[1] - changes[0], 3) << "three ticks a frame while growing";
    WH_RunTicks(1);
    EXPECT_EQ(o.top, fullTop);
    EXPECT_EQ(o.scale, scale);
}

} // namespace
