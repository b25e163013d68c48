// The enemy factory: it keeps its army's count of its type up to twice the mission's, replacing the
// killed; the made enemies stand at a door facing away, with the factory's role; its load errors; a
// battle's factory cannot be destroyed, another's dies in a blast with six craters.
#include "tests/world/convoy_world.h"

#include "world/enemies/enemy.h"
#include "world/enemies/factory.h"
#include "world/shots/shots.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Factories : public ConvoyWorld {
  protected:
    void SetUp() override {
        // The base set-up runs first; the mesh draws and solid land are cleared on top of it,
        // since a test below reads the last mesh drawn.
        ConvoyWorld::SetUp();
        WH_MeshDrawReset();
        LandSolid.fill(0);
    }
    static std::string Hero() { return WH_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 100, 100, 0); }
    // Returns indices into ObjectsArray, in the order of ObjList, so they can be used to reach the
    // objects afterwards.
    static std::vector<int> Walkers(int army) {
        std::vector<int> w;
        for (int p = 0; p < ObjCount; p++) {
            const Object& o = ObjectsArray[ObjList[p]];
            if (o.type == OT_WALKER && o.army == army) {
                w.push_back(ObjList[p]);
            }
        }
        return w;
    }
};

TEST_F(Factories, ThreeWalkersAreKeptAtSixAndAKilledOneIsReplaced) {
    LoadAs(GS_CAMPAIGN, {Hero(), Tagged("FactA", "D", 1, 500, 500, 4), Tagged("Walker", "D", 1, 530, 470, 0),
                         Tagged("Walker", "D", 1, 470, 530, 0), Tagged("Walker", "D", 1, 540, 540, 0)});
    const int factory = Find("FactA");
    ASSERT_GE(factory, 0);
    // The limit is fixed from the three walkers placed for this army: 2 x 3 = 6.
    EXPECT_EQ(FactoryWords(&ObjectsArray[factory]).limit, 6);
    const std::vector<int> placed = Walkers(1);
    ASSERT_EQ(placed.size(), 3u);
    int born = 0;
    // Runs with each tick and clears the events at its end, so the counts are those of one tick:
    // one birth at most, with its 28 sparks.
    auto watch = [&] {
        const int births = int(std::count(WH_Events().begin(), WH_Events().end(), "sound EnemyBorn"));
        if (births > 0) {
            EXPECT_EQ(births, 1);
            EXPECT_EQ(std::count(WH_Events().begin(), WH_Events().end(), "soul SparkFa"), 28);
            // A new object is appended to the list, so the last entry is the walker just made.
            const Object& w = ObjectsArray[ObjList[ObjCount - 1]];
            EXPECT_EQ(w.type, OT_WALKER);
            EXPECT_EQ(w.army, 1);
            EXPECT_TRUE(w.flags & OF_DESTROY) << "a 'D' factory makes 'D' enemies";
            born++;
        }
        WH_EventsReset();
    };
    // Drops the events of the loading, which the first call of watch would otherwise count.
    WH_EventsReset();
    WH_RunGameTicks(3000, watch);
    EXPECT_EQ(born, 3);
    EXPECT_EQ(Walkers(1).size(), 6u) << "kept at twice the placed";
    // The factory, the three placed walkers and the three made ones all carry 'D' and count as
    // objects to destroy.
    EXPECT_EQ(MisStat.destroyCreated, 1 + 6);
    // A walker killed (its next tick is its death): replaced at the next production, within one period
    // (360 to 396 ticks here).
    Object& victim = ObjectsArray[placed[1]];
    // Puts the walker in the state a killing hit leaves, energy 0 and OF_DELETED, without needing
    // a shot.
    victim.energy = 0;
    victim.flags |= OF_DELETED;
    // Waits for the walker's removal, 50 ticks at most, with watch still counting so that no birth
    // in between is missed.
    for (int t = 0; t < 50 && Walkers(1).size() == 6; t++) {
        WH_RunGameTicks(1, watch);
    }
    ASSERT_EQ(Walkers(1).size(), 5u);
    EXPECT_EQ(MisStat.destroyDestroyed, 1);
    // 400 ticks exceed the longest period of 396, so one production is sure to fall due.
    WH_RunGameTicks(400, watch);
    EXPECT_EQ(born, 4);
    EXPECT_EQ(Walkers(1).size(), 6u);
    // 800 ticks cover two of the longest periods, 2 x 396 = 792, so a production over the limit
    // would have shown.
    WH_RunGameTicks(800, watch);
    EXPECT_EQ(born, 4) << "no more than six";
    // It is drawn as its mesh.
    ASSERT_FALSE(WH_MeshDraws().empty());
    EXPECT_EQ(WH_MeshDraws().back().mesh, "models\\factory.3do");
    EXPECT_EQ(WH_MeshDraws().back().x, 500 << 16);
}

// Each door in turn, its draw forced: the made enemy stands 17.8 units out, cut to whole units, and
// faces away (door 0 at 0 degrees, door 1 at 90, ...); the birth's sound plays at the factory.
TEST_F(Factories, EachDoorPlacesItsEnemyFacingAway) {
    struct Door {
        int dx, dy; // whole units from the factory at (300, 700)
        int32_t heading;
    };
    // The cut comes after the offset is added, which makes the sides uneven: 300 + 17.8 = 317.8
    // becomes 317, but 300 - 17.8 = 282.2 becomes 282, hence 17 and -18.
    const Door doors[4] = {{17, 0, 0}, {0, 17, 1024}, {-18, 0, 2048}, {0, -18, 3072}};
    WH_ObjTypeOverride still(OT_FROG); // seen where it was made
    still.entry.Move = [] {};
    for (int d = 0; d < 4; d++) {
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(ConvoySampleSizes);
        Load({Line("FactA", 2, 300, 700, 5), Line("Frog", 2, 100, 100, 0)});
        const int factory = Find("FactA");
        FactoryArea& a = FactoryWords(&ObjectsArray[factory]);
        // The timer runs out on the single tick run below.
        a.productionTimer = 1;
        // Keeps the sparks from falling due on the same tick, so the door's draw stays the second.
        a.sparkTimer = 100;
        // A seed whose second draw (after the period's) picks door d.
        uint32_t seed = 1;
        // Looking ahead does not step the generator, so when the loop ends the found seed is still
        // in force for the tick.
        for (;; seed++) {
            SetRandomSeed(seed);
            if (NextDraws(2)[1] % 4 == d) {
                break;
            }
        }
        const size_t sounds = WH_SoundsPlayed().size();
        WH_RunTicks(1);
        // The second Frog is the made one; the first is the one placed so that the army has the
        // type.
        const int made = Find("Frog", 1);
        ASSERT_GE(made, 0) << "door " << d;
        EXPECT_EQ(ObjectsArray[made].x, (300 + doors[d].dx) << 16) << "door " << d;
        EXPECT_EQ(ObjectsArray[made].y, (700 + doors[d].dy) << 16) << "door " << d;
        EXPECT_EQ(ObjectsArray[made].heading, doors[d].heading) << "door " << d;
        EXPECT_EQ(ObjectsArray[made].flags & OF_DESTROY, 0) << "a factory without 'D' makes plain enemies";
        ASSERT_EQ(WH_SoundsPlayed().size(), sounds + 1);
        EXPECT_EQ(WH_SoundsPlayed().back().name, "EnemyBorn");
        EXPECT_EQ(WH_SoundsPlayed().back().x, 300 << 16);
    }
}

TEST_F(Factories, UnknownProductionsAndArmiesWithoutTheTypeEndTheMission) {
    struct Case {
        int production;
        std::vector<std::string> others;
        const char* error;
    };
    // 13 and -1 lie outside the known productions. Production 4 needs a Walker and 11 a WalkerB of
    // the factory's own army: army 2's Walker does not count for army 1. The last case loads
    // without an error.
    const Case cases[] = {
        {13, {Line("Walker", 1, 520, 520, 0)}, "ERROR: Factory: unknown production"},
        {-1, {Line("Walker", 1, 520, 520, 0)}, "ERROR: Factory: unknown production"},
        {4, {}, "ERROR: Factory: no required objects"},
        {4, {Line("Walker", 2, 520, 520, 0)}, "ERROR: Factory: no required objects"},
        {11, {Line("Walker", 1, 520, 520, 0)}, "ERROR: Factory: no required objects"},
        {11, {Line("WalkerB", 1, 520, 520, 0)}, "no report"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh world, as a load that ended in a fatal error may leave
        // objects behind.
        WH_WorldReset(GS_BATTLE, 1);
        WH_PicSetProvider(ConvoySampleSizes);
        std::vector<std::string> lines = c.others;
        lines.push_back(Line("FactA", 1, 500, 500, c.production));
        EXPECT_EQ(FatalOf([&] { Load(lines); }), c.error) << "production " << c.production;
    }
}

TEST_F(Factories, InABattleNothingDestroysItElsewhereItDiesWithSixCraters) {
    for (const int state : {GS_BATTLE, GS_CAMPAIGN}) {
        WH_WorldReset(state, 1);
        WH_PicSetProvider(ConvoySampleSizes);
        LandSolid.fill(0);
        std::vector<std::string> lines = {Tagged("FactA", "D", 1, 500, 500, 0), Line("Bee", 1, 540, 540, 0)};
        if (state != GS_BATTLE) {
            lines.push_back(Hero());
        }
        LoadAs(state, lines);
        const int factory = Find("FactA");
        Object& o = ObjectsArray[factory];
        const bool battle = state == GS_BATTLE;
        // In a battle the flag is set on a live factory, so here OF_DELETED alone does not mean
        // that it is dying.
        EXPECT_EQ(bool(o.flags & OF_DELETED), battle) << "searches pass over a battle's factory";
        const int shooter = Target(0, 600 * EU, 600 * EU, 0);
        const int bullet = WH_PutSoul(ST_BULLET, o.x, o.y, o.z, 0, 0, shooter);
        SoulArray[bullet].shooter = uint8_t(shooter);
        CurSoulIndex = bullet;
        // The type's Hit takes no arguments: it reads the current object, the current soul and
        // HitDamage.
        CurObjIndex = factory;
        HitDamage = 30;
        EXPECT_EQ(ObjTypes[OT_FACTA].Hit(), 1);
        EXPECT_EQ(o.energy, 200 - 30);
        EXPECT_EQ(o.target, shooter);
        // Exactly the remaining 170. Elsewhere this kills; in a battle the killing hit leaves the
        // energy at 170, although the first hit of 30 did count.
        HitDamage = 200 - 30;
        EXPECT_EQ(ObjTypes[OT_FACTA].Hit(), 1);
        DelWeapon(bullet);
        EXPECT_EQ(o.energy, battle ? 200 - 30 : 0) << "state " << state;
        // The hits' own events are dropped, so the list below starts with the death on the next
        // tick.
        WH_EventsReset();
        WH_RunGameTicks(1);
        const std::vector<std::string>& e = WH_Events();
        if (battle) {
            EXPECT_EQ(std::count(e.begin(), e.end(), "sound ExplodeMesh"), 0);
            EXPECT_EQ(Find("FactA"), factory);
            continue;
        }
        // The blast's sound, the explosion, six craters and the energy bonus make nine events at
        // least; the check must stop the test before the list is indexed.
        ASSERT_GE(e.size(), 9u);
        EXPECT_EQ(e[0], "sound ExplodeMesh");
        EXPECT_EQ(e[1], "soul Explode");
        for (size_t i = 2; i < 8; i++) {
            EXPECT_EQ(e[i], "soul Action") << "crater " << i - 2;
        }
        EXPECT_EQ(e.back(), "soul BonEnergy");
        EXPECT_EQ(Find("FactA"), -1);
        EXPECT_EQ(MisStat.destroyDestroyed, 1);
    }
}

} // namespace
