// Registries, type tables and look-up, the load passes, statistics and repair.
#include "tests/world/world_test.h"

#include "common/cp866.h"
#include "world/core/cellmap.h"
#include "world/core/elemlist.h"
#include "world/core/objects.h"
#include "world/worldsvc.h"

#include <set>
#include <string>
#include <vector>

using Registry = WorldTest;

// Drives the world's object and soul registries, type tables, load passes, mission counters and
// repair through their global arrays, then compares the results with fixed numbers. Objects keep a
// stable index and are reached through the list ObjList, while soul records are packed and move
// when one is freed. Tests that add records count on the registries being empty at the start,
// since they expect the first index to be 0. The load-pass test puts its own handlers into the
// type tables, and these log to the shared g_calls, which has to be cleared before each pass.
// Expected fatal errors are compared as text through FatalOf.
TEST_F(Registry, ObjectTableFillsTo224AndReusesTheFreedSlot) {
    for (int i = 0; i < MAX_OBJECTS; i++) {
        ASSERT_EQ(AddObject(), i) << "object " << i;
    }
    // A full table is an ordinary result, reported as -1, and not a fatal error.
    EXPECT_EQ(AddObject(), -1);
    // Freeing list position 5 swaps the last live index into it.
    ObjectsArray[5].flags = OF_NOCLIP; // not linked, so no unlink
    // Values unlike those of a freed record, so that the checks below show DelObject resetting
    // type and army to 255 and energy to 0.
    ObjectsArray[5].type = OT_BOATA;
    ObjectsArray[5].army = 2;
    ObjectsArray[5].energy = 9;
    // The argument is a position in ObjList, not an object index. The two agree here only because
    // the list was filled in order and nothing was deleted before.
    DelObject(5);
    EXPECT_EQ(ObjCount, MAX_OBJECTS - 1);
    EXPECT_EQ(ObjList[5], MAX_OBJECTS - 1) << "last live index moves into the freed position";
    EXPECT_EQ(ObjectsArray[5].type, 255);
    EXPECT_EQ(ObjectsArray[5].army, 255);
    EXPECT_EQ(ObjectsArray[5].energy, 0);
    EXPECT_EQ(ObjectsArray[5].flags, OF_DELETED);
    // The freed index was parked just behind the live part of the list, at position 223, and that
    // is where the next AddObject takes its index from.
    EXPECT_EQ(AddObject(), 5) << "the index just freed is reused";
    // The table is full again, so ObjCount is 224, one past the last live position and the first
    // value that DelObject must refuse.
    EXPECT_EQ(FatalOf([] { DelObject(ObjCount); }), "INTERNAL ERROR: DelObject 224");
}

// A deletion swaps the last live index into the gap and puts the freed index right behind the live
// part. The list therefore stays a permutation of all indices, and its order is not the order of
// creation once something was deleted.
TEST_F(Registry, DeletionOrderOfTheLiveList) {
    for (int i = 0; i < 6; i++) {
        WH_PutObject(OT_TANKA, 0, 0, 0, 0, 0, 0, true);
    }
    DelObject(1); // 0 5 2 3 4 | 1
    // Position 0 still holds index 0. The last live entry, index 4 at position 4, takes its place,
    // and 0 lands in front of the 1 freed earlier.
    DelObject(0); // 4 5 2 3 | 0 1
    const uint8_t want[] = {4, 5, 2, 3, 0, 1};
    for (int p = 0; p < 6; p++) {
        EXPECT_EQ(ObjList[p], want[p]) << "list position " << p;
    }
    // The free part is read from its front, so indices come back last freed first: 0, then 1.
    EXPECT_EQ(AddObject(), 0);
    EXPECT_EQ(AddObject(), 1);
}

// Unlike an object, a soul has no stable index: DelWeapon fills the gap with the last record, so
// an index kept across a deletion may name another soul or none.
TEST_F(Registry, SoulLimitsAndPackedRelease) {
    for (int i = 0; i < SOUL_LIMIT_NORMAL; i++) {
        ASSERT_EQ(AddWeapon(), i);
    }
    EXPECT_EQ(AddWeapon(), -1) << "the last 240 records are kept for shots";
    // The high limit opens the reserved tail, and new records simply continue the numbering from
    // SOUL_LIMIT_NORMAL.
    SetAddOthObjLimitHigh();
    for (int i = SOUL_LIMIT_NORMAL; i < MAX_SOUL_OBJECTS; i++) {
        ASSERT_EQ(AddWeapon(), i);
    }
    EXPECT_EQ(AddWeapon(), -1);
    // Going back to the normal limit drops no records. It only stops new ones until the count has
    // fallen far enough.
    SetAddOthObjLimitNormal();
    // 777 marks the last record, so that it can be recognised after its move to index 3.
    SoulArray[MAX_SOUL_OBJECTS - 1].x = 777;
    DelWeapon(3);
    EXPECT_EQ(SoulCount, MAX_SOUL_OBJECTS - 1);
    EXPECT_EQ(SoulArray[3].x, 777) << "the last record moves into the freed index";
    // The new last record gets a mark of its own. If freeing it copied anything into index 3, the
    // 777 there would be lost.
    SoulArray[SoulCount - 1].x = 555;
    DelWeapon(SoulCount - 1);
    EXPECT_EQ(SoulCount, MAX_SOUL_OBJECTS - 2);
    EXPECT_EQ(SoulArray[3].x, 777) << "freeing the last record only shortens the array";
    // Two records were freed, but the count is only 2 below the maximum, while the normal limit
    // lies 240 below it.
    EXPECT_EQ(AddWeapon(), -1) << "still above the normal limit";
    // Setting the count to 0 empties the array without touching its records, so this stale 1 is
    // still in place when index 0 is handed out again.
    SoulArray[0].x = 1;
    SoulCount = 0;
    EXPECT_EQ(AddWeapon(), 0);
    EXPECT_EQ(SoulArray[0].x, 0) << "a new record is zeroed";
}

TEST_F(Registry, TypeLookUpIgnoresLetterCase) {
    struct Case {
        const char* name;
        int want;
    };
    // Mixed spellings with the expected type number, which is the row's position in the table.
    const Case objects[] = {{"TankA", 18}, {"tanka", 18}, {"TANKA", 18}, {"tAnKa", 18},     {"player", 0},
                            {"Sub_C", 7},  {"pop_l", 42}, {"Tur_K", 53}, {"Droppings", 75}, {"FLOWERB", 71}};
    for (const Case& c : objects) {
        EXPECT_EQ(GetObjTypeByName(c.name), c.want) << c.name;
    }
    const Case souls[] = {
        {"action", 0}, {"ROCKET", 8}, {"FxPuff", 20}, {"bonenergy", 24}, {"BonGMineLauncher", 44}};
    for (const Case& c : souls) {
        EXPECT_EQ(GetWeaTypeByName(c.name), c.want) << c.name;
    }
    // Every name of both tables finds its own entry, and names are unique.
    std::set<std::string> seen;
    for (int t = 0; t < N_OBJ_TYPES; t++) {
        EXPECT_EQ(GetObjTypeByName(ObjTypes[t].name), t) << ObjTypes[t].name;
        // insert().second is false when the name is already in the set, which would mean two rows
        // with the same spelling.
        EXPECT_TRUE(seen.insert(ObjTypes[t].name).second) << ObjTypes[t].name;
    }
    // Soul names need no set of their own: a name used twice gives one number and could not match
    // both rows.
    for (int t = 0; t < N_SOUL_TYPES; t++) {
        EXPECT_EQ(GetWeaTypeByName(SoulObjTypes[t].name), t) << SoulObjTypes[t].name;
    }
}

TEST_F(Registry, UnknownNamesAndBadMarksAreFatal) {
    // "Tank" is only the beginning of several names, so the look-up has to compare whole names and
    // must not accept a prefix.
    EXPECT_EQ(FatalOf([] { GetObjTypeByName("Tank"); }), "ERROR: Unknown O-type: 'Tank'");
    EXPECT_EQ(FatalOf([] { GetObjTypeByName(""); }), "ERROR: Unknown O-type: ''");
    // The two tables are separate name spaces: TankA is a valid object type but no soul type.
    EXPECT_EQ(FatalOf([] { GetWeaTypeByName("TankA"); }), "ERROR: Unknown sO-type: 'TankA'");
    // Soul types run from 0 to 44, so 45 and -1 are the nearest numbers outside the table on
    // either side.
    EXPECT_EQ(FatalOf([] { MarkUsedSoulObjType(45); }), "ERROR: Mark used SObT");
    EXPECT_EQ(FatalOf([] { MarkUsedSoulObjType(-1); }), "ERROR: Mark used SObT");
    EXPECT_EQ(FatalOf([] { MarkUsedGunType(10); }), "ERROR: Mark used GunT");
}

TEST_F(Registry, TablesKeepTheirClassesAndSoulHitSlots) {
    struct Case {
        int type, cls, maxEnergy, repair;
    };
    // Sample rows in the order type, armour class, maximum energy, repair step. Type 18, for
    // example, has class 1, at most 160 energy and gains 3 per repair.
    const Case cases[] = {{0, 3, 100, 0},   {1, 1, 0, 0},   {4, 0, 35, 2},    {7, 0, 90, 3},
                          {18, 1, 160, 3},  {25, 0, 65, 2}, {27, 1, 54, 3},   {45, 1, 110, 2},
                          {54, 1, 200, 10}, {62, 0, 50, 4}, {64, 1, 190, 15}, {69, 2, 3, 0},
                          {71, 2, 2, 0},    {75, 1, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ObjTypes[c.type].armourClass, c.cls) << ObjTypes[c.type].name;
        EXPECT_EQ(ObjTypeMaxEnergy(c.type), c.maxEnergy) << ObjTypes[c.type].name;
        EXPECT_EQ(ObjTypeRepairStep(c.type), c.repair) << ObjTypes[c.type].name;
    }
    // Soul types whose Hit slot is null. Code that calls Hit through the table has to check the
    // slot for these types first.
    const std::set<int> noHit = {0, 13, 14, 15, 17, 19, 20, 21, 22, 23};
    for (int t = 0; t < N_SOUL_TYPES; t++) {
        // Comparing two truth values tests both directions: a listed type must have no handler,
        // and an unlisted one must have one.
        EXPECT_EQ(SoulObjTypes[t].Hit == nullptr, noHit.count(t) == 1) << SoulObjTypes[t].name;
        EXPECT_EQ(SoulObjTypes[t].Place == WErrPlacPlace, t < ST_FIRST_BONUS) << SoulObjTypes[t].name;
    }
}

// Relations chains for the load-pass test: TankA -> Rocket -> Explode -> Piece, Rocket -> FxPuff.
namespace {
// The handlers below are plain functions in table slots and have no test object to write to, so
// they log their calls here. The order of the entries is part of what is tested.
std::vector<std::string> g_calls;
void TankRel(int t) {
    g_calls.push_back(std::string("rel ") + ObjTypes[t].name);
    // Soul type 8 is the Rocket, the first link of the chain. The gun mark is what later shows up
    // as bit 7 of UsedGunMask.
    MarkUsedSoulObjType(8);
    MarkUsedGunType(7);
}
void RocketRel(int t) {
    g_calls.push_back(std::string("rel ") + SoulObjTypes[t].name);
    // Marks FxPuff (20) and Explode (13), both above the Rocket's own number, so the round in
    // progress can still reach them.
    MarkUsedSoulObjType(20);
    MarkUsedSoulObjType(13);
}
void ExplodeRel(int t) {
    g_calls.push_back(std::string("rel ") + SoulObjTypes[t].name);
    // Marks Piece (12), which has a lower number than Explode (13). Piece has already run by then
    // in this test, so the mark must not make it run again.
    MarkUsedSoulObjType(12);
}
// Ends a chain: it logs the call and marks nothing further.
void CountRel(int t) {
    g_calls.push_back(std::string("rel ") + SoulObjTypes[t].name);
}
// Registers as many phases as the type's name has letters, at most three.
int ObjPhases(int t) {
    // The digit is appended to the name, so Bld_A registers Bld_A0, Bld_A1 and Bld_A2. Both types
    // that use this handler have names of five letters and so get three phases.
    std::string n = ObjTypes[t].name;
    for (size_t i = 0; i < std::min<size_t>(3, n.size()); i++) {
        WorldSvc.addObjectPhaseByName((n + char('0' + i)).c_str());
    }
    return 1;
}
int SoulPhases(int t) {
    // The numbers go from 2 down to 1, so the Rocket registers Rocket2 before Rocket1 and each
    // soul type takes two phases.
    return WorldSvc.multAddObjectPhaseByName((std::string(SoulObjTypes[t].name) + "%i").c_str(), 2, 1);
}
int ObjPhases2(int t) {
    g_calls.push_back(std::string("init2 ") + ObjTypes[t].name);
    return 1;
}
} // namespace

TEST_F(Registry, LoadPassesMarkTypesThroughRelationsAndAssignPhaseBasesInOrder) {
    g_calls.clear();
    WH_ObjTypeOverride tank(OT_TANKA), bld(OT_BLD_A);
    WH_SoulTypeOverride rocket(8), expl(13), piece(12), puff(20), bonus(24);
    tank.entry.Relations = TankRel;
    rocket.entry.Relations = RocketRel;
    expl.entry.Relations = ExplodeRel;
    piece.entry.Relations = puff.entry.Relations = bonus.entry.Relations = CountRel;
    tank.entry.InitPhases = bld.entry.InitPhases = ObjPhases;
    bld.entry.InitPhases2 = ObjPhases2;
    for (auto* t : {&rocket.entry, &expl.entry, &piece.entry, &puff.entry, &bonus.entry}) {
        t->InitPhases = SoulPhases;
    }
    List list;
    // The three signs switch an object on or off by difficulty, counted from 0. The middle one
    // decides at difficulty 1, so "+-+" drops TankB while the others stay.
    WH_FillList(list, WH_MissionText({WH_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 1, 1, 0),
                                      WH_ObjLine("Bld_A", "-", "+++", 1, 0, "NONE", "NONE", 5, 5, 0),
                                      WH_ObjLine("TankA", "-", "+++", 1, 0, "NONE", "NONE", 9, 9, 0),
                                      WH_ObjLine("TankB", "-", "+-+", 1, 0, "NONE", "NONE", 9, 9, 0)},
                                     {WH_SoulLine("BonEnergy", "+++", 3, 3, 0)}));
    InitObjectTypes(list);
    for (int t : {0, 18, 58}) {
        EXPECT_TRUE(ObjTypeUsed(t)) << ObjTypes[t].name;
    }
    EXPECT_FALSE(ObjTypeUsed(19)) << "TankB was filtered out at difficulty 1";
    // Only BonEnergy (24) stands in the mission text. The other four are in use because a
    // relations handler marked them.
    for (int t : {8, 12, 13, 20, 24}) {
        EXPECT_TRUE(SoulObjTypeUsed(t)) << SoulObjTypes[t].name;
    }
    EXPECT_FALSE(SoulObjTypeUsed(1));
    EXPECT_EQ(UsedGunMask(), 1u << 7);
    EXPECT_FALSE(MineExistsInThisMission());
    // Each soul type's relations run once, after the object types', in rounds of type order (the
    // Player type marks Piece and Explode for the first round).
    const std::vector<std::string> wantCalls = {"rel TankA",   "rel Rocket", "rel Piece",
                                                "rel Explode", "rel FxPuff", "rel BonEnergy"};
    EXPECT_EQ(g_calls, wantCalls);
    // Phase bases: used object types in type order, then used soul types in type order.
    struct Base {
        bool soul;
        int type, base;
    };
    // Each base is the sum of the phases registered before it. The Player adds none here, so TankA
    // also starts at 0. TankA and Bld_A add 3 each, which puts the Rocket at 6, and each soul type
    // adds 2: 8, 10, 12, 14.
    const Base bases[] = {{false, 0, 0}, {false, 18, 0}, {false, 58, 3}, {true, 8, 6},
                          {true, 12, 8}, {true, 13, 10}, {true, 20, 12}, {true, 24, 14}};
    for (const Base& b : bases) {
        int got = b.soul ? SoulObjTypes[b.type].phaseBase : ObjTypes[b.type].phaseBase;
        EXPECT_EQ(got, b.base) << (b.soul ? SoulObjTypes[b.type].name : ObjTypes[b.type].name);
    }
    // Two object types with 3 phases and five soul types with 2 make 16. The assertion stops the
    // test on any other size, because the lines below index into the list.
    ASSERT_EQ(WH_PicRegistered().size(), 16u);
    EXPECT_EQ(WH_PicRegistered()[3], "Bld_A0");
    EXPECT_EQ(WH_PicRegistered()[6], "Rocket2");
    EXPECT_EQ(WH_PicRegistered()[7], "Rocket1");
    // The log still holds the relations calls of the first pass. Without clearing it, the exact
    // comparison after the second pass would fail.
    g_calls.clear();
    InitObjectTypes2(list);
    EXPECT_EQ(g_calls, std::vector<std::string>{"init2 Bld_A"});
}

TEST_F(Registry, StatisticsCountsAndMessages) {
    // A delta of 1 is a placement, while 0 and -1 both count as a loss. Army 0 is the player's
    // own, and any other army in the cases counts as enemy, except that an OF_PROTECT object of
    // another army enters only the protect counters.
    struct Case {
        int flags, army, delta;
        MissionStats want;
    };
    // Each case starts from zero counters, except that deaths start from one placement.
    const Case cases[] = {
        {0, 0, 1, {.ownPlaced = 1}},
        {0, 3, 1, {.enemyPlaced = 1}},
        {OF_DESTROY, 3, 1, {.enemyPlaced = 1, .destroyCreated = 1}},
        {OF_PROTECT, 3, 1, {.protectCreated = 1, .protectLeft = 1}},
        {OF_PROTECT, 0, 1, {.ownPlaced = 1, .protectCreated = 1, .protectLeft = 1}},
        {0, 0, -1, {.ownPlaced = 1, .ownLost = 1}},
        {0, 5, 0, {.enemyPlaced = 1, .enemyDestroyed = 1}},
        {OF_DESTROY,
         5,
         -1,
         {.enemyPlaced = 1, .enemyDestroyed = 1, .destroyCreated = 1, .destroyDestroyed = 1}},
        {OF_PROTECT, 5, -1, {.protectCreated = 1, .protectLeft = 0}},
    };
    for (const Case& c : cases) {
        ClearAllObjects();
        // A loss needs an object that was placed before, so the matching placement is counted
        // first. This is why the loss cases also expect a placed or created count of 1.
        if (c.delta <= 0) {
            Statistics(c.flags, c.army, 1);
        }
        Statistics(c.flags, c.army, c.delta);
        const MissionStats& s = MisStat;
        const MissionStats& w = c.want;
        // Adds the case's inputs to every failure below, which would otherwise name only the
        // counter.
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " army " + std::to_string(c.army) + " delta " +
                     std::to_string(c.delta));
        EXPECT_EQ(s.ownPlaced, w.ownPlaced);
        EXPECT_EQ(s.ownLost, w.ownLost);
        EXPECT_EQ(s.enemyPlaced, w.enemyPlaced);
        EXPECT_EQ(s.enemyDestroyed, w.enemyDestroyed);
        EXPECT_EQ(s.destroyCreated, w.destroyCreated);
        EXPECT_EQ(s.destroyDestroyed, w.destroyDestroyed);
        EXPECT_EQ(s.protectCreated, w.protectCreated);
        EXPECT_EQ(s.protectLeft, w.protectLeft);
    }
    WH_MsgReset();
    ClearAllObjects();
    // Two targets placed and one destroyed leave 1, and one protected object placed and lost
    // leaves 0. Placements send no message, so five calls give only two texts.
    Statistics(OF_DESTROY, 2, 1);
    Statistics(OF_DESTROY, 2, 1);
    Statistics(OF_DESTROY, 2, -1);
    Statistics(OF_PROTECT, 0, 1);
    Statistics(OF_PROTECT, 0, -1);
    // The messages are compared byte for byte in code page 866, so the expected texts have to be
    // converted to it first.
    const std::vector<std::string> want = {CP866("ЦЕЛЬ УНИЧТОЖЕНА (ОСТАЛОСЬ: 1)"),
                                           CP866("МЫ ПОТЕРЯЛИ ОБЪЕКТ (ОСТАЛОСЬ: 0)")};
    EXPECT_EQ(WH_Messages(), want);
}

TEST_F(Registry, RepairSkipsTheDeadAndThePlayersArmy) {
    struct Case {
        int type, army, energy, want;
    };
    const Case cases[] = {
        {18, 1, 100, 103}, // TankA: +3
        {18, 1, 159, 160}, // capped at the maximum
        {18, 1, 160, 160}, // full
        {18, 1, 0, 0},     // destroyed objects stay destroyed
        {18, 0, 100, 100}, // the player's army is not repaired here
        {64, 2, 180, 190}, // Bld_G: +15, capped
    };
    for (const Case& c : cases) {
        int i = WH_PutObject(c.type, 0, 0, 0, 0, 0, 0, true);
        ObjectsArray[i].army = uint8_t(c.army);
        ObjectsArray[i].energy = uint8_t(c.energy);
    }
    // One call gives one repair step: 100 + 3 = 103, while 159 + 3 = 162 and 180 + 15 = 195 are
    // cut to the maxima of 160 and 190.
    RepairObjects(0);
    for (size_t i = 0; i < std::size(cases); i++) {
        // The objects were put into an empty table in the order of the cases, so the object index
        // equals the case number.
        EXPECT_EQ(ObjectsArray[i].energy, cases[i].want) << "object " << i;
    }
}

TEST_F(Registry, StaticPredictAimsAtTheMiddleOfTheBox) {
    Object o{};
    o.x = 10 << 16;
    o.y = 20 << 16;
    o.z = 1000;
    o.top = 7;
    o.bottom = -10; // (7 - 10) / 2 rounds toward zero: -1
    int32_t p[3];
    // The 5 ticks leave x and y as they are. For z, -3 / 2 gives -1 and so 999. A right shift
    // would round down to -2 and give 998.
    StaticPredict(5, &o, p);
    EXPECT_EQ(p[0], 10 << 16);
    EXPECT_EQ(p[1], 20 << 16);
    EXPECT_EQ(p[2], 999);
}

TEST_F(Registry, ModuleAreasStayInsideTheirRecords) {
    // Twenty 32-bit words fill the 80 bytes of an object's area exactly, and the seven words of
    // the next type fill the 28 bytes of a soul's area.
    struct Full80 {
        int32_t words[20];
    };
    struct Full28 {
        int32_t words[7];
    };
    // Two zeroed records side by side: a write of all-one bits past the end of the first area
    // would show up in the second record.
    Object o[2] = {};
    SoulObject s[2] = {};
    for (int i = 0; i < 20; i++) {
        ObjArea<Full80>(&o[0])->words[i] = -1;
    }
    for (int i = 0; i < 7; i++) {
        SoulArea<Full28>(&s[0])->words[i] = -1;
    }
    EXPECT_EQ(o[0].cellPrev[3], 0) << "the field before the object area";
    EXPECT_EQ(o[1].type, 0) << "the next object record";
    EXPECT_EQ(s[0].halfHeight, 0) << "the field before the soul area";
    EXPECT_EQ(s[1].type, 0) << "the next soul record";
    // The last byte of the area must have been written, which proves that the overlay reaches its
    // end and does not merely stay clear of the neighbours.
    EXPECT_EQ(o[0].area[79], 0xFF);
    EXPECT_EQ(s[0].area[27], 0xFF);
}

// The handler family of every type as the game lays them out: the types of one family share their
// handlers and types of different families share none; only the player and the enemies that move
// predict their targets' points, everything else is predicted as standing still.
TEST_F(Registry, EachTypeRowTakesItsFamilysHandlers) {
    struct Family {
        const char* name;
        int first, last;
        bool moves;
    };
    // Both ends of a range are included. A new object type needs a place in one of these ranges,
    // or the test stops at the first type without a family.
    const Family objects[] = {
        {"Player", 0, 0, true},       {"Exit", 1, 1, false},        {"Navigate", 2, 2, false},
        {"Boat", 3, 4, true},         {"Sub", 5, 7, true},          {"Aero", 8, 10, true},
        {"Ball", 11, 11, true},       {"Mushroom", 12, 12, true},   {"Bee", 13, 13, true},
        {"Karlson", 14, 14, true},    {"Carrier", 15, 15, true},    {"Car", 16, 16, true},
        {"Suicide", 17, 17, true},    {"Tank", 18, 25, true},       {"Walker", 26, 27, true},
        {"Frog", 28, 29, true},       {"Cluster", 30, 30, true},    {"Popup", 31, 42, false},
        {"Turret", 43, 53, false},    {"Factory", 54, 54, false},   {"Fan", 55, 57, false},
        {"Bld", 58, 64, false},       {"Lamp", 65, 65, false},      {"Tree", 66, 69, false},
        {"Flower", 70, 71, false},    {"Volcano", 72, 72, false},   {"Finish", 73, 73, false},
        {"Lightning", 74, 74, false}, {"Droppings", 75, 75, false},
    };
    // Gives each type number a pointer to its row in the table above, so two types belong to one
    // family exactly when their pointers are equal.
    std::vector<const Family*> of(N_OBJ_TYPES, nullptr);
    for (const Family& f : objects) {
        for (int t = f.first; t <= f.last; t++) {
            of[size_t(t)] = &f;
        }
    }
    for (int t = 0; t < N_OBJ_TYPES; t++) {
        // Has to stop the test and not just record a failure, because the pointer is dereferenced
        // in the next check.
        ASSERT_NE(of[size_t(t)], nullptr) << "object type " << t << " in no family";
        const ObjType& a = ObjTypes[size_t(t)];
        EXPECT_EQ(a.Predict != StaticPredict, of[size_t(t)]->moves) << a.name;
        for (int u = 0; u < N_OBJ_TYPES; u++) {
            const ObjType& b = ObjTypes[size_t(u)];
            const bool same = of[size_t(t)] == of[size_t(u)];
            const std::string pair = std::string(a.name) + " and " + b.name;
            EXPECT_EQ(a.Move == b.Move, same) << pair;
            EXPECT_EQ(a.Hit == b.Hit, same) << pair;
            EXPECT_EQ(a.InitPhases == b.InitPhases, same) << pair;
            // Place and Place2 are compared as a pair: different families may share one of the two
            // handlers, but not both.
            EXPECT_EQ(a.Place == b.Place && a.Place2 == b.Place2, same) << pair;
        }
    }
    // Soul types: every type below the bonuses is a family of its own; the bonuses are one family.
    for (int t = 0; t < N_SOUL_TYPES; t++) {
        for (int u = 0; u < N_SOUL_TYPES; u++) {
            // From 24 upwards all types are bonuses with a common Move. Below that, a type shares
            // its Move only with itself.
            const bool same = t == u || (t >= 24 && u >= 24);
            EXPECT_EQ(SoulObjTypes[size_t(t)].Move == SoulObjTypes[size_t(u)].Move, same)
                << SoulObjTypes[size_t(t)].name << " and " << SoulObjTypes[size_t(u)].name;
        }
    }
}

// The energy bonus each type's object drops at its death, by the game's groups of types; the types
// outside the groups, and numbers that are no type, drop none.
TEST_F(Registry, EnergyBonusOfEveryType) {
    struct Group {
        const char *first, *last;
        EnergyBonusValues values;
    };
    const Group groups[] = {
        {"BoatA", "BoatA", {5, 13, 1}},    {"BoatB", "BoatB", {5, 12, 1}},
        {"Sub_A", "Sub_A", {6, 13, 1}},    {"Sub_B", "Sub_B", {5, 13, 1}},
        {"Sub_C", "Sub_C", {7, 15, 1}},    {"AeroA", "AeroA", {5, 14, 1}},
        {"AeroB", "AeroB", {8, 19, 1}},    {"AeroC", "AeroC", {6, 16, 1}},
        {"Ball", "Ball", {4, 9, 1}},       {"Mushroom", "Mushroom", {4, 10, 1}},
        {"Bee", "Bee", {7, 17, 2}},        {"Karlson", "Karlson", {5, 14, 2}},
        {"Carrier", "Carrier", {3, 8, 1}}, {"Car", "Car", {5, 15, 2}},
        {"TankA", "TankC", {7, 19, 1}},    {"TankD", "TankH", {5, 15, 1}},
        {"Walker", "WalkerB", {5, 15, 1}}, {"Frog", "FrogB", {5, 15, 1}},
        {"Cluster", "Cluster", {2, 8, 1}}, {"Pop_A", "Pop_L", {3, 10, 1}},
        {"Tur_A", "Tur_K", {3, 9, 1}},     {"FactA", "FactA", {10, 23, 1}},
        {"Fan_A", "Fan_C", {2, 5, 1}},     {"Bld_A", "Bld_B", {3, 7, 1}},
        {"Bld_C", "Bld_D", {3, 6, 1}},     {"Bld_E", "Bld_E", {5, 9, 1}},
        {"Bld_F", "Bld_F", {2, 6, 1}},     {"Bld_G", "Bld_G", {7, 15, 1}},
        {"Lamp", "Lamp", {1, 2, 1}},
    };
    // Types that no group names, such as Player, Suicide or the trees, keep these zeros and are
    // checked for having no bonus.
    std::vector<EnergyBonusValues> expected(N_OBJ_TYPES, EnergyBonusValues{0, 0, 0});
    for (const Group& g : groups) {
        // The names are turned into numbers and the range is walked by number, so a group relies
        // on the table order: TankA to TankC covers 18, 19 and 20.
        for (int t = GetObjTypeByName(g.first); t <= GetObjTypeByName(g.last); t++) {
            expected[size_t(t)] = g.values;
        }
    }
    for (int t = 0; t < N_OBJ_TYPES; t++) {
        const EnergyBonusValues got = ObjTypeEnergyBonus(t);
        const EnergyBonusValues& e = expected[size_t(t)];
        EXPECT_EQ(got.atOne, e.atOne) << ObjTypes[size_t(t)].name;
        EXPECT_EQ(got.atZero, e.atZero) << ObjTypes[size_t(t)].name;
        EXPECT_EQ(got.spread, e.spread) << ObjTypes[size_t(t)].name;
    }
    // The numbers just outside the table on both sides, and 255, which DelObject leaves as the
    // type of a freed record.
    for (int t : {-1, N_OBJ_TYPES, 255}) {
        const EnergyBonusValues got = ObjTypeEnergyBonus(t);
        EXPECT_EQ(got.atOne + got.atZero + got.spread, 0) << "type number " << t;
    }
}

// Every row of both tables as the game lays them out: name, armour class, maximum energy and
// repair step of each object type; name, Hit slot and placeability of each soul type.
TEST_F(Registry, EveryRowOfBothTypeTables) {
    struct ObjRow {
        const char* name;
        int cls, maxEnergy, repair;
    };
    // The position of a row is its type number, so the order matters. A row too few would leave a
    // null name at the end, and the name comparison would fail on it.
    const ObjRow objects[N_OBJ_TYPES] = {
        {"Player", 3, 100, 0},  {"Exit", 1, 0, 0},     {"Navigate", 0, 0, 0},  {"BoatA", 0, 55, 2},
        {"BoatB", 0, 35, 2},    {"Sub_A", 0, 75, 1},   {"Sub_B", 0, 80, 1},    {"Sub_C", 0, 90, 3},
        {"AeroA", 0, 35, 1},    {"AeroB", 0, 45, 1},   {"AeroC", 0, 30, 1},    {"Ball", 0, 30, 3},
        {"Mushroom", 0, 25, 2}, {"Bee", 0, 70, 1},     {"Karlson", 0, 36, 1},  {"Carrier", 0, 55, 5},
        {"Car", 0, 60, 2},      {"Suicide", 0, 17, 5}, {"TankA", 1, 160, 3},   {"TankB", 1, 160, 3},
        {"TankC", 1, 160, 3},   {"TankD", 0, 65, 2},   {"TankE", 0, 65, 2},    {"TankF", 0, 65, 2},
        {"TankG", 0, 65, 2},    {"TankH", 0, 65, 2},   {"Walker", 1, 55, 3},   {"WalkerB", 1, 54, 3},
        {"Frog", 1, 50, 3},     {"FrogB", 1, 45, 3},   {"Cluster", 0, 30, 1},  {"Pop_A", 0, 90, 3},
        {"Pop_B", 0, 90, 3},    {"Pop_C", 0, 90, 3},   {"Pop_D", 0, 90, 3},    {"Pop_E", 0, 90, 3},
        {"Pop_F", 0, 90, 3},    {"Pop_G", 0, 90, 3},   {"Pop_H", 0, 90, 3},    {"Pop_I", 0, 90, 3},
        {"Pop_J", 0, 90, 3},    {"Pop_K", 0, 90, 3},   {"Pop_L", 0, 90, 3},    {"Tur_A", 0, 110, 2},
        {"Tur_B", 0, 110, 2},   {"Tur_C", 1, 110, 2},  {"Tur_D", 1, 110, 2},   {"Tur_E", 0, 110, 2},
        {"Tur_F", 0, 110, 2},   {"Tur_G", 0, 110, 2},  {"Tur_H", 0, 110, 2},   {"Tur_I", 0, 110, 2},
        {"Tur_J", 0, 110, 2},   {"Tur_K", 0, 110, 2},  {"FactA", 1, 200, 10},  {"Fan_A", 0, 50, 1},
        {"Fan_B", 0, 50, 1},    {"Fan_C", 0, 50, 1},   {"Bld_A", 0, 50, 1},    {"Bld_B", 0, 50, 1},
        {"Bld_C", 0, 50, 1},    {"Bld_D", 0, 50, 1},   {"Bld_E", 0, 50, 4},    {"Bld_F", 0, 50, 2},
        {"Bld_G", 1, 190, 15},  {"Lamp", 0, 10, 5},    {"TreeA", 2, 3, 0},     {"TreeB", 2, 3, 0},
        {"TreeC", 2, 3, 0},     {"TreeD", 2, 3, 0},    {"FlowerA", 2, 2, 0},   {"FlowerB", 2, 2, 0},
        {"Volcano", 1, 0, 0},   {"Finish", 0, 0, 0},   {"Lightning", 1, 0, 0}, {"Droppings", 1, 0, 0},
    };
    for (int t = 0; t < N_OBJ_TYPES; t++) {
        const ObjRow& r = objects[t];
        // This comparison is sensitive to case, unlike the look-up by name, so it also fixes the
        // exact spelling.
        EXPECT_STREQ(ObjTypes[t].name, r.name) << "object type " << t;
        if (t != 0) { // the Player's class is set by the game loop for each mission
            EXPECT_EQ(ObjTypes[t].armourClass, r.cls) << r.name;
        }
        EXPECT_EQ(ObjTypeMaxEnergy(t), r.maxEnergy) << r.name;
        EXPECT_EQ(ObjTypeRepairStep(t), r.repair) << r.name;
    }
    const char* souls[N_SOUL_TYPES] = {
        "Action",
        "Plasma",
        "Bullet",
        "Harpoon",
        "Spark",
        "Flame",
        "Shell",
        "Grenade",
        "Rocket",
        "Tornado",
        "Napalm",
        "Mine",
        "Piece",
        "Explode",
        "FxNapalm",
        "FxFlame",
        "Cracker",
        "FxPlasma",
        "SparkEx",
        "SparkFa",
        "FxPuff",
        "FxSpark",
        "FxBullet",
        "FxShell",
        "BonEnergy",
        "BonAPlasmaGun",
        "BonAMachineGun",
        "BonASparkGun",
        "BonAFlameThrower",
        "BonAMiniCannon",
        "BonAGrenadeLauncher",
        "BonARocketLauncher",
        "BonATornadoLauncher",
        "BonAMegaFlameThrower",
        "BonAMineLauncher",
        "BonGPlasmaGun",
        "BonGMachineGun",
        "BonGSparkGun",
        "BonGFlameThrower",
        "BonGMiniCannon",
        "BonGGrenadeLauncher",
        "BonGRocketLauncher",
        "BonGTornadoLauncher",
        "BonGMegaFlameThrower",
        "BonGMineLauncher",
    };
    // The same set as in TablesKeepTheirClassesAndSoulHitSlots. A soul type that gains or loses
    // its Hit handler needs a change in both places.
    const std::set<int> noHit = {0, 13, 14, 15, 17, 19, 20, 21, 22, 23};
    for (int t = 0; t < N_SOUL_TYPES; t++) {
        EXPECT_STREQ(SoulObjTypes[t].name, souls[t]) << "soul type " << t;
        EXPECT_EQ(SoulObjTypes[t].Hit == nullptr, noHit.count(t) == 1) << souls[t];
        // The plain 24 pins the first bonus number itself, where the earlier test uses
        // ST_FIRST_BONUS and would follow a change of that constant.
        EXPECT_EQ(SoulObjTypes[t].Place == WErrPlacPlace, t < 24) << souls[t];
        EXPECT_EQ(SoulObjTypes[t].Place2 == WErrPlac2Place2, t < 24) << souls[t];
    }
}
