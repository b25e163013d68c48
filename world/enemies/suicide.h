// The suicide flyer's state in the module area of its record.
#pragma once
#include "world/core/objects.h"

#include <cstddef>
#include <cstdint>

struct SuicideArea {
    int32_t speed;        // world units a tick, 16.16
    int32_t cruiseHeight; // wanted height above the land, 16.16
    int32_t pitch;        // 1/4096 turn, positive climbs
    int16_t wantedHeading;
    int16_t turnStep;
    int16_t turnCount;
    int16_t manoeuvreTimer;
    int16_t targetTimer;
    int16_t lookTimer;
    int16_t blinkTimer;   // ticks to the next switch of the light
    int16_t frameCounter; // ticks to the next animation frame
    uint8_t alert;
    uint8_t guard;
};
static_assert(offsetof(SuicideArea, wantedHeading) == 12 && offsetof(SuicideArea, blinkTimer) == 24 &&
                  offsetof(SuicideArea, frameCounter) == 26 && offsetof(SuicideArea, alert) == 28 &&
                  offsetof(SuicideArea, guard) == 29,
              "suicide area layout");

// The lit frames follow the eight dark ones.
inline constexpr int SUICIDE_LIT = 8;
// The light of a lit flyer: a flash of strength 90 instead of its shadow.
inline constexpr uint8_t SUICIDE_FLASH = 0xDA;

inline SuicideArea& SuicideWords(Object* o) {
    return *ObjArea<SuicideArea>(o);
}

// Blows the current flyer up: blast, area damage, debris, and the record is deleted.
void ExplodeSuicide(Object* o);

// The Suicide family's handlers, entered through the object type table.
void SuicideMove();
int SuicideHit();
int SuicidePredict(int32_t ticks, Object* o, int32_t point[3]);
void SuicideRelations(int type);
int SuicideInitPhases(int type);
int SuicideInitPhases2(int type);
int SuicidePlace(Object* o, ObjectPlace* place);
int SuicidePlace2(Object* o, int pass);
inline constexpr ObjFamily SuicideFamily = {
    .Move = SuicideMove,
    .Hit = SuicideHit,
    .Predict = SuicidePredict,
    .Relations = SuicideRelations,
    .InitPhases = SuicideInitPhases,
    .InitPhases2 = SuicideInitPhases2,
    .Place = SuicidePlace,
    .Place2 = SuicidePlace2,
};
