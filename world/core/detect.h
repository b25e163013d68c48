// Army detection: per army, which objects of the other armies it has listed and detected (by
// sight, by pain or by a random sighting), with countdowns and permanent detections.
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstdint>

inline constexpr int DETECT_ARMIES = 16;
inline constexpr int DETECT_GLOBAL = 16; // the record that lists every registered object

// State of an object in a record.
enum DetectState : uint8_t { DET_NOT_LISTED = 0, DET_LISTED = 1, DET_DETECTED = 2 };

// How long a contact lasts, in countdown steps (the countdowns run every 2 to 4 ticks).
inline constexpr int DETECT_SIGHT = 25;
inline constexpr int DETECT_PAIN = 13;

struct DetectEntry {
    uint8_t countdown; // detected: steps left; listed only: 1 when it becomes permanent once detected
    uint8_t object;
};

// The list holds three contiguous zones: [0, permanent) detected for good, [permanent, detected)
// detected with a countdown, [detected, n) listed but not detected.
struct DetectArmy {
    int32_t objects;   // live objects of this army (not used by the global record)
    int32_t n;         // list entries
    int32_t detected;  // end of the detected zones
    int32_t permanent; // end of the permanent zone
    struct {
        uint8_t state;    // DetectState
        uint8_t position; // the object's entry in the list
    } state[MAX_OBJECTS];
    DetectEntry list[MAX_OBJECTS];
};

// Armies 0..15 and the global record.
extern std::array<DetectArmy, DETECT_ARMIES + 1> DetArmies;

// Operations on one record.
void ClearAll(DetectArmy& r);
void AddObj(DetectArmy& r, int object, int permanent);
void DelObj(DetectArmy& r, int object);
void CountDown(DetectArmy& r);
void DetectedNow(DetectArmy& r, int object, int ticks);

// Army operations.
void Detect_ClearAll();
void Detect_AddObj(int army, int object, int permanent);
void Detect_DelObj(int army, int object);
int Detect_CountDown();
void Detect_RandomDetecting();
void Detect_ObjectsWithVisualContact(int a, int b);
void Detect_ObjectsWithPainContact(int object, int attacker);
int Detect_FindEnemy(int object);
