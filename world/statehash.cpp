// The world-state hash.
#include "world/statehash.h"

#include "common/bytes.h"
#include "common/random.h"
#include "world/hero.h"
#include "world/objects.h"

#include <cstring>
#include <type_traits>

namespace {

struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; i++) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    }
    void U32(uint32_t v) {
        uint8_t b[4];
        PutU32(b, v);
        Bytes(b, sizeof b);
    }
};

static_assert(std::has_unique_object_representations_v<HeroRecord>, "the hero's record hashes as bytes");

} // namespace

uint64_t World_StateHash(int32_t tick) {
    Fnv f;
    f.U32(uint32_t(tick));
    f.U32(RandomSeed());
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
    f.U32(uint32_t(SoulCount));
    for (int s = 0; s < SoulCount; s++) {
        f.Bytes(&SoulArray[s], sizeof(SoulObject));
    }
    // The turn keys' ramp is the controls' state: a demo replays the turns it gave.
    HeroRecord hero = HeroData;
    hero.turnRamp = 0;
    f.Bytes(&hero, sizeof hero);
    return f.h;
}
