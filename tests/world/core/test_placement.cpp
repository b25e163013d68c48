// Mission placement: line conversion, the difficulty and mode filters, guards and limits.
#include "tests/world/world_test.h"
#include "tools/mkdata/mkstatics.h"

#include "world/core/cellmap.h"
#include "world/core/drawlist.h"
#include "world/core/elemlist.h"
#include "world/core/networld.h"
#include "world/core/placement.h"

#include <cstring>
#include <fstream>

using Placement = WorldTest;

// Builds small mission texts, loads them into a reset world and compares the resulting objects,
// soul objects, counters and fatal reports with expected values. A text goes into a List, the
// skill and mode filters erase lines from its sections, and the lines left become records in
// ObjectsArray and SoulArray. The world state chosen at reset decides the rules: 5 is a
// single-player mission, 3 a battle and 6 a network game. Because erasing a line changes the order
// of the rest, many expected indices depend on where the Player line stands in the text.
static std::string Obj(const std::string& type, int army, int x, const std::string& skill = "+++",
                       const std::string& tag = "NONE", const std::string& guard = "NONE") {
    // Fields no caller varies are fixed: role "-", flag 0, y 10 and angle 0, so objects differ in
    // position by x alone.
    return WH_ObjLine(type, "-", skill, army, 0, tag, guard, x, 10, 0);
}

// A single-player load without a Player line stops with "No birth points", so cases that test
// something else include this one.
static const std::string kPlayer = Obj("Player", 0, 1);

TEST_F(Placement, LineConversion) {
    struct Case {
        std::string line;
        uint8_t role, army, flag;
        std::string tag, guard;
        int16_t x, y, angle;
        int32_t e1, e2, e3;
    };
    // The rows cover the edges of each field. Role letters match in either case and an unknown one
    // gives 0; army 15 is kept, while 16 and 255 both become 255; flag 7 becomes 1. Tags are cut
    // to four characters, and NONE in any case means an empty tag. Missing extra values are 0, and
    // x is narrowed to 16 bits, so 70000 becomes 70000 - 65536 = 4464.
    const Case cases[] = {
        {"Bld_A D +++ 15 7 ABCDEF none 100 -200 90", 'D', 15, 1, "ABCD", "", 100, -200, 90, 0, 0, 0},
        {"Bld_A s +++ 16 0 NONE Ab 1 2 3 4 5 6", 'S', 255, 0, "", "Ab", 1, 2, 3, 4, 5, 6},
        {"Bld_A x +++ 255 0 none NoNe 1 2 3 -4", 0, 255, 0, "", "", 1, 2, 3, -4, 0, 0},
        {"Bld_A d +++ 0 0 T1 T2 70000 2 3", 'D', 0, 0, "T1", "T2", int16_t(70000), 2, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        List list;
        WH_FillList(list, "[PlaceObjects]\n" + c.line + "\n");
        // Index 0 is the section's own element, so its first line is at index 1.
        ObjectPlace p;
        ConvertObj2Place(&FindSection(list, "[PlaceObjects]")[1], &p);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(p.type, 58);
        EXPECT_EQ(p.role, c.role);
        EXPECT_EQ(p.army, c.army);
        EXPECT_EQ(p.flag, c.flag);
        // A tag of four characters fills the bytes read here with no terminator among them, so the
        // length is bounded.
        EXPECT_EQ(std::string(p.tag, strnlen(p.tag, 4)), c.tag);
        EXPECT_EQ(std::string(p.guardTag, strnlen(p.guardTag, 4)), c.guard);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.angle, c.angle);
        EXPECT_EQ(p.extra1, c.e1);
        EXPECT_EQ(p.extra2, c.e2);
        EXPECT_EQ(p.extra3, c.e3);
    }
}

TEST_F(Placement, SkillStrings) {
    struct Case {
        int level;
        const char* skill;
        std::string want; // "kept", "removed" or the fatal report
    };
    // The difficulty level picks the character: level 2 reads the last one, so "++-" is removed
    // and "--+" kept. The string must have exactly three characters, but a bad character counts
    // only at the level in use: "+x+" is fatal at level 1 and passes at level 0.
    const Case cases[] = {
        {1, "+-+", "removed"},
        {1, "++-", "kept"},
        {0, "-++", "removed"},
        {2, "++-", "removed"},
        {2, "--+", "kept"},
        {1, "++", "ERROR: Obj Bld_A: Wrong skill"},
        {1, "+x+", "ERROR: Obj Bld_A: Wrong skill"},
        {0, "+x+", "kept"},
        {1, "++++", "ERROR: Obj Bld_A: Wrong skill"},
    };
    for (const Case& c : cases) {
        // The filter takes the difficulty from the world, so the reset has to come before
        // EraseElements.
        WH_WorldReset(5, c.level);
        List list;
        WH_FillList(list, WH_MissionText({Obj("Bld_A", 1, 5, c.skill)}, {}));
        Elem* s = FindSection(list, "[PlaceObjects]");
        std::string got = FatalOf([&] { EraseElements(s, Ob_DelSkill); });
        // FatalOf returns "no report" when nothing fatal happened; then the section's live count
        // tells whether its single line survived.
        if (got == "no report") {
            got = s->liveCount == 1 ? "kept" : "removed";
        }
        EXPECT_EQ(got, c.want) << "level " << c.level << " skill " << c.skill;
    }
    // Soul object lines go through their own filter, which reports with the prefix "Wea" instead
    // of "Obj".
    List list;
    WH_FillList(list, WH_MissionText({}, {"BonEnergy +- 1 2 3"}));
    EXPECT_EQ(FatalOf([&] { EraseElements(FindSection(list, "[PlaceSoulObjects]"), We_DelSkill); }),
              "ERROR: Wea BonEnergy: Wrong skill");
}

TEST_F(Placement, SinglePlayerMission) {
    List list;
    WH_LoadMission(
        list, WH_MissionText({Obj("TankA", 1, 100, "+++", "BOSS"), Obj("Walker", 1, 300, "+++", "W", "BOSS"),
                              Obj("Walker", 2, 400, "+++", "X", "BOSS"), Obj("Exit", 0, 500),
                              Obj("Bld_A", 1, 200, "+-+"), Obj("Navigate", 0, 50), kPlayer},
                             {WH_SoulLine("BonEnergy", "+++", 7, 8, 30),
                              WH_SoulLine("BonGMachineGun", "+-+", 9, 9, 1)}));
    // The hero first, then the remaining lines in section order (each erased line took
    // the last line's place, and the filtered lines were the last ones).
    struct Want {
        int type, x, army;
    };
    // The hero is expected at x 0 although its Player line says 1. The Navigate line yields no
    // object, and Bld_A goes because its skill string has '-' at level 1.
    const Want want[] = {{0, 0, 0}, {18, 100, 1}, {26, 300, 1}, {26, 400, 2}, {1, 500, 0}};
    ASSERT_EQ(ObjCount, int(std::size(want)));
    EXPECT_EQ(FirstPlacedObject, 1);
    for (int i = 0; i < ObjCount; i++) {
        EXPECT_EQ(ObjectsArray[i].type, want[i].type) << "object " << i;
        // Positions are fixed point with 16 fraction bits, so the shift gives back the whole units
        // of the mission line.
        EXPECT_EQ(ObjectsArray[i].x >> 16, want[i].x) << "object " << i;
        EXPECT_EQ(ObjectsArray[i].army, want[i].army) << "object " << i;
    }
    ASSERT_EQ(SoulCount, 1) << "the machine-gun bonus is filtered out at difficulty 1";
    EXPECT_EQ(SoulArray[0].type, 24);
    EXPECT_EQ(SoulArray[0].x, 7 << 16);
    // The tank and both walkers count as enemies, so army 2 is included as well as army 1.
    EXPECT_EQ(MisStat.enemyPlaced, 3);
    EXPECT_EQ(MisStat.ownPlaced, 0) << "the exit counts in no statistics";
    // Placed objects are in the cell map.
    EXPECT_EQ(ObjCellMap[0][CellNumbW(100, 10, 0, 0)], 1);
}

// Captures the guard each Place handler receives.
namespace {
// The handler gets no context argument, so its results and the handler it replaces are kept at
// file scope.
std::vector<int32_t> g_guards;
ObjPlaceFn g_walkerPlace = nullptr;
int CaptureGuard(Object* o, ObjectPlace* p) {
    g_guards.push_back(p->guard);
    // Passing the call on lets the walker be placed as usual, so later lines still find it as a
    // possible guard.
    return g_walkerPlace(o, p);
}
} // namespace

TEST_F(Placement, GuardsResolveToTaggedObjectsOfTheSameArmy) {
    g_guards.clear();
    WH_ObjTypeOverride walker(OT_WALKER);
    // The real handler is saved before it is replaced; in the other order CaptureGuard would call
    // itself without end.
    g_walkerPlace = walker.entry.Place;
    walker.entry.Place = CaptureGuard;
    List list;
    WH_LoadMission(
        list, WH_MissionText({Obj("TankA", 1, 100, "+++", "BOSS"), Obj("Walker", 1, 300, "+++", "W", "BOSS"),
                              Obj("Walker", 2, 400, "+++", "X", "BOSS"), // other army
                              Obj("Walker", 1, 500, "+++", "Y", "boss"), // tags compare exactly
                              Obj("Walker", 1, 600, "+++", "SELF", "SELF"),
                              Obj("Walker", 1, 700, "+++", "Z", "W"), kPlayer},
                             {}));
    // With the Player line last, the others keep their order: hero 0, tank 1, walkers 2 to 6. The
    // first walker finds BOSS at 1 and the last finds W at 2. The three between get 255, the value
    // for no guard: wrong army, wrong letter case, and a tag that matches just the walker itself.
    EXPECT_EQ(g_guards, (std::vector<int32_t>{1, 255, 255, 255, 2}));
}

TEST_F(Placement, BattleMissionDropsPlayersAndExitsAndSoulLines) {
    WH_WorldReset(3, 1);
    List list;
    WH_LoadMission(
        list, WH_MissionText({Obj("Player", 0, 1), Obj("Exit", 0, 2), Obj("TankA", 1, 3), Obj("TankD", 2, 4)},
                             {WH_SoulLine("BonEnergy", "+++", 7, 8, 30)}));
    // Erasing Player moves TankD to the front, and erasing Exit then moves TankA into second
    // place, which gives the types 21 and 18 below.
    ASSERT_EQ(ObjCount, 2) << "no hero, no birth points needed";
    EXPECT_EQ(ObjectsArray[0].type, 21) << "TankD took the erased Player line's place";
    EXPECT_EQ(ObjectsArray[1].type, 18);
    EXPECT_EQ(SoulCount, 0);
}

TEST_F(Placement, NetworkMissionPlacesTreesAndBonusesOnly) {
    WH_WorldReset(6, 1);
    const std::vector<uint8_t> flakes = Mk_FlakePatterns(); // the droppings load the snow's flakes
    // The stream is a temporary that closes at the end of the statement, so the flakes are on disk
    // before the load needs them.
    std::ofstream(MK_FLAKE_FILE, std::ios::binary)
        .write(reinterpret_cast<const char*>(flakes.data()), std::streamsize(flakes.size()));
    List list;
    WH_LoadMission(list, WH_MissionText({kPlayer, Obj("Exit", 0, 2), Obj("TreeA", 255, 3),
                                         Obj("treed", 255, 4), Obj("Droppings", 255, 0)},
                                        {WH_SoulLine("BonEnergy", "+++", 7, 8, 30),
                                         WH_SoulLine("BonARocketLauncher", "+++", 9, 9, 5)}));
    // The 16 players take indices 0 to 15, the trees 16 and 17, and the droppings follow. The soul
    // objects are laid out alike, with the bags at 0 to 15 and the bonuses from 16.
    ASSERT_EQ(ObjCount, 19) << "16 players, two trees, the droppings";
    EXPECT_EQ(NetCliWorld.firstTree, 16);
    EXPECT_EQ(NetCliWorld.treeCount, 2);
    EXPECT_EQ(ObjectsArray[16].type, 69) << "TreeD took the Player line's place";
    EXPECT_EQ(ObjectsArray[17].type, 66);
    EXPECT_EQ(ObjectsArray[18].type, 75);
    EXPECT_EQ(SoulCount, 18) << "16 bags, then the network bonuses";
    EXPECT_EQ(NetCliWorld.bagCount, 16);
    EXPECT_EQ(NetCliWorld.firstBonus, 16);
    EXPECT_EQ(NetCliWorld.bonusCount, 2);
    EXPECT_EQ(SoulArray[17].type, 31);
    EXPECT_TRUE(SoulArray[0].flags & SF_NOCOLLIDE);
}

TEST_F(Placement, MissionErrors) {
    // Each count passes one particular limit. 65 trees or network bonuses exceed 64, and 224 tanks
    // plus the hero exceed 224 objects. 1700 bonuses exceed the 1680 soul objects that can be
    // placed but not the 1920 lines a section may have, which 1921 does.
    std::vector<std::string> trees(65, Obj("TreeB", 255, 1));
    std::vector<std::string> tanks(224, Obj("TankA", 1, 1));
    std::vector<std::string> bonuses(1700, WH_SoulLine("BonEnergy", "+++", 1, 1, 1));
    std::vector<std::string> tooManySouls(1921, WH_SoulLine("BonEnergy", "+++", 1, 1, 1));
    std::vector<std::string> netBonuses(65, WH_SoulLine("BonEnergy", "+++", 1, 1, 1));
    tanks.insert(tanks.begin(), kPlayer);
    trees.insert(trees.begin(), kPlayer);
    struct Case {
        int state;
        std::string text, want;
    };
    // In the syntax reports N is the number of parameters after the type name and i the index of
    // the one that was wanted: the TankA line lacks its angle, so eight are present and index 8 is
    // missing. Rocket is a known type, so in state 5 it fails for want of a Place handler, while
    // state 6 rejects it as a network object.
    const Case cases[] = {
        {5, WH_MissionText({Obj("TankA", 1, 1)}, {}), "ERROR: No birth points"},
        {5, WH_MissionText(tanks, {}), "ERROR: Mis: Too many objects"},
        {5, WH_MissionText({kPlayer, Obj("Tank", 1, 1)}, {}), "ERROR: Unknown O-type: 'Tank'"},
        {5, WH_MissionText({kPlayer, "TankA D +++ 1 0 NONE NONE 5 5"}, {}),
         "ERROR: Elem: Syntax 'TankA' (N=8,i=8)"},
        {5, WH_MissionText({kPlayer}, {WH_SoulLine("Rocket", "+++", 1, 1, 1)}),
         "ERROR: Handler 'Place' not exists"},
        {5, WH_MissionText({kPlayer}, {"BonEnergy +++ 1 2"}), "ERROR: Elem: Syntax 'BonEnergy' (N=3,i=3)"},
        {5, WH_MissionText({kPlayer}, {WH_SoulLine("Bonus", "+++", 1, 1, 1)}),
         "ERROR: Unknown sO-type: 'Bonus'"},
        {5, WH_MissionText({kPlayer}, bonuses), "ERROR: Mis: Too many s-objects"},
        {5, WH_MissionText({kPlayer}, tooManySouls), "ERROR: Mis: Too many s-objects"},
        {6, WH_MissionText({kPlayer, Obj("TankA", 1, 1)}, {}), "ERROR: Mis: Unknown net object"},
        {6, WH_MissionText(trees, {}), "ERROR: Mis: too many trees"},
        {6, WH_MissionText({kPlayer}, netBonuses), "ERROR: Mis: too many net bonuses"},
        {6, WH_MissionText({kPlayer}, {WH_SoulLine("Rocket", "+++", 1, 1, 1)}),
         "ERROR: Mis: Unknown net s-object"},
        {5, "[PlaceObjects]\n" + kPlayer + "\n",
         "ERROR: List: Can't find section [PlaceSoulObjects] in mission.txt"},
    };
    for (const Case& c : cases) {
        // A load cut short by a report can leave records behind, so each case starts from a reset
        // world.
        WH_WorldReset(c.state, 1);
        List list;
        EXPECT_EQ(FatalOf([&] { WH_LoadMission(list, c.text); }), c.want) << "state " << c.state;
        // The counts must stay within their limits even when the load fails, or records would have
        // been written past them.
        EXPECT_LE(ObjCount, MAX_OBJECTS);
        EXPECT_LE(SoulCount, SOUL_LIMIT_NORMAL);
    }
}

// Every limit of placement one below its value and at it.
TEST_F(Placement, LimitsOneBelowAndAtTheirValues) {
    // The result has n + 1 lines, because the Player line is added in front; in single player the
    // hero takes one of the object places.
    auto objs = [](int n, const std::string& line) {
        std::vector<std::string> v(size_t(n), line);
        v.insert(v.begin(), kPlayer);
        return v;
    };
    auto souls = [](int n) {
        return std::vector<std::string>(size_t(n), WH_SoulLine("BonEnergy", "+++", 1, 1, 1));
    };
    struct Case {
        const char* what;
        int state;
        std::string text, want;
        int objects, souls; // counts after a load that passes
    };
    // The network counts include the fixed records: 16 players + 64 trees = 80 objects, and 16
    // bags + 64 bonuses = 80 soul objects. The last two rows show the order of the checks. 1904
    // lines + 16 bags = 1920 pass the section limit and fail later on the 64 bonuses, while 1905 +
    // 16 = 1921 fail at the section limit itself.
    const Case cases[] = {
        // the hero and 223 tanks fill the 224 objects
        {"223 tanks", 5, WH_MissionText(objs(223, Obj("TankA", 1, 1)), {}), "no report", 224, 0},
        {"224 tanks", 5, WH_MissionText(objs(224, Obj("TankA", 1, 1)), {}), "ERROR: Mis: Too many objects", 0,
         0},
        // soul objects placed from the file share the normal limit with everything else
        {"1680 bonuses", 5, WH_MissionText({kPlayer}, souls(1680)), "no report", 1, 1680},
        {"1681 bonuses", 5, WH_MissionText({kPlayer}, souls(1681)), "ERROR: Mis: Too many s-objects", 0, 0},
        // a battle places none, but the section still may not pass 1920 lines
        {"1920 lines in a battle", 3, WH_MissionText({Obj("TankA", 1, 1)}, souls(1920)), "no report", 1, 0},
        {"1921 lines in a battle", 3, WH_MissionText({Obj("TankA", 1, 1)}, souls(1921)),
         "ERROR: Mis: Too many s-objects", 0, 0},
        // network: 64 trees and 64 bonuses, and room for the 16 bags
        {"64 trees", 6, WH_MissionText(objs(64, Obj("TreeA", 255, 1)), {}), "no report", 80, 16},
        {"65 trees", 6, WH_MissionText(objs(65, Obj("TreeA", 255, 1)), {}), "ERROR: Mis: too many trees", 0,
         0},
        {"64 net bonuses", 6, WH_MissionText({kPlayer}, souls(64)), "no report", 16, 80},
        {"65 net bonuses", 6, WH_MissionText({kPlayer}, souls(65)), "ERROR: Mis: too many net bonuses", 0, 0},
        {"1904 net lines: room for the bags", 6, WH_MissionText({kPlayer}, souls(1904)),
         "ERROR: Mis: too many net bonuses", 0, 0},
        {"1905 net lines", 6, WH_MissionText({kPlayer}, souls(1905)), "ERROR: Mis: Too many s-objects (net)",
         0, 0},
    };
    for (const Case& c : cases) {
        WH_WorldReset(c.state, 1);
        List list;
        EXPECT_EQ(FatalOf([&] { WH_LoadMission(list, c.text); }), c.want) << c.what;
        // Rows that expect a report carry zeros as their counts, and these are not compared.
        if (c.want == "no report") {
            EXPECT_EQ(ObjCount, c.objects) << c.what;
            EXPECT_EQ(SoulCount, c.souls) << c.what;
        }
    }
}

namespace {
std::vector<std::string> g_place2;
int RecordPlace2(Object* o, int pass) {
    // The distance from the start of the array is the record's index, so the log names records and
    // not their place in the live list.
    g_place2.push_back("object " + std::to_string(o - ObjectsArray) + " pass " + std::to_string(pass));
    return 1;
}
int RecordSoulPlace2(SoulObject* s) {
    g_place2.push_back("soul " + std::to_string(s - SoulArray));
    return 1;
}
} // namespace

// The second passes call every live object's Place2 with pass 0, then every one with pass 1, in
// live-list order, then every soul object's.
TEST_F(Placement, SecondPassesVisitEveryLiveRecord) {
    // These types cover all the records the mission below creates, so each visit is logged. Soul
    // type 24 is BonEnergy.
    WH_ObjTypeOverride player(OT_PLAYER), tank(OT_TANKA), bld(OT_BLD_A);
    WH_SoulTypeOverride energy(24);
    for (ObjType* t : {&player.entry, &tank.entry, &bld.entry}) {
        t->Place2 = RecordPlace2;
    }
    energy.entry.Place2 = RecordSoulPlace2;
    List list;
    WH_FillList(list, WH_MissionText({kPlayer, Obj("TankA", 1, 2), Obj("Bld_A", 1, 3), Obj("TankA", 1, 4)},
                                     {WH_SoulLine("BonEnergy", "+++", 7, 8, 30),
                                      WH_SoulLine("BonEnergy", "+++", 9, 9, 5)}));
    // The load is done step by step, types before records, so that an object can be deleted before
    // the second passes are called.
    InitObjectTypes(list);
    InitObjectTypes2(list);
    PlaceObjects(list);
    PlaceSoulObjects(list);
    ASSERT_EQ(ObjCount, 4);
    // Deleting moves the last live entry into the gap while records keep their indices. Live order
    // now differs from array order, so a pass walking the array by index would log 0 2 3 and fail.
    DelObject(1); // the live list becomes 0 3 2
    // Drops whatever was logged before this point, so the comparison covers just the three calls
    // below.
    g_place2.clear();
    Place2Objects(0);
    Place2Objects(1);
    Place2SoulObjects();
    EXPECT_EQ(g_place2, (std::vector<std::string>{"object 0 pass 0", "object 3 pass 0", "object 2 pass 0",
                                                  "object 0 pass 1", "object 3 pass 1", "object 2 pass 1",
                                                  "soul 0", "soul 1"}));
}
