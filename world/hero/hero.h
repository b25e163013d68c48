// The hero: the local hero's record, the player physics of the mission, and every step of a
// hero's life (empty slot, birth, death as a floating soul, rebirth, the teleport out of a
// single-player mission) for the local hero and the remote heroes of a network game.
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstdint>

// Constants of the hero in 16.16 world units.
inline constexpr int32_t HERO_EYE = 239913;     // eye above the ground when standing (3.66)
inline constexpr int32_t HERO_RADIUS = 131100;  // 2.0004
inline constexpr int32_t HERO_TOP = 22287;      // 0.3401 above the eye
inline constexpr int32_t HERO_BOTTOM = -239913; // the feet: 3.6608 below the eye
inline constexpr int32_t HERO_MAX_ENERGY = 100;

// HeroState: where the hero is.
enum : int32_t { HERO_ON_LAND = 0, HERO_WADING = 1, HERO_DIVING = 2 };

struct HeroGun {
    int32_t state; // bit 0 carried, bit 1 loaded (GUN_ bits of world/hero/arms.h); usable at 3
    int32_t ammo;
};

// The local hero. Positions and speeds are 16.16 world units (per tick); angles 1/4096 turn.
struct HeroRecord {
    int32_t playerIndex = 0; // object index of the local hero (its player slot in network games)
    int32_t x = 0;           // eye position
    int32_t y = 0;
    int32_t z = 0;
    int32_t shownHeading = 0; // the heading at the start of the tick: what the hero object shows
    int32_t heading = 0;      // 0..4095
    int32_t speed = 0;        // approximate length of the horizontal (diving: 3D) velocity
    int32_t vx = 0;
    int32_t vy = 0;
    int32_t vz = 0;
    int32_t sinkSpeed = 0;      // downward drift while diving
    int32_t jumping = 0;        // airborne after a jump or a fall
    int32_t afterLifeTimer = 0; // ticks before a dead hero may rise; -1 rising; 3600 after a teleport
    int32_t glideSpeed = 0;     // vertical speed of the terrain-following glide
    int32_t onObject = 0;       // standing on top of another object
    int32_t energy = 0;         // dead at 0 or below
    int32_t painLevel = 0;      // strength of the pain flash
    int32_t skyFade = 0;        // 0..20 as the hero rises above 111.21
    int32_t turnRamp = 0;       // -8..7: how long a turn key has been held
    int32_t state = 0;          // HeroState
    int32_t pitch = 0;          // -512..512
    int32_t centreView = 1;     // the view returns to level
    int32_t walkPhase = 0;      // walking cycle 1..30, bouncing between its ends
    int32_t walkPhaseStep = 1;
    int32_t landingTimer = 0; // ticks of recovery after a hard landing
    int32_t cameraBob = 0;    // 0..1.0 weights of the view and arm bobbing
    int32_t armBob = 0;
    int32_t armSwimBob = 0;
    int32_t weapon = -1; // current gun 0..9, -1 none
    // Arm animation (the player's weapons).
    int32_t armFrames = 0; // the program running: its gun + 1, 0 none
    int32_t armTimer = 0;
    int32_t armFrame = 0;
    int32_t armShift = 0;
    int32_t armSwitchDir = 0;
    int32_t armSwitchCount = 0;
    int32_t wantedWeapon = -1;
    std::array<HeroGun, N_GUNS> guns{};
};
extern HeroRecord HeroData;
// The head tracker's angles of the tick (1/4096 turn, relative to its centre; 0 without a tracker
// and in a demo). They are the controls' state, not the world's: the world-state hash leaves them
// out, as it does the turn keys' ramp.
struct HeroHeadAngles {
    int32_t yaw = 0;
    int32_t pitch = 0;
};
extern HeroHeadAngles HeroHead;
// The immortality toggle of a single-player mission.
extern int HeroImmortal;

// The words of a hero object's module area.
struct PlayerArea {
    int32_t isLocalHero;   // the object the local user steers
    int32_t netSlot;       // player slot 0..15 in network games, -1 in single player
    int32_t animTimer;     // ticks to the next sprite frame of a remote hero or a soul
    int32_t glowTimer;     // soul glow: ticks to the next step
    int32_t glowStep;      // soul glow: signed step (+-32)
    int32_t soundCooldown; // ticks before the hero may start another own sound
    int32_t heroHeading;   // current heading (the common heading shows shownHeading)
};
inline PlayerArea* PlayerWords(Object* o) {
    return ObjArea<PlayerArea>(o);
}

// One motion mode of the player physics: two turn-rate tables indexed by turnRamp + 8 and the
// speeds and accelerations of the mode (16.16 per tick).
struct PhysicsBlock {
    std::array<int8_t, 16> turnWalk;
    std::array<int8_t, 16> turnRun;
    int32_t maxWalk, maxRun, maxStrafeWalk, maxStrafeRun;
    int32_t accelWalk, accelRun, friction;
    int32_t jumpSpeed;          // on land and wading
    int32_t riseWalk, riseRun;  // diving and soul flight: climbing with the jump input
    int32_t ascent;             // diving; soul flight: the rise toward the sky
    int32_t sinkAccel, sinkMax; // drift of a diver (and a soul) without input
};
enum : int { PHYS_LAND = 0, PHYS_WADING = 1, PHYS_DIVING = 2, PHYS_SOUL = 3 };
extern std::array<PhysicsBlock, 4> PlayerPhysics;
// The speed factor of walking up a slope, by the steepest climb ahead in height codes.
extern std::array<int32_t, 256> WalkSlopeFactor;

// The mission's ground and water as the hero's physics needs them (mission loading sets them):
// land type 0 Ground, 1 Ice, 2 Sand; water type 0 Water, 1 Swamp, 2 Lava; the water's damage
// every 32 ticks in it (0 harmless) and its kind (1 acid, 2 lava).
extern int32_t MissionLandType;
extern int32_t MissionWaterType;
extern int32_t MissionWaterPain;
extern int32_t MissionWaterPainKind;

// Falls faster than this hurt when the hero lands; the damage grows up to the second (per tick).
extern int32_t CrashSpeedLow;
extern int32_t CrashSpeedHigh;
// Scales of the network heroes' sprites and the shadow disc of a living remote hero.
extern int32_t HeroScale;
extern int32_t SoulScale;
extern int32_t HeroShadow;

// The single-player mission flag SINGLE_InitPlayer was given (the born hero carries it).
extern int32_t HeroMissionFlag;

// The part of each network player's record that the heroes keep and the network client sends
// and receives: the slot's state, the hero's place and speed class, and the scores the heroes
// clear. The slot is the index of the player's hero object.
enum : int32_t { NETPLR_EMPTY = 0, NETPLR_ALIVE = 1, NETPLR_DEAD = 2 };
inline constexpr int NET_PLAYERS = 16;
struct NetPlayerWorld {
    int32_t state;
    int32_t x, y, z, heading;
    int32_t speedClass; // 0..7
    int32_t kills, deaths, thirdScore;
};
extern std::array<NetPlayerWorld, NET_PLAYERS> NetPlayers;

// 1 in the game states of a network game (6 and 7).
int Hero_NetworkGame();

// Mission set-up.
void InitEnvironment(int landType, int waterType);
// The player type's class value (skill level + 3).
void SetPlayerClassValue(int value);
void ResetHeroData();

// Copies between HeroData, the hero object and the network record.
void Sync_HeroData();
void Sync_PlayerObj(int slot);

// The hero slots' life.
void ResetPlayerNONE(int slot);
void RemotePlayerNONE2DEAD(int slot);
void PlayerBirth(int slot, int32_t x, int32_t y, int32_t z, int32_t heading);
void RemotePlayerBirth(int silent, int slot);
void RemotePlayerBirth_Point(int slot, int point);
int LocalPlayerBirth();
void SinglePlayerBirth();
void PlayerDeath(int slot, int killer, int silent);
void RemotePlayerDeath(int slot, int killer);
void RemotePlayerSilentDeath(int slot);
void LocalPlayerDeath(int killer);
void SinglePlayerDeath(int killer);
void SinglePlayerInitiateTeleporting();
// Returns after the hero object was deleted: the move loop's cursor has stepped back.
void SinglePlayerTeleportingComplete();

// Remote heroes: the move of a hero that is not the local one, its position from the network,
// and its sounds (ids 0..6).
void RemotePlayerMove(int index);
void RemotePlayerChngPos(int slot, int32_t x, int32_t y, int32_t z, int32_t heading);
void RemotePlayerSound(int slot, int id);
void Player_NetTryToScream();
void PlayerSoulLightAnimation(Object* o);

// Damage to a hero (kind 0 hit, 1 hard landing, 2 harmful water, 3 self-destruction); soul is the
// soul object that hit (-1 none). 0 when the hero was already dead, else 1.
int PainPlayer(Object* hero, int kind, int damage, int soul);
// A bonus reaches the hero being moved: -1 taken, 0 refused, 1 partly taken (the rest stays).
int PlayerGoingThrowBonus(SoulObject* bonus);
// Forgets the bonus last handed to the hero (each tick, with the pain counter).
void Hero_ClearBonusMemory();

// The hero's sounds: loaded with the mission's types, played by the hero's steps.
enum HeroSound : int {
    SND_SPLASH_DOWN,
    SND_SPLASH_UP,
    SND_JUMP,
    SND_BIRTH,
    SND_ACID,
    SND_PAIN_AFTER_JUMP,
    SND_DEATH,
    SND_OH,
    SND_NET_BORN,
    SND_NET_VOICE,
    SND_NET_DEATH,
    SND_NET_HIT,
    HERO_SOUNDS
};
extern std::array<int32_t, HERO_SOUNDS> HeroSounds;
// Plays one of the hero's own sounds when its cooldown allows (mono, or at the hero) and sends
// its id to the other players in network games (-1: no id).
void Hero_OwnSound(Object* hero, int sound, int netId, bool positional);

// What the game loop asks of the hero.
void Hero_SetCamToHero();
void Hero_RequestNetBirth();
void Hero_ClearImmortality();
int Hero_ImmortalityUsed();
void Hero_MarkImmortalityUsed();
// The hero's per-tick pain and bonus counters.
void Hero_ClearTickCounters();
int Hero_TickPain();
// The shots the local hero's guns fired since his birth: each shot of a gun counts one.
void Hero_CountShot();
int32_t Hero_ShotsFired();
// The army of the local player (the enemy framework aims at it).
int LocalPlayerArmy();
