// Army detection.
#include "world/core/detect.h"

#include "base/error.h"
#include "common/random.h"
#include "world/core/targeting.h"

#include <cstring>
#include <utility>

// Tracks which objects each army knows of and for how long it keeps them detected. Detect_AddObj
// enters an object in the record of each other army that has objects, and in the global record,
// from which an army's record is filled when its first object arrives. Contacts by sight, pain or
// random draw then go through DetectedNow, which moves entries between zones by swapping, and
// Detect_CountDown lets them expire. Each record keeps its list and its per-object positions in
// step, so an object's entry is found without a search.
std::array<DetectArmy, DETECT_ARMIES + 1> DetArmies{};

namespace {

// Exchanges two list entries and tells both objects where they now are.
void SwapEntries(DetectArmy& r, int a, int b) {
    if (a == b) {
        return;
    }
    std::swap(r.list[a], r.list[b]);
    r.state[r.list[a].object].position = uint8_t(a);
    r.state[r.list[b].object].position = uint8_t(b);
}

// Moves the entry at from into position to (to's entry is being removed). A hole that is already the
// last entry of its zone keeps what it holds: that may be a stale copy of an entry moved away.
void MoveEntry(DetectArmy& r, int from, int to) {
    if (from == to) {
        return;
    }
    r.list[to] = r.list[from];
    r.state[r.list[to].object].position = uint8_t(to);
}

bool ValidObject(int object) {
    return object >= 0 && object < MAX_OBJECTS;
}

} // namespace

void ClearAll(DetectArmy& r) {
    // Zero bytes are a valid empty record: no entries, empty zones and each object DET_NOT_LISTED.
    std::memset(&r, 0, sizeof r);
}

void AddObj(DetectArmy& r, int object, int permanent) {
    if (!ValidObject(object) || r.state[object].state != DET_NOT_LISTED || r.n >= MAX_OBJECTS) {
        InternalERROR("Det Add");
    }
    // The new entry goes to the end of the list, which is the listed zone, so no other entry has
    // to move. Its countdown field holds the permanent flag until DetectedNow reads it.
    r.state[object] = {DET_LISTED, uint8_t(r.n)};
    r.list[r.n] = {uint8_t(permanent != 0 ? 1 : 0), uint8_t(object)};
    r.n++;
}

void DelObj(DetectArmy& r, int object) {
    if (!ValidObject(object) || r.state[object].state == DET_NOT_LISTED) {
        InternalERROR("Det Del");
    }
    // The position stays readable after the state is cleared, and the moves below rewrite only the
    // positions of other objects.
    r.state[object].state = DET_NOT_LISTED;
    int p = r.state[object].position;
    // Each zone stays contiguous: the hole moves to the end of each zone in turn.
    if (p < r.permanent) {
        // With permanent 2, detected 4, n 6 and the hole at 0, entry 1 goes to 0, entry 3 to 1 and
        // entry 5 to 3, leaving zones that end at 1, 3 and 5.
        MoveEntry(r, r.permanent - 1, p);
        r.permanent--;
        p = r.permanent;
    }
    if (p < r.detected) {
        MoveEntry(r, r.detected - 1, p);
        r.detected--;
        p = r.detected;
    }
    MoveEntry(r, r.n - 1, p);
    r.n--;
}

void CountDown(DetectArmy& r) {
    // Starting past the permanent zone is what keeps those detections from running out.
    int i = r.permanent;
    while (i < r.detected) {
        DetectEntry& e = r.list[i];
        e.countdown--;
        if (e.countdown != 0) {
            i++;
            continue;
        }
        // Copied before the swap, because afterwards e refers to the entry that was swapped in.
        const int object = e.object;
        // The expired entry becomes the first of the listed zone once detected shrinks. i stays
        // put, as the entry swapped in has not been counted down yet. The expired countdown of 0
        // also reads as "not permanent" at the next detection.
        SwapEntries(r, i, r.detected - 1);
        if (r.state[object].state != DET_DETECTED) {
            InternalERROR("Det Cnt");
        }
        r.state[object].state = DET_LISTED;
        r.detected--;
    }
}

void DetectedNow(DetectArmy& r, int object, int ticks) {
    if (!ValidObject(object) || r.state[object].state == DET_NOT_LISTED) {
        // Index 0 stands in for an invalid object, so that the message's own reads stay inside
        // ObjectsArray.
        const int o = ValidObject(object) ? object : 0;
        InternalERROR("Det Now:\nobjidx==%i, army==%i, type==%i", object, ObjectsArray[o].army,
                      ObjectsArray[o].type);
    }
    r.state[object].state = DET_DETECTED;
    const int p = r.state[object].position;
    // An entry already detected just gets the new time, even if that is shorter than what was
    // left.
    if (p < r.detected) {
        r.list[p].countdown = uint8_t(ticks);
        return;
    }
    // Has to be read before the next line overwrites it: for a listed entry this field is the
    // permanent flag, not a time.
    const bool toPermanent = r.list[p].countdown != 0;
    r.list[p].countdown = uint8_t(ticks);
    SwapEntries(r, p, r.detected);
    r.detected++;
    if (toPermanent) {
        // The entry, now last of the countdown zone, changes places with that zone's first, and
        // the permanent zone then grows over it.
        SwapEntries(r, r.detected - 1, r.permanent);
        r.permanent++;
    }
}

void Detect_ClearAll() {
    for (DetectArmy& r : DetArmies) {
        ClearAll(r);
    }
}

void Detect_AddObj(int army, int object, int permanent) {
    if (army < 0 || army >= DETECT_ARMIES) {
        InternalERROR("Detect Add");
    }
    DetectArmy& own = DetArmies[size_t(army)];
    const DetectArmy& global = DetArmies[DETECT_GLOBAL];
    // An army without objects has an empty record, so its first object brings in all those
    // registered so far. This comes before the object enters the global record, which keeps an
    // army's own objects out of its own list.
    if (own.objects == 0) {
        for (int i = 0; i < global.n; i++) {
            AddObj(own, global.list[i].object, global.list[i].countdown);
        }
    }
    for (int a = 0; a < DETECT_ARMIES; a++) {
        if (a != army && DetArmies[size_t(a)].objects > 0) {
            AddObj(DetArmies[size_t(a)], object, permanent);
        }
    }
    AddObj(DetArmies[DETECT_GLOBAL], object, permanent);
    own.objects++;
}

void Detect_DelObj(int army, int object) {
    if (army < 0 || army >= DETECT_ARMIES) {
        InternalERROR("Detect Del");
    }
    for (int a = 0; a < DETECT_ARMIES; a++) {
        if (a != army && DetArmies[size_t(a)].objects > 0) {
            DelObj(DetArmies[size_t(a)], object);
        }
    }
    DelObj(DetArmies[DETECT_GLOBAL], object);
    DetectArmy& own = DetArmies[size_t(army)];
    own.objects--;
    if (own.objects <= 0) {
        ClearAll(own);
    }
}

int Detect_CountDown() {
    for (int a = 0; a < DETECT_ARMIES; a++) {
        DetectArmy& r = DetArmies[size_t(a)];
        if (r.detected - r.permanent > 0) {
            CountDown(r);
        }
    }
    // The wait before the next pass, 2 to 4 ticks, so a sight contact of 25 steps lasts roughly 50
    // to 100 ticks.
    return 2 + Random() % 3;
}

void Detect_RandomDetecting() {
    const DetectArmy& global = DetArmies[DETECT_GLOBAL];
    // Half the registered objects, at most 2: 3 objects give one try, 5 give two. With 0 or 1
    // there is no try, so the modulo below never divides by zero.
    const int tries = global.n / 2 < 2 ? global.n / 2 : 2;
    for (int t = 0; t < tries; t++) {
        const int a = global.list[Random() % global.n].object;
        const int A = ObjectsArray[a].army;
        if (A >= DETECT_ARMIES || DetArmies[size_t(A)].n == 0) {
            return;
        }
        DetectArmy& ra = DetArmies[size_t(A)];
        const int b = ra.list[Random() % ra.n].object;
        const int B = ObjectsArray[b].army;
        if (B >= DETECT_ARMIES) {
            return;
        }
        // The observer's water side is the high bit of the table index and the target's the low
        // one: a under water looking at b above it takes entry 2.
        const int32_t range =
            VisibilityTable[size_t(2 * ObjectsArray[a].underWater + ObjectsArray[b].underWater) & 3];
        if (ComputeVisibility(a, b, range)) {
            DetectedNow(ra, b, DETECT_SIGHT);
            DetectedNow(DetArmies[size_t(B)], a, DETECT_SIGHT);
        }
    }
}

void Detect_ObjectsWithVisualContact(int a, int b) {
    // Only armies keep records: an object of no army sees nothing and is seen by no record.
    if (!ValidObject(a) || !ValidObject(b) || ObjectsArray[a].army >= DETECT_ARMIES ||
        ObjectsArray[b].army >= DETECT_ARMIES) {
        return;
    }
    // Both objects must be listed in each other's army record, which rules out two of the same
    // army; DetectedNow reports an error otherwise.
    DetectedNow(DetArmies[ObjectsArray[a].army], b, DETECT_SIGHT);
    DetectedNow(DetArmies[ObjectsArray[b].army], a, DETECT_SIGHT);
}

void Detect_ObjectsWithPainContact(int object, int attacker) {
    // Blasts and shots credit whoever fired them, which may be nobody (255), an object of no army,
    // or one already gone from the lists: such a contact detects nothing.
    if (!ValidObject(object) || !ValidObject(attacker)) {
        return;
    }
    const int army = ObjectsArray[object].army;
    if (army >= DETECT_ARMIES) {
        return;
    }
    DetectArmy& r = DetArmies[size_t(army)];
    if (r.state[attacker].state == DET_NOT_LISTED) {
        return;
    }
    const int p = r.state[attacker].position;
    // Pain never shortens a detection: 5 steps left become 13, while 20 stay 20.
    if (p >= r.detected) {
        DetectedNow(r, attacker, DETECT_PAIN);
    } else if (r.list[p].countdown < DETECT_PAIN) {
        r.list[p].countdown = DETECT_PAIN;
    }
}

int Detect_FindEnemy(int object) {
    const int army = ValidObject(object) ? ObjectsArray[object].army : NO_ARMY;
    if (army >= DETECT_ARMIES || DetArmies[size_t(army)].n == 0) {
        return NO_OBJECT;
    }
    const DetectArmy& r = DetArmies[size_t(army)];
    // The draw covers the whole list, so the object returned may be one the army has not detected.
    return r.list[Random() % r.n].object;
}
