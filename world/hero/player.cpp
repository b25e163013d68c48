// The Player object type: its handlers (sounds, sprite frames and scales of the heroes, the move
// of remote heroes), the mission's birth points and the creation of the player objects.
#include "world/hero/player.h"

#include "base/error.h"
#include "common/bytes.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/hero/hero.h"
#include "world/hero/heromove.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cstdio>

// Sets up the player objects and animates the heroes of other players. Loading runs in two steps:
// PlayerInitPhases registers sounds and sprite frames, then PlayerInitPhases2 reads the sizes of
// those frames to get the drawing scales. Birth points gather in a fixed array while the mission
// is placed, and one is later drawn at random. Each tick PlayerMove sends the local hero to
// LocalPlayerMove and, in a network game, the others to RemotePlayerMove. In a network game a
// player's slot, his object index and his NetPlayers index are the same number, and much of the
// code relies on that.
std::array<BirthPoint, MAX_BIRTH_POINTS> BirthPoints{};
int32_t BirthPointCount = 0;

namespace {

// Frames of the network heroes: the soul 0..3, standing 4, walking 5..12.
constexpr int kStandFrame = 4;
constexpr int kFirstWalkFrame = 5;
constexpr int kLastWalkFrame = 12;
constexpr int kSoulFrames = 4;
// Ticks a walking frame stays, by speed class 1..6.
constexpr int32_t kWalkFrameTicks[6] = {9, 8, 7, 5, 3, 2};

struct SoundName {
    int sound;
    const char* name;
};
constexpr SoundName kAlways[] = {{SND_JUMP, "PlrJumpBegSelf"}, {SND_BIRTH, "PlrBirth"},
                                 {SND_ACID, "PlrAcid"},        {SND_PAIN_AFTER_JUMP, "PlrPainAfterJmp"},
                                 {SND_DEATH, "PlrDeath"},      {SND_OH, "PlrOh"}};
constexpr SoundName kWater[] = {{SND_SPLASH_DOWN, "PlrSplashDown"}, {SND_SPLASH_UP, "PlrSplashUp"}};
constexpr SoundName kNetwork[] = {{SND_NET_BORN, "NetBorn"},
                                  {SND_NET_VOICE, "NetVoice"},
                                  {SND_NET_DEATH, "NetDeath"},
                                  {SND_NET_HIT, "NetHitPlr"}};

// A sound's handle goes to the slot named by its number; the slots not loaded keep the 0 that
// PlayerInitPhases puts there.
void LoadSounds(const SoundName* list, size_t n) {
    for (size_t i = 0; i < n; i++) {
        HeroSounds[size_t(list[i].sound)] = WorldSvc.loadSoundByName(list[i].name);
    }
}

// The height (size 0) and the size word after it of a registered phase.
void PhaseSizes(const char* name, int32_t* height, int32_t* second) {
    const uint8_t* sizes = WorldSvc.temporaryReadPhaseSizes(WorldSvc.getOffsetOfPhaseByName(name));
    *height = GetI16(sizes);
    *second = GetI16(sizes + 2);
    // ScaleOf divides by this height, so zero or less must stop here.
    if (*height <= 0) {
        ERROR("Bad phase sizes of %s", name);
    }
}

// The world size of a pixel of a phase h pixels high that stands sizeFix (16.16 centimetres) tall.
int32_t ScaleOf(int32_t sizeFix, int32_t height) {
    // 1311/65536 is 0.02 world units per centimetre. A 400 cm hero drawn 100 pixels high has 4 cm
    // per pixel, 262144 in 16.16, which gives 5244, or 0.08 units per pixel.
    return int32_t(int64_t(sizeFix / height) * 1311 / 65536);
}

} // namespace

// In single play a player object that isn't the local hero does not move.
void PlayerMove() {
    const int index = CurObjIndex;
    if (index == HeroData.playerIndex && PlayerWords(&ObjectsArray[index])->isLocalHero) {
        LocalPlayerMove(index);
    } else if (Hero_NetworkGame()) {
        RemotePlayerMove(index);
    }
}

void PlayerRelations(int) {
    MarkUsedSoulObjType(12); // pieces
    MarkUsedSoulObjType(13); // the fireball
}

int PlayerInitPhases(int) {
    HeroSounds.fill(0);
    LoadSounds(kAlways, std::size(kAlways));
    if (WaterLevel > 0) {
        LoadSounds(kWater, std::size(kWater));
    }
    if (Hero_NetworkGame()) {
        LoadSounds(kNetwork, std::size(kNetwork));
        // The order of registration fixes the frame numbers used by RemotePlayerMove: four soul
        // frames, with Soul_001 repeated as the last so the loop swings back, then Hero_A as the
        // standing frame 4 and Hero_B to Hero_I as the walk 5..12.
        WorldSvc.multAddObjectPhaseByName("Soul_%03i", 0, 2);
        WorldSvc.addObjectPhaseByName("Soul_001");
        for (char c = 'A'; c <= 'I'; c++) {
            char name[8];
            std::snprintf(name, sizeof name, "Hero_%c", c);
            WorldSvc.addObjectPhaseByName(name);
        }
    }
    // In 16.16 these are about 0.83 and 1.50.
    CrashSpeedLow = 54624;
    CrashSpeedHigh = 98325;
    return 1;
}

// Needs the frames registered by PlayerInitPhases. In single play no hero sprites are registered,
// so the scales stay 0.
int PlayerInitPhases2(int) {
    HeroScale = SoulScale = HeroShadow = 0;
    if (!Hero_NetworkGame()) {
        return 1;
    }
    int32_t height = 0;
    int32_t shadow = 0;
    PhaseSizes("Hero_A", &height, &shadow);
    HeroScale = ScaleOf(26214400, height);
    // Shifting by 17 drops the 16 fraction bits and halves the result: 5244 * 50 gives 2 whole
    // units.
    HeroShadow = int32_t((int64_t(HeroScale) * shadow) >> 17);
    int32_t unused = 0;
    PhaseSizes("Soul_000", &height, &unused);
    SoulScale = ScaleOf(14417920, height);
    return 1;
}

// Heroes come from the birth points, not from their lines.
int PlayerPlace(Object*, ObjectPlace*) {
    return 1;
}
int PlayerPlace2(Object*, int) {
    return 1;
}

void ResetPointsOfBirth() {
    BirthPointCount = 0;
}

// Points beyond the array's size are dropped silently.
void AddPointOfBirth(const ObjectPlace* place) {
    if (BirthPointCount >= MAX_BIRTH_POINTS) {
        return;
    }
    // Whole units become 16.16; the shift is done unsigned so that negative coordinates are well
    // defined. Degrees are rounded to 1/4096 turn: 359 gives 4085, and 360 gives 4096, which the
    // mask turns into 0.
    BirthPoints[size_t(BirthPointCount++)] =
        BirthPoint{WrapCoord(int32_t(uint32_t(place->x) << 16)), WrapCoord(int32_t(uint32_t(place->y) << 16)),
                   ((place->angle * 4096 + 180) / 360) & 4095};
}

int SelectRndPointOfBirth() {
    if (BirthPointCount <= 0) {
        return -1;
    }
    return Random() % BirthPointCount;
}

// The hero takes whichever object index is free, unlike in a network game.
int SINGLE_InitPlayer(int missionFlag) {
    ResetHeroData();
    const int index = AddObject();
    if (index < 0) {
        ERROR("Mis: Too many objects");
    }
    ObjectsArray[index] = Object{};
    HeroData.playerIndex = index;
    ResetPlayerNONE(index);
    HeroMissionFlag = missionFlag;
    return 1;
}

// Must run before other objects are added: the sixteen slots have to receive object indices 0 to
// 15, and any other index is an internal error.
int NET_InitPlayers() {
    const int own = WorldSvc.netClientNum();
    if (own < 0 || own >= NET_PLAYERS) {
        InternalERROR("Net: client number %i", own);
    }
    HeroData.playerIndex = own;
    ResetHeroData();
    HeroMissionFlag = 0;
    for (int i = 0; i < NET_PLAYERS; i++) {
        const int index = AddObject();
        if (index != i) {
            InternalERROR("Net: player object %i", index);
        }
        ObjectsArray[index] = Object{};
        ResetPlayerNONE(index);
    }
    return 1;
}

// Places another player's hero; the local hero's slot is refused, so network data can't move him
// through here. Sync_PlayerObj comes last, when position and both headings are set.
void RemotePlayerChngPos(int slot, int32_t x, int32_t y, int32_t z, int32_t heading) {
    if (slot < 0 || slot >= NET_PLAYERS || slot == HeroData.playerIndex) {
        return;
    }
    Object& o = ObjectsArray[slot];
    x = WrapCoord(x);
    y = WrapCoord(y);
    ChangePosition(x, y, z, slot);
    o.heading = heading & 4095;
    PlayerWords(&o)->heroHeading = o.heading;
    Sync_PlayerObj(slot);
}

// Moves another player's hero by one tick and picks his sprite frame from his state and speed
// class.
void RemotePlayerMove(int index) {
    if (index < 0 || index >= NET_PLAYERS || NetPlayers[size_t(index)].state == NETPLR_EMPTY) {
        return;
    }
    Object& o = ObjectsArray[index];
    PlayerArea& w = *PlayerWords(&o);
    // Passed in with the present place and heading, and read back after the step.
    int32_t pos[4] = {o.x, o.y, o.z, w.heroHeading};
    const int32_t speedClass = WorldSvc.netRemoteStep(index, pos);
    RemotePlayerChngPos(index, pos[0], pos[1], pos[2], pos[3]);
    NetPlayers[size_t(index)].speedClass = std::clamp(speedClass, 0, 7);
    // Set once even the top of the body is below the water level.
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
    if (w.soundCooldown > 0) {
        w.soundCooldown--;
    }
    if (NetPlayers[size_t(index)].state == NETPLR_DEAD) {
        // A soul runs through frames 0..3, five ticks each, whatever its speed; a higher frame
        // left over from walking goes back to 0.
        if (--w.animTimer <= 0) {
            o.phase = uint8_t(o.phase + 1 >= kSoulFrames ? 0 : o.phase + 1);
            w.animTimer = 5;
        }
        PlayerSoulLightAnimation(&o);
        return;
    }
    if (speedClass == 0) {
        o.phase = kStandFrame;
        // With the timer at 0, the first walking tick changes the frame at once, from 4 to 5.
        w.animTimer = 0;
    } else if (speedClass >= 1 && speedClass <= 6) {
        if (--w.animTimer <= 0) {
            // The walk loops over eight frames, so a full cycle lasts 72 ticks in class 1 and 16
            // in class 6. Other classes leave the frame as it is.
            o.phase = uint8_t(o.phase >= kLastWalkFrame ? kFirstWalkFrame : o.phase + 1);
            w.animTimer = kWalkFrameTicks[speedClass - 1];
        }
    }
}
