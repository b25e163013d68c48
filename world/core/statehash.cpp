// The world-state hash.
#include "world/core/statehash.h"

#include "base/gamestate.h"
#include "common/bytes.h"
#include "common/random.h"
#include "world/core/detect.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/enemies/ai.h"
#include "world/hero/hero.h"
#include "world/statics/bonus.h"
#include "world/statics/exit.h"
#include "world/statics/finish.h"
#include "world/worldsvc.h"

#include <array>
#include <span>
#include <type_traits>

namespace {

struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void Byte(uint8_t b) { h = (h ^ b) * 1099511628211ull; }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; i++) {
            Byte(p[i]);
        }
    }
    void U32(uint32_t v) {
        uint8_t b[4];
        PutU32(b, v);
        Bytes(b, sizeof b);
    }
    template <typename T> void Record(const T& record) {
        static_assert(std::has_unique_object_representations_v<T>, "a record without padding");
        Bytes(&record, sizeof record);
    }
};

void HashObjects(Fnv& f) {
    f.U32(uint32_t(ObjCount));
    f.Bytes(ObjList, sizeof ObjList);
    for (int p = 0; p < ObjCount; p++) {
        // A looping sound's handle belongs to the sound layer: it differs between builds and is 0
        // with sound off, while the object behaves alike.
        Object o = ObjectsArray[ObjList[p]];
        if (o.type < N_OBJ_TYPES) {
            if (const int32_t word = ObjTypes[o.type].soundWord; word >= 0 && word <= OBJ_AREA_SIZE - 4) {
                PutU32(o.area + word, 0);
            }
        }
        f.Bytes(&o, sizeof o);
    }
}

void HashSouls(Fnv& f) {
    f.U32(uint32_t(SoulCount));
    for (int s = 0; s < SoulCount; s++) {
        f.Bytes(&SoulArray[s], sizeof(SoulObject));
    }
}

void HashHero(Fnv& f) {
    // The turn keys' ramp is the controls' state: a demo replays the turns it gave.
    HeroRecord hero = HeroData;
    hero.turnRamp = 0;
    f.Record(hero);
    // Immortality and its mark count only in a campaign mission (the hero's pain and the mission's
    // end read them there); elsewhere they are what an earlier mission left.
    const bool campaign = WorldSvc.gameState() == GS_CAMPAIGN;
    f.U32(campaign ? uint32_t(HeroImmortal) : 0);
    f.U32(campaign ? uint32_t(Hero_ImmortalityUsed()) : 0);
}

// Craters and levelling change the heights and the solid mask. The colours are left out: ticks read
// them only to soot them further, and the soot tables are the palette side's.
void HashLand(Fnv& f) {
    for (size_t cell = 0; cell < LandMap.size(); cell += 2) {
        f.Byte(LandMap[cell]);
    }
    f.Bytes(LandSolid.data(), LandSolid.size());
}

void HashWater(Fnv& f) {
    f.Record(Tide);
}

void HashMagma(Fnv& f) {
    f.U32(uint32_t(MagmaStarted));
    if (MagmaStarted == 0) {
        return; // the records are an earlier mission's
    }
    f.U32(uint32_t(MagmaForkTimer));
    for (const MagmaStream& s : MagmaStreams) {
        // the looping sound's handle is the sound layer's
        for (const int32_t v : {s.x, s.y, s.z, s.heading, s.stepTimer}) {
            f.U32(uint32_t(v));
        }
    }
}

// The exit's own record and the game loop's marks that the exit, the hero and the mission's end read.
void HashExit(Fnv& f) {
    f.Record(ExitData);
    for (const int which : {LOOP_EXIT_STATE, LOOP_EXIT_TICK, LOOP_SELF_DESTRUCT, LOOP_RESTART}) {
        f.U32(uint32_t(WorldSvc.loopValue(which)));
    }
}

// What the mission's goals, the AI service and the enemies' detection carry from tick to tick.
void HashMission(Fnv& f) {
    f.Record(MisStat);
    f.U32(uint32_t(ResendableBonusesInWorld()));
    const std::span<const uint8_t> ai = AI_StateBytes();
    f.Bytes(ai.data(), ai.size());
    for (const DetectArmy& army : DetArmies) {
        f.Record(army);
    }
}

using HashPart = void (*)(Fnv&);
constexpr std::array<HashPart, 8> kParts = {HashObjects, HashSouls, HashHero, HashLand,
                                            HashWater,   HashMagma, HashExit, HashMission};

} // namespace

uint64_t World_StateHash(int32_t tick) {
    Fnv f;
    f.U32(uint32_t(tick));
    f.U32(RandomSeed());
    for (const HashPart part : kParts) {
        part(f);
    }
    return f.h;
}
