// Army detection: the records' zones, detection timelines, deaths and births, random sightings.
#include "tests/world/world_test.h"

#include "common/random.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/core/targeting.h"

namespace {

// Tests the detection records by registering objects, making contacts, counting steps down and
// comparing the records after each stage. A record in DetArmies holds one list cut into three
// zones, permanent, counting and merely listed, and a state per object that points back into that
// list; Consistent checks the two against each other. The records and ObjectsArray are global, so
// SetUp empties the records before a test builds its own armies. An object has to be put, given
// its army and then registered, the order Add follows, before a contact can change its state.
class Detection : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        Detect_ClearAll();
        LandMap.fill(0);
        VisibilityTable = {200 * U, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 100 * U};
    }
    // A registered object of an army at (x, y) whole units, 2 units above the ground.
    int Add(int army, int x, int y, int permanent = 0) {
        int i = WH_PutObject(OT_TANKA, x * U, y * U, 2 * U, U, U, -U, true);
        ObjectsArray[i].army = uint8_t(army);
        Detect_AddObj(army, i, permanent);
        return i;
    }
    static int State(int army, int object) { return DetArmies[size_t(army)].state[object].state; }
    // Holds only for an object the army lists, because the stored position is used as an index
    // without a check. In the listed zone the same field carries the permanence flag, 1 or 0,
    // instead of steps left.
    static int Countdown(int army, int object) {
        const DetectArmy& r = DetArmies[size_t(army)];
        return r.list[r.state[object].position].countdown;
    }
};

// Every entry's object points back at it, the zones are in order and the states match them.
::testing::AssertionResult Consistent(int army) {
    const DetectArmy& r = DetArmies[size_t(army)];
    // The three numbers are zone ends, not sizes: entries 0 to permanent - 1 are permanent, those
    // up to detected - 1 are counting, and those up to n - 1 are merely listed.
    if (!(0 <= r.permanent && r.permanent <= r.detected && r.detected <= r.n && r.n <= MAX_OBJECTS)) {
        return ::testing::AssertionFailure() << "zones " << r.permanent << " " << r.detected << " " << r.n;
    }
    // Counting the states over all objects finds a stale one, left by an object that no longer has
    // an entry, which the walk over the entries below would never reach.
    int listed = 0;
    for (int o = 0; o < MAX_OBJECTS; o++) {
        listed += r.state[o].state != DET_NOT_LISTED;
    }
    if (listed != r.n) {
        return ::testing::AssertionFailure() << listed << " listed states for " << r.n << " entries";
    }
    for (int i = 0; i < r.n; i++) {
        const int o = r.list[i].object;
        // An object has a single position, so this also rules out the same object appearing in two
        // entries.
        if (r.state[o].position != i) {
            return ::testing::AssertionFailure()
                   << "entry " << i << " object " << o << " at " << int(r.state[o].position);
        }
        // Permanent and counting entries share DET_DETECTED, so the states confirm the detected
        // boundary but not the permanent one.
        const int want = i < r.detected ? DET_DETECTED : DET_LISTED;
        if (r.state[o].state != want) {
            return ::testing::AssertionFailure() << "entry " << i << " state " << int(r.state[o].state);
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(Detection, EachArmyListsTheOthersAndTheGlobalRecordAll) {
    int a = Add(1, 10, 10);
    int b = Add(1, 20, 10);
    int c = Add(2, 30, 10, 1);
    // Army 1 lists only c: its own a and b are left out of its record, though they count in its
    // objects field.
    EXPECT_EQ(DetArmies[1].n, 1);
    EXPECT_EQ(State(1, c), DET_LISTED);
    EXPECT_EQ(State(1, a), DET_NOT_LISTED);
    EXPECT_EQ(DetArmies[2].n, 2); // filled from the global list when its first object came
    EXPECT_EQ(State(2, a), DET_LISTED);
    EXPECT_EQ(State(2, b), DET_LISTED);
    EXPECT_EQ(DetArmies[DETECT_GLOBAL].n, 3);
    EXPECT_EQ(DetArmies[1].objects, 2);
    // A later army takes the permanence flags of the global list.
    Add(3, 40, 10);
    // Army 3 is built at its first object from a, b and c. All three are merely listed, so their
    // countdown fields show the permanence flags, 1 for c and 0 for a.
    EXPECT_EQ(DetArmies[3].n, 3);
    EXPECT_EQ(Countdown(3, c), 1);
    EXPECT_EQ(Countdown(3, a), 0);
    for (int army : {1, 2, 3, DETECT_GLOBAL}) {
        EXPECT_TRUE(Consistent(army)) << army;
    }
}

TEST_F(Detection, SightWearsOffAfterTwentyFiveStepsButPermanentStays) {
    int a = Add(1, 10, 10);
    int b = Add(2, 14, 10);
    int fixed = Add(2, 18, 10, 1);
    Detect_ObjectsWithVisualContact(a, b);
    Detect_ObjectsWithVisualContact(a, fixed);
    EXPECT_EQ(State(1, b), DET_DETECTED);
    EXPECT_EQ(State(2, a), DET_DETECTED);
    // One contact puts fixed into the permanent zone, and detected covers both zones, so it is 2
    // here: one permanent entry and one counting.
    EXPECT_EQ(DetArmies[1].permanent, 1);
    EXPECT_EQ(DetArmies[1].detected, 2);
    EXPECT_EQ(Countdown(1, b), DETECT_SIGHT);
    // Runs one step fewer than DETECT_SIGHT, so b must still be detected after each of them; the
    // single step after the loop is the one that drops it.
    for (int step = 1; step < DETECT_SIGHT; step++) {
        Detect_CountDown();
        ASSERT_EQ(State(1, b), DET_DETECTED) << step;
    }
    Detect_CountDown();
    EXPECT_EQ(State(1, b), DET_LISTED);
    EXPECT_EQ(State(2, a), DET_LISTED);
    // Far more steps than a sighting lasts, to show that the permanent zone is not counted down at
    // all.
    for (int step = 0; step < 100; step++) {
        Detect_CountDown();
    }
    EXPECT_EQ(State(1, fixed), DET_DETECTED);
    EXPECT_TRUE(Consistent(1));
    EXPECT_TRUE(Consistent(2));
}

// All four countdowns run out in the same step. A pass that skipped the entry moved into a place
// just vacated would leave some of them detected.
TEST_F(Detection, ContactsMadeTogetherWearOffTogether) {
    int a = Add(1, 10, 10);
    std::vector<int> seen;
    for (int k = 0; k < 4; k++) {
        seen.push_back(Add(2, 14 + k, 10));
        Detect_ObjectsWithVisualContact(a, seen.back());
    }
    for (int step = 1; step < DETECT_SIGHT; step++) {
        Detect_CountDown();
    }
    EXPECT_EQ(DetArmies[1].detected, 4);
    Detect_CountDown();
    EXPECT_EQ(DetArmies[1].detected, 0);
    for (int o : seen) {
        EXPECT_EQ(State(1, o), DET_LISTED) << o;
    }
    EXPECT_TRUE(Consistent(1));
}

TEST_F(Detection, ContactsResetOrRaiseCountdowns) {
    int a = Add(1, 10, 10);
    int b = Add(2, 14, 10);
    // Pain works one way, unlike sight: army 1 learns of b, while army 2 still only lists a.
    Detect_ObjectsWithPainContact(a, b); // b hurt a: a's army detects b for 13 steps
    EXPECT_EQ(State(1, b), DET_DETECTED);
    EXPECT_EQ(Countdown(1, b), DETECT_PAIN);
    EXPECT_EQ(State(2, a), DET_LISTED);
    for (int k = 0; k < 10; k++) {
        Detect_CountDown();
    }
    // 13 steps less the 10 just counted leaves 3; the next pain contact sets it back to 13 and
    // sight then raises it to 25.
    EXPECT_EQ(Countdown(1, b), 3);
    Detect_ObjectsWithPainContact(a, b);
    EXPECT_EQ(Countdown(1, b), DETECT_PAIN);
    Detect_ObjectsWithVisualContact(a, b);
    EXPECT_EQ(Countdown(1, b), DETECT_SIGHT);
    Detect_ObjectsWithPainContact(a, b); // never lowers a longer countdown
    EXPECT_EQ(Countdown(1, b), DETECT_SIGHT);
    Detect_ObjectsWithVisualContact(a, b);
    // Five contacts with the same b leave one detected entry, since a repeated contact changes the
    // countdown and adds nothing to the zone.
    EXPECT_EQ(DetArmies[1].detected, 1);
    EXPECT_TRUE(Consistent(1));
}

TEST_F(Detection, PainFromNobodyDetectsNothing) {
    int a = Add(1, 10, 10);
    int b = Add(2, 14, 10);
    int lamp = WH_PutObject(OT_LAMP, 20 * U, 10 * U, 0, U, U, -U, true);
    ObjectsArray[lamp].army = NO_ARMY;
    // This tank has an army but never went through Detect_AddObj, so no record lists it and a
    // contact with it must be ignored.
    int unregistered = WH_PutObject(OT_TANKA, 30 * U, 10 * U, 0, U, U, -U, true);
    ObjectsArray[unregistered].army = 2;
    // 255 is no object here, the same value Detect_FindEnemy returns when it finds none. The last
    // of the four calls turns the roles round and makes the lamp the one that is hurt.
    Detect_ObjectsWithPainContact(a, 255);
    Detect_ObjectsWithPainContact(a, lamp);
    Detect_ObjectsWithPainContact(a, unregistered);
    Detect_ObjectsWithPainContact(lamp, b);
    EXPECT_EQ(DetArmies[1].detected, 0);
    EXPECT_EQ(DetArmies[2].detected, 0);
}

TEST_F(Detection, RemovingKeepsEveryZoneContiguous) {
    int own = Add(1, 10, 10);
    std::vector<int> enemies;
    for (int k = 0; k < 9; k++) {
        // Enemies 0, 3 and 6 are flagged permanent, but 6 is not seen below and so waits in the
        // listed zone.
        enemies.push_back(Add(2, 20 + 3 * k, 10, k % 3 == 0));
    }
    // Zones of army 1: permanent {0, 3}, counting {1, 4, 5}, listed {the rest}.
    for (int k : {0, 1, 3, 4, 5}) {
        Detect_ObjectsWithVisualContact(own, enemies[size_t(k)]);
    }
    ASSERT_EQ(DetArmies[1].permanent, 2);
    ASSERT_EQ(DetArmies[1].detected, 5);
    for (int k : {3, 4, 8, 0, 6}) { // one from each zone, then the rest of the zones
        // The army passed is the object's own, 2; the entry disappears from the records of the
        // other armies and from the global one.
        Detect_DelObj(2, enemies[size_t(k)]);
        ASSERT_TRUE(Consistent(1)) << k;
        ASSERT_TRUE(Consistent(DETECT_GLOBAL)) << k;
        EXPECT_EQ(State(1, enemies[size_t(k)]), DET_NOT_LISTED);
    }
    // Both seen permanent enemies, 0 and 3, are gone. Of the counting ones 1 and 5 remain, and 2
    // and 7 are still listed, which makes n = 9 - 5 = 4.
    EXPECT_EQ(DetArmies[1].permanent, 0);
    EXPECT_EQ(DetArmies[1].detected, 2);
    EXPECT_EQ(DetArmies[1].n, 4);
}

// Zones that reach the end of the list: the entry moved into the hole must not be moved back.
TEST_F(Detection, RemovingFromZonesThatReachTheEnd) {
    struct Case {
        const char* what;
        int permanent; // of four enemies: the first ones permanent
        int seen;      // the first ones seen
        int removed;
    };
    const Case cases[] = {
        {"all counting, the first removed", 0, 4, 0},
        {"all counting, a middle one removed", 0, 4, 2},
        {"all permanent, the first removed", 4, 4, 0},
        {"permanent and counting, a permanent one removed", 2, 4, 0},
        {"permanent and counting, a counting one removed", 2, 4, 2},
    };
    for (const Case& c : cases) {
        // Both the records and the objects are cleared for each case, so zone sizes and object
        // numbers do not carry over from the one before.
        Detect_ClearAll();
        ClearAllObjects();
        const int own = Add(1, 10, 10);
        std::vector<int> enemies;
        for (int k = 0; k < 4; k++) {
            enemies.push_back(Add(2, 20 + 3 * k, 10, k < c.permanent));
        }
        for (int k = 0; k < c.seen; k++) {
            Detect_ObjectsWithVisualContact(own, enemies[size_t(k)]);
        }
        // Makes sure the case is the intended one: with no listed zone, the last detected entry is
        // also the last of the whole list.
        ASSERT_EQ(DetArmies[1].detected, DetArmies[1].n) << c.what;
        Detect_DelObj(2, enemies[size_t(c.removed)]);
        EXPECT_TRUE(Consistent(1)) << c.what;
        EXPECT_EQ(DetArmies[1].n, 3) << c.what;
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(State(1, enemies[size_t(k)]), k == c.removed ? DET_NOT_LISTED : DET_DETECTED) << c.what;
        }
        // Steps army 1's record alone, for a full sighting, so counting entries have to leave
        // their zone after the removal has rearranged it.
        for (int step = 0; step < DETECT_SIGHT; step++) {
            CountDown(DetArmies[1]); // sight wears off without a fault
        }
        EXPECT_TRUE(Consistent(1)) << c.what;
    }
}

TEST_F(Detection, AnArmyThatDiesOutIsClearedAndRebuiltAtItsNextBirth) {
    int a = Add(1, 10, 10);
    int b = Add(2, 14, 10, 1);
    int c = Add(3, 18, 10);
    Detect_ObjectsWithVisualContact(a, b);
    // a is the only object of army 1, so removing it empties that army's whole list, while the
    // global record keeps b and c.
    Detect_DelObj(1, a);
    EXPECT_EQ(DetArmies[1].objects, 0);
    EXPECT_EQ(DetArmies[1].n, 0);
    EXPECT_EQ(State(2, a), DET_NOT_LISTED);
    EXPECT_EQ(DetArmies[DETECT_GLOBAL].n, 2);
    int born = WH_PutObject(OT_TANKA, 12 * U, 10 * U, 0, U, U, -U, true);
    ObjectsArray[born].army = 1;
    Detect_AddObj(1, born, 0);
    // The list is filled again from the global record, which holds b and c at that moment; the
    // newborn itself is not in it.
    EXPECT_EQ(DetArmies[1].n, 2);
    EXPECT_EQ(State(1, b), DET_LISTED); // detections of the dead are gone
    EXPECT_EQ(Countdown(1, b), 1);      // but b still becomes permanent once seen
    EXPECT_EQ(State(1, c), DET_LISTED);
    EXPECT_EQ(State(2, born), DET_LISTED);
}

TEST_F(Detection, MisuseIsAnInternalError) {
    int a = Add(1, 10, 10);
    int b = Add(2, 14, 10);
    // b was registered by Add, so a second registration is refused; the double removal further
    // down is its counterpart.
    EXPECT_EQ(FatalOf([&] { Detect_AddObj(2, b, 0); }), "INTERNAL ERROR: Det Add");
    EXPECT_EQ(FatalOf([&] { Detect_AddObj(16, 5, 0); }), "INTERNAL ERROR: Detect Add");
    EXPECT_EQ(FatalOf([&] { Detect_DelObj(255, a); }), "INTERNAL ERROR: Detect Del");
    Detect_DelObj(2, b);
    EXPECT_EQ(FatalOf([&] { Detect_DelObj(2, b); }), "INTERNAL ERROR: Det Del");
    // Army 1 does not list its own object a, so there is no entry that could be moved to the
    // detected zone.
    EXPECT_EQ(FatalOf([&] { DetectedNow(DetArmies[1], a, 25); }),
              "INTERNAL ERROR: Det Now:\nobjidx==" + std::to_string(a) + ", army==1, type==18");
}

TEST_F(Detection, FindEnemyDrawsOnlyFromAListedArmy) {
    int a = Add(1, 10, 10);
    const uint32_t seed = RandomSeed();
    EXPECT_EQ(Detect_FindEnemy(a), 255);
    EXPECT_EQ(RandomSeed(), seed); // an empty list draws nothing
    int lamp = WH_PutObject(OT_LAMP, 20 * U, 10 * U, 0, U, U, -U, true);
    ObjectsArray[lamp].army = NO_ARMY;
    EXPECT_EQ(Detect_FindEnemy(lamp), 255);
    EXPECT_EQ(RandomSeed(), seed);
    int b = Add(2, 14, 10);
    int c = Add(3, 18, 10);
    for (int k = 0; k < 6; k++) {
        // Foretells the draw: take one number, put the seed back, and the call must then use that
        // same number. With two entries an even number picks list[0] and an odd one list[1].
        const uint32_t s = RandomSeed();
        const int r = Random();
        SetRandomSeed(s);
        const int want = DetArmies[1].list[r % 2].object;
        EXPECT_EQ(Detect_FindEnemy(a), want);
        // Neither b nor c was ever seen, so the draw takes in entries that are merely listed.
        EXPECT_TRUE(want == b || want == c);
    }
}

TEST_F(Detection, CountDownSaysWhenToComeBack) {
    for (int k = 0; k < 8; k++) {
        const uint32_t s = RandomSeed();
        // The result lies between 2 and 4; a draw of 7, for example, gives 2 + 7 % 3 = 3. The
        // number is drawn even though no object is registered.
        const int want = 2 + Random() % 3;
        SetRandomSeed(s);
        EXPECT_EQ(Detect_CountDown(), want);
        EXPECT_NE(RandomSeed(), s);
    }
}

TEST_F(Detection, RandomSightingsNeedTwoObjectsAndAClearView) {
    int a = Add(1, 100, 100);
    uint32_t seed = RandomSeed();
    Detect_RandomDetecting();
    EXPECT_EQ(RandomSeed(), seed); // one registered object: no try
    // 40 units from a, which is less than both distances set in VisibilityTable.
    int b = Add(2, 140, 100);
    VisibilityTable = {200 * U, VISIBILITY_ACROSS_WATER, VISIBILITY_ACROSS_WATER, 100 * U};
    Detect_RandomDetecting();
    EXPECT_EQ(State(1, b), DET_DETECTED);
    EXPECT_EQ(State(2, a), DET_DETECTED);
    EXPECT_EQ(Countdown(1, b), DETECT_SIGHT);

    // Between air and water nobody sees anybody, however near.
    Detect_ClearAll();
    // One unit from a, so distance cannot be what keeps the two from seeing each other.
    ObjectsArray[b].x = 101 * U;
    ObjectsArray[b].underWater = 1;
    // Clearing the records left both objects in ObjectsArray but unregistered; without these two
    // calls the final states would be DET_NOT_LISTED.
    Detect_AddObj(1, a, 0);
    Detect_AddObj(2, b, 0);
    for (int k = 0; k < 20; k++) {
        Detect_RandomDetecting();
    }
    EXPECT_EQ(State(1, b), DET_LISTED);
    EXPECT_EQ(State(2, a), DET_LISTED);
}
