// The player's action of a tick: the controls (or a demo's record) turned into turn, look, motion
// and button flags, with the turn keys' accelerating rate, gun selection, the self-destruct key
// and the immortality toggle.
#pragma once
#include <cstdint>

// The action of one tick. In a demo file each tick is one 10-byte record: turn (i16), look (i16),
// forward (i8), strafe (i8), flags (u8) and three zero bytes, little-endian.
struct PlayerAction {
    int16_t turn;   // heading change in 1/4096 turn, positive to the left
    int16_t look;   // pitch change; LOOK_CENTRE asks for a level view
    int8_t forward; // +1 forward, -1 back
    int8_t strafe;  // +1 left, -1 right
    uint8_t flags;  // gun selection in the low 4 bits and the ACT_ buttons
};
inline constexpr int ACTION_RECORD = 10;
inline constexpr int16_t LOOK_CENTRE = 0x7FFF;
enum : uint8_t {
    ACT_GUN_MASK = 0x0F, // 0 none, 1..10 gun 0..9, ACT_BEST_GUN the best gun
    ACT_FIRE = 0x10,
    ACT_RUN = 0x20,
    ACT_JUMP = 0x40,
    ACT_SUPER_JUMP = 0x80,
};
inline constexpr int ACT_BEST_GUN = 11;

// The actions of the controls (their configuration numbers).
enum : int {
    ACTION_MOVEFORWARD = 0,
    ACTION_MOVEBACKWARD = 1,
    ACTION_TURNLEFT = 2,
    ACTION_TURNRIGHT = 3,
    ACTION_STRAFEON = 4,
    ACTION_STRAFELEFT = 5,
    ACTION_STRAFERIGHT = 6,
    ACTION_JUMP = 7,
    ACTION_SUPERJUMP = 8,
    ACTION_RUN = 9,
    ACTION_LOOKUP = 11,
    ACTION_CENTERVIEW = 12,
    ACTION_LOOKDOWN = 13,
    ACTION_FIRE = 14,
    ACTION_WEAPON1 = 16,
    ACTION_WEAPONPREV = 26,
    ACTION_WEAPONNEXT = 27,
    ACTION_WEAPONBEST = 28,
    ACTION_MODIFY = 32,
};
// The hot keys: F8 toggles immortality, F9 destroys the hero.
inline constexpr int KEY_IMMORTALITY = 66;
inline constexpr int KEY_SELF_DESTRUCT = 67;

void PlayerAction_Encode(const PlayerAction& action, uint8_t out[ACTION_RECORD]);
// A record from outside (a demo file): forward and strafe are brought into -1..1.
PlayerAction PlayerAction_Decode(const uint8_t in[ACTION_RECORD]);

// The action of this tick, from the demo in a demo mission, else from the controls; the turn ramp
// of HeroData follows the turn keys, and HeroHead takes the head tracker's angles (a centring
// request of the view centres the tracker too). 1 when the self-destruct key asks to end the hero.
int Kbd2PlayerAction(PlayerAction* action);
