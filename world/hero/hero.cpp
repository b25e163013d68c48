// The hero's life: the local hero's record, the player physics of the mission, births, deaths as
// a floating soul, the teleport out of a single-player mission, and what the game loop asks.
#include "world/hero/hero.h"

#include "base/error.h"
#include "base/gamestate.h"
#include "common/geometry.h"
#include "world/core/camera.h"
#include "world/core/cellmap.h"
#include "world/core/detect.h"
#include "world/core/land.h"
#include "world/core/networld.h"
#include "world/hero/player.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/worldsvc.h"

#include <algorithm>

// Carries a hero through empty slot, birth and death, and keeps his state the same in up to three
// places: HeroData for the local hero, his object in ObjectsArray, and the slot's NetPlayers
// record in a network game. Birth and death fill the object first and then copy it outward with
// Sync_PlayerObj; Sync_HeroData copies from HeroData instead. A dead hero keeps his object as a
// soul with OF_NOCLIP set, outside the cell map. Birth and death therefore call LeaveCellMap while
// the old flags still stand, and birth inserts the object again at its end.
HeroRecord HeroData;
HeroHeadAngles HeroHead;
int HeroImmortal = 0;
std::array<PhysicsBlock, 4> PlayerPhysics{};
int32_t MissionLandType = 0;
int32_t MissionWaterType = 0;
int32_t MissionWaterPain = 0;
int32_t MissionWaterPainKind = 0;
// In 16.16 these two are about 0.83 and 1.5 units a tick.
int32_t CrashSpeedLow = 54624;
int32_t CrashSpeedHigh = 98325;
int32_t HeroScale = 0;
int32_t SoulScale = 0;
int32_t HeroShadow = 0;
int32_t HeroMissionFlag = 0;
std::array<NetPlayerWorld, NET_PLAYERS> NetPlayers{};
std::array<int32_t, HERO_SOUNDS> HeroSounds{};

namespace {

// Kept apart from HeroImmortal, so that switching immortality off again does not wipe the mark;
// Hero_ClearImmortality resets both.
int g_immortalityUsed = 0;
// The shots the local hero's guns fired since his record was last reset (his birth), for the trace.
int32_t g_shotsFired = 0;

// Entry 0 is 1.0, 1 and 2 slow the walk a little, steeper climbs by 1 / (climb - 1), at least 4000.
std::array<int32_t, 256> BuildSlopeFactors() {
    std::array<int32_t, 256> t{};
    t[0] = 65536;
    t[1] = 51000;
    t[2] = 37000;
    for (size_t i = 3; i < t.size(); i++) {
        // Climb 3 gives 65536 / 2 = 32768, half speed, and climb 17 gives 4096; from climb 18 on
        // (3855) the floor of 4000 holds. The dividend 2^32 needs the 64-bit type.
        t[i] = std::max<int32_t>(4000, int32_t((uint64_t(1) << 32) / (uint64_t(i - 1) * 65536)));
    }
    return t;
}

// A turn table: the outer rate at both ends, 5 for the seven steps in between on either side.
constexpr std::array<int8_t, 16> TurnTable(int8_t outer) {
    std::array<int8_t, 16> t{};
    for (size_t i = 0; i < 16; i++) {
        // The index is turnRamp + 8, so ramps -8..-1 fall in the negative half and 0..7 in the
        // positive one. TurnTable(25) is -25, seven times -5, seven times 5, then 25.
        t[i] = i < 8 ? -5 : 5;
    }
    t[0] = int8_t(-outer);
    t[15] = outer;
    return t;
}

// Land (block 0) by land type: Ground, Ice, Sand.
constexpr PhysicsBlock kLand[3] = {
    {TurnTable(25), TurnTable(46), 28000, 52000, 28000, 52000, 3600, 4000, 1800, 37000, 0, 0, 0, 0, 0},
    {TurnTable(25), TurnTable(46), 28000, 52000, 28000, 52000, 1700, 1700, 410, 37000, 0, 0, 0, 0, 0},
    {TurnTable(25), TurnTable(46), 28000, 46000, 28000, 46000, 2700, 3200, 1800, 28000, 0, 0, 0, 0, 0},
};
// Wading (block 1) and diving (block 2) by water: Water, then Swamp and Lava alike.
constexpr PhysicsBlock kWading[2] = {
    {TurnTable(25), TurnTable(46), 25000, 43000, 25000, 43000, 3000, 3500, 1900, 33000, 0, 0, 0, 0, 0},
    {TurnTable(25), TurnTable(46), 20000, 32000, 20000, 32000, 2100, 2800, 1900, 30000, 0, 0, 0, 0, 0},
};
constexpr PhysicsBlock kDiving[2] = {
    {TurnTable(18), TurnTable(31), 23000, 35000, 23000, 35000, 2500, 3000, 650, 0, 10000, 4800, 1100, 1200,
     36000},
    {TurnTable(18), TurnTable(31), 15000, 25000, 25000, 15000, 2000, 2500, 1300, 0, 6600, 4000, 900, 1000,
     24000},
};
// The soul's flight (block 3).
constexpr PhysicsBlock kSoul = {TurnTable(18), TurnTable(31), 40000, 60000, 40000, 60000, 3000, 4000, 650, 0,
                                6000,          13000,         9000,  1200,  36000};

// Does not check playerIndex: callers test it with ValidObject first.
Object& HeroObject() {
    return ObjectsArray[HeroData.playerIndex];
}

bool ValidObject(int index) {
    return index >= 0 && index < MAX_OBJECTS;
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < NET_PLAYERS;
}

// OF_NOCLIP doubles as the sign that the object is not in the cell map, so a soul is not removed
// twice. Call this before the flags are overwritten.
void LeaveCellMap(int index) {
    if (!(ObjectsArray[index].flags & OF_NOCLIP)) {
        MapRemoveObject(index);
    }
}

void SetLoop(int which, int value) {
    WorldSvc.setLoopValue(which, value);
}

void PlayMono(int sound) {
    // A zero entry means there is no sound to play, and the call is skipped.
    if (HeroSounds[size_t(sound)] != 0) {
        WorldSvc.soundFXmono(HeroSounds[size_t(sound)]);
    }
}

void PlayAt(int sound, int32_t x, int32_t y, int32_t z) {
    if (HeroSounds[size_t(sound)] != 0) {
        WorldSvc.soundFX(HeroSounds[size_t(sound)], 0, x, y, z);
    }
}

// The soul's look: frame 0, a glowing light flash, the soul's scale.
void MakeSoul(Object& o) {
    PlayerArea& w = *PlayerWords(&o);
    // Replaces all flags. An object still in the cell map must go through LeaveCellMap first,
    // which would skip it once OF_NOCLIP is set.
    o.flags = OF_DELETED | OF_NOCLIP;
    o.phase = 0;
    o.energy = 0;
    // Bit 7 set and the level in the low seven bits at 127, the form PlayerSoulLightAnimation
    // works on.
    o.light = 255;
    o.scale = SoulScale;
    w.animTimer = 5;
    w.glowStep = 32;
    w.glowTimer = 5;
}

} // namespace

std::array<int32_t, 256> WalkSlopeFactor = BuildSlopeFactors();

int Hero_NetworkGame() {
    const int state = WorldSvc.gameState();
    return state == GS_NETCONNECT || state == GS_NETGAME ? 1 : 0;
}

void InitEnvironment(int landType, int waterType) {
    if (landType < 0 || landType > 2 || waterType < 0 || waterType > 2) {
        InternalERROR("InitEnvironment %i %i", landType, waterType);
    }
    // The wading and diving tables have two entries, so water types 1 and 2 share index 1.
    const int water = waterType == 0 ? 0 : 1;
    PlayerPhysics[PHYS_LAND] = kLand[landType];
    PlayerPhysics[PHYS_WADING] = kWading[water];
    PlayerPhysics[PHYS_DIVING] = kDiving[water];
    PlayerPhysics[PHYS_SOUL] = kSoul;
}

void SetPlayerClassValue(int value) {
    ObjTypes[OT_PLAYER].armourClass = value;
}

void ResetHeroData() {
    // Saved across the reset, which would otherwise set the index to 0 and lose the hero's object.
    const int32_t index = HeroData.playerIndex;
    HeroData = HeroRecord{};
    HeroData.playerIndex = index;
    g_shotsFired = 0;
    if (MineExistsInThisMission()) {
        // Only the carried bit is set: a gun is usable at 3, so this one still has to be loaded.
        HeroData.guns[9].state = 1;
    }
}

// Copies from HeroData outward to the object and, in a network game, to the slot's record. Call it
// after changing HeroData directly, or the next Sync_PlayerObj brings the object's old values
// back.
void Sync_HeroData() {
    if (!ValidObject(HeroData.playerIndex)) {
        return;
    }
    Object& o = HeroObject();
    o.x = HeroData.x;
    o.y = HeroData.y;
    o.z = HeroData.z;
    o.heading = HeroData.shownHeading;
    PlayerWords(&o)->heroHeading = HeroData.heading;
    // The object's energy is a byte while HeroData's may fall below 0; unclamped, -5 would become
    // 251 and the dead hero would look alive.
    o.energy = uint8_t(std::clamp(HeroData.energy, 0, 255));
    const int slot = PlayerWords(&o)->netSlot;
    if (Hero_NetworkGame() && ValidSlot(slot)) {
        NetPlayerWorld& r = NetPlayers[size_t(slot)];
        r.x = HeroData.x;
        r.y = HeroData.y;
        r.z = HeroData.z;
        r.heading = HeroData.heading;
    }
}

// The opposite direction to Sync_HeroData: the object is the source. HeroData takes part only when
// isLocalHero is set, so remote heroes leave it alone.
void Sync_PlayerObj(int slot) {
    if (!ValidObject(slot)) {
        return;
    }
    Object& o = ObjectsArray[slot];
    const PlayerArea& w = *PlayerWords(&o);
    if (w.isLocalHero) {
        HeroData.x = o.x;
        HeroData.y = o.y;
        HeroData.z = o.z;
        HeroData.shownHeading = o.heading;
        HeroData.heading = w.heroHeading;
        HeroData.energy = o.energy;
    }
    if (Hero_NetworkGame() && ValidSlot(w.netSlot)) {
        NetPlayerWorld& r = NetPlayers[size_t(w.netSlot)];
        r.x = o.x;
        r.y = o.y;
        r.z = o.z;
        r.heading = w.heroHeading;
    }
}

void ResetPlayerNONE(int slot) {
    const bool net = Hero_NetworkGame() != 0;
    // In a network game the slot also indexes NetPlayers, so the narrower range applies.
    if ((net && !ValidSlot(slot)) || !ValidObject(slot)) {
        return;
    }
    Object& o = ObjectsArray[slot];
    PlayerArea& w = *PlayerWords(&o);
    o.type = OT_PLAYER;
    o.flags = OF_DELETED | OF_NOCLIP;
    o.energy = 0;
    if (net) {
        NetPlayerWorld& r = NetPlayers[size_t(slot)];
        w.netSlot = slot;
        // HeroData.playerIndex must be set before the slots are reset, because this comparison
        // decides which one is local. The local hero starts as a visible soul, the others as empty
        // slots without a picture.
        if (slot == HeroData.playerIndex) {
            w.isLocalHero = 1;
            r.state = NETPLR_DEAD;
            MakeSoul(o);
        } else {
            w.isLocalHero = 0;
            r.state = NETPLR_EMPTY;
            o.light = 0;
            o.phase = NO_PHASE;
            w.animTimer = w.glowTimer = w.glowStep = 0;
        }
        r.speedClass = 0;
        r.kills = r.deaths = r.thirdScore = 0;
        o.army = uint8_t(slot);
    } else {
        w.isLocalHero = 1;
        w.netSlot = -1;
        o.phase = NO_PHASE;
        o.light = 0;
        o.army = 0;
    }
    o.target = NO_OBJECT;
    o.x = o.y = o.z = 0;
    o.heading = 0;
    w.heroHeading = 0;
    w.soundCooldown = 0;
    Sync_PlayerObj(slot);
}

void RemotePlayerNONE2DEAD(int slot) {
    if (!ValidSlot(slot)) {
        return;
    }
    NetPlayers[size_t(slot)].state = NETPLR_DEAD;
    LeaveCellMap(slot);
    MakeSoul(ObjectsArray[slot]);
    // The soul stays where the object was, and that place now overwrites the one in the network
    // record.
    Sync_PlayerObj(slot);
}

void PlayerBirth(int slot, int32_t x, int32_t y, int32_t z, int32_t heading) {
    if (!ValidObject(slot)) {
        return;
    }
    const bool net = Hero_NetworkGame() != 0;
    Object& o = ObjectsArray[slot];
    PlayerArea& w = *PlayerWords(&o);
    if (net && ValidSlot(slot)) {
        NetPlayers[size_t(slot)].state = NETPLR_ALIVE;
    }
    // A hero may be born while still in the map; without this the insertion at the end would enter
    // him a second time.
    LeaveCellMap(slot);
    o.flags = (!net && HeroMissionFlag != 0) ? OF_MISSION : 0;
    o.phase = net ? 4 : NO_PHASE;
    w.animTimer = 0;
    // The limit of 127 keeps bit 7 clear, the bit a soul's glow sets.
    o.light = uint8_t(net && !w.isLocalHero ? std::clamp(HeroShadow, 0, 127) : 0);
    o.x = WrapCoord(x);
    o.y = WrapCoord(y);
    // A negative z is taken as the eye height itself; zero or more means standing on the land.
    // Birth points pass 0, so on land at 65536 the eye is at 65536 + 239913 = 305449.
    o.z = z < 0 ? z : LandHeightAt(o.x, o.y) + HERO_EYE;
    o.radius = HERO_RADIUS;
    o.top = HERO_TOP;
    o.bottom = HERO_BOTTOM;
    // True only when the top of the head is below the water, so a wading hero does not count.
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
    // Wraps to 0..4095: 4100 becomes 4 and -1 becomes 4095.
    o.heading = heading & 4095;
    w.heroHeading = o.heading;
    o.army = uint8_t(net ? w.netSlot : 0);
    o.target = NO_OBJECT;
    o.energy = uint8_t(ObjTypeMaxEnergy(OT_PLAYER));
    o.scale = HeroScale;
    w.soundCooldown = 0;
    if (w.isLocalHero) {
        // Must precede Sync_PlayerObj, which fills the fresh record with place, heading and
        // energy. The other way round the energy would end at 0 and the hero would be born dead.
        ResetHeroData();
    }
    Sync_PlayerObj(slot);
    MapInsertObject(slot);
}

void RemotePlayerBirth(int silent, int slot) {
    if (!ValidSlot(slot) || slot == HeroData.playerIndex) {
        return;
    }
    // The birth place is read from the slot's network record, so it must be stored there before
    // this call.
    const NetPlayerWorld r = NetPlayers[size_t(slot)];
    PlayerBirth(slot, r.x, r.y, r.z, r.heading);
    if (!silent) {
        const Object& o = ObjectsArray[slot];
        PlayAt(SND_NET_BORN, o.x, o.y, o.z);
    }
}

void RemotePlayerBirth_Point(int slot, int point) {
    if (!ValidSlot(slot) || slot == HeroData.playerIndex || BirthPointCount <= 0) {
        return;
    }
    // An unknown point falls back to the first one instead of cancelling the birth; the count was
    // checked above, so point 0 exists.
    if (point < 0 || point >= BirthPointCount) {
        point = 0;
    }
    const BirthPoint& p = BirthPoints[size_t(point)];
    PlayerBirth(slot, p.x, p.y, 0, p.heading);
    PlayAt(SND_NET_BORN, p.x, p.y, LandHeightAt(p.x, p.y));
}

// Returns the index of the chosen birth point, the kind of index RemotePlayerBirth_Point takes, or
// -1 when there is none and the hero stays as he was.
int LocalPlayerBirth() {
    const int point = SelectRndPointOfBirth();
    if (point < 0) {
        return -1;
    }
    const BirthPoint& p = BirthPoints[size_t(point)];
    PlayerBirth(HeroData.playerIndex, p.x, p.y, 0, p.heading);
    PlayMono(SND_BIRTH);
    return point;
}

void SinglePlayerBirth() {
    // no hero in a world without a mission's birth points
    const int point = SelectRndPointOfBirth();
    if (point < 0 || !ValidObject(HeroData.playerIndex)) {
        return;
    }
    const BirthPoint& p = BirthPoints[size_t(point)];
    PlayerBirth(HeroData.playerIndex, p.x, p.y, 0, p.heading);
    // Follows PlayerBirth because the army is set there. SinglePlayerDeath and the teleport take
    // the entry out again.
    Detect_AddObj(HeroObject().army, HeroData.playerIndex, 0);
    PlayMono(SND_BIRTH);
}

void PlayerDeath(int slot, int killer, int silent) {
    if (!ValidObject(slot)) {
        return;
    }
    if (ValidSlot(slot)) {
        NetPlayers[size_t(slot)].state = NETPLR_DEAD;
    }
    Object& o = ObjectsArray[slot];
    LeaveCellMap(slot);
    MakeSoul(o);
    if (!silent) {
        CreateManyPieces(10, 13, 1, 100, NO_OBJECT, killer, &o);
        CreateManyPieces(3, 5, 0, 100, NO_OBJECT, killer, &o);
        CreateExplode(190, o.x, o.y, o.z);
    }
    // For the local hero this also brings the energy of 0 into HeroData, which marks him dead
    // there.
    Sync_PlayerObj(slot);
    PlayerWords(&o)->soundCooldown = 0;
    if (!silent) {
        if (PlayerWords(&o)->isLocalHero) {
            PlayMono(SND_DEATH);
        } else {
            PlayAt(SND_NET_DEATH, o.x, o.y, o.z);
        }
    }
}

void RemotePlayerDeath(int slot, int killer) {
    if (!ValidSlot(slot)) {
        return;
    }
    // A killer outside the player slots becomes nobody here, whereas LocalPlayerDeath puts the
    // hero himself in his place.
    PlayerDeath(slot, ValidSlot(killer) ? killer : NO_OBJECT, 0);
}

void RemotePlayerSilentDeath(int slot) {
    if (!ValidSlot(slot)) {
        return;
    }
    PlayerDeath(slot, NO_OBJECT, 1);
}

void LocalPlayerDeath(int killer) {
    PlayerDeath(HeroData.playerIndex, ValidSlot(killer) ? killer : HeroData.playerIndex, 0);
}

void SinglePlayerDeath(int killer) {
    if (!ValidObject(HeroData.playerIndex)) {
        return;
    }
    Detect_DelObj(HeroObject().army, HeroData.playerIndex);
    PlayerDeath(HeroData.playerIndex, killer, 0);
}

void SinglePlayerInitiateTeleporting() {
    SetLoop(LOOP_EXIT_STATE, 1);
    SetLoop(LOOP_MAP_SHOWN, 0);
}

void SinglePlayerTeleportingComplete() {
    // A mission in which immortality was marked as used still ends, but is not reported as passed.
    if (!g_immortalityUsed) {
        WorldSvc.missionPassed();
    }
    SetLoop(LOOP_EXIT_STATE, 2);
    Cam_Init_AfterTeleport(HeroData.x, HeroData.y);
    // Brings the object up to date first, since PlayerDeath copies the object back and would
    // otherwise return HeroData to an older place.
    Sync_HeroData();
    const int index = HeroData.playerIndex;
    Detect_DelObj(ObjectsArray[index].army, index);
    PlayerDeath(index, NO_OBJECT, 1);
    HeroData.energy = 0;
    // the move loop goes on with the object moved into the hero's place
    for (int position = 0; position < ObjCount; position++) {
        if (ObjList[position] == index) {
            DelObject(position);
            // With hero and cursor both at position 5 the cursor goes back to 4, so the loop's
            // next step meets position 5 again with its new object. A hero beyond the cursor needs
            // no correction.
            if (position <= CurObjListPos) {
                CurObjListPos--;
            }
            break;
        }
    }
    HeroData.afterLifeTimer = 3600;
    SetLoop(LOOP_MAP_SHOWN, 0);
    SetLoop(LOOP_EXIT_TICK, WorldSvc.loopValue(LOOP_SIM_TICK));
    WorldSvc.controlClearAllWas();
}

void Hero_OwnSound(Object* hero, int sound, int netId, bool positional) {
    PlayerArea& w = *PlayerWords(hero);
    if (w.soundCooldown == 0) {
        if (positional) {
            PlayAt(sound, hero->x, hero->y, hero->z);
        } else {
            PlayMono(sound);
        }
        w.soundCooldown = 43;
    }
    // Stands outside the cooldown test: the id is sent even when the sound is held back here.
    if (netId >= 0 && Hero_NetworkGame()) {
        WorldSvc.netSendSound(netId);
    }
}

void RemotePlayerSound(int slot, int id) {
    if (!ValidSlot(slot) || ObjectsArray[slot].type != OT_PLAYER) {
        return;
    }
    Object& o = ObjectsArray[slot];
    PlayerArea& w = *PlayerWords(&o);
    if (w.soundCooldown > 0 || id < 0 || id > 6) {
        return;
    }
    const bool water = WaterLevel > 0;
    // The position in this table is the network id, so its order must match what senders pass:
    // Player_NetTryToScream sends 5, which is SND_NET_VOICE here.
    static constexpr int kSounds[7] = {SND_SPLASH_UP, SND_SPLASH_DOWN, SND_JUMP, SND_PAIN_AFTER_JUMP,
                                       SND_NET_HIT,   SND_NET_VOICE,   SND_ACID};
    // The two splashes need a world with water, and the acid sound also needs water that hurts.
    if (((id == 0 || id == 1) && !water) || (id == 6 && !(water && MissionWaterPainKind > 0))) {
        return;
    }
    PlayAt(kSounds[id], o.x, o.y, o.z);
    w.soundCooldown = 43;
}

void Player_NetTryToScream() {
    if (!Hero_NetworkGame() || !ValidObject(HeroData.playerIndex)) {
        return;
    }
    PlayerArea& w = *PlayerWords(&HeroObject());
    if (w.soundCooldown == 0) {
        PlayMono(SND_NET_VOICE);
        w.soundCooldown = 43;
    }
    WorldSvc.netSendSound(5);
}

void PlayerSoulLightAnimation(Object* o) {
    PlayerArea& w = *PlayerWords(o);
    if (--w.glowTimer > 0) {
        return;
    }
    w.glowTimer = 5;
    // Half the step is added to the low seven bits, one change every 5 ticks. From 255 with step
    // -32: 127 - 16 = 111 gives 239, then 95 is below 96 and gives 223 with the step turned; the
    // way up is 239, then 255 and another turn.
    const int v = (w.glowStep >> 1) + (o->light & 0x7F);
    if (v > 126) {
        o->light = 255;
        w.glowStep = -w.glowStep;
    } else if (v < 96) {
        o->light = 223;
        w.glowStep = -w.glowStep;
    } else {
        o->light = uint8_t(v | 0x80);
    }
}

void Hero_SetCamToHero() {
    const WorldCamera c{HeroData.x, HeroData.y, HeroData.z, HeroData.heading, HeroData.pitch};
    WorldSvc.setCamPos(&c);
}

void Hero_RequestNetBirth() {
    // Only raises the request; no birth happens in this call.
    LocalBirthRequest = 1;
}

void Hero_ClearImmortality() {
    HeroImmortal = 0;
    g_immortalityUsed = 0;
}

int Hero_ImmortalityUsed() {
    return g_immortalityUsed;
}

void Hero_MarkImmortalityUsed() {
    g_immortalityUsed = 1;
}

void Hero_ClearTickCounters() {
    HeroData.painLevel = 0;
    Hero_ClearBonusMemory();
}

int Hero_TickPain() {
    return HeroData.painLevel;
}

void Hero_CountShot() {
    g_shotsFired++;
}

int32_t Hero_ShotsFired() {
    return g_shotsFired;
}

int LocalPlayerArmy() {
    // In a network game the slot number is also the army, as ResetPlayerNONE and PlayerBirth set
    // it on the object; in single player the hero's army is 0.
    return Hero_NetworkGame() ? HeroData.playerIndex : 0;
}
