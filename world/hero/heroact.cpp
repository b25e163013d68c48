// The player's action of a tick: from a demo's records in a demo mission, else from the controls.
#include "world/hero/heroact.h"

#include "base/gamestate.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <limits>

namespace {

int Held(int action) {
    return WorldSvc.controlHeld(CTL_ACTION + action) ? 1 : 0;
}

bool Take(int action) {
    return WorldSvc.controlTake(CTL_ACTION + action) != 0;
}

bool TakeKey(int key) {
    return WorldSvc.controlTake(key) != 0;
}

int Loop(int which) {
    return WorldSvc.loopValue(which);
}

int16_t Clamp16(int32_t v) {
    return int16_t(
        std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

bool GunOwned(int gun) {
    return HeroData.guns[size_t(gun)].state == 3;
}

// The turn keys' rate: the longer one is held, the faster the turn (the table of the hero's
// present motion mode, walking or running).
int RampedTurn(int keys, bool run) {
    int32_t& ramp = HeroData.turnRamp;
    if (keys == 0) {
        ramp = 0;
        return 0;
    }
    if (keys < 0) {
        if (ramp >= 0) {
            ramp = -1;
        } else if (ramp > -8) {
            ramp--;
        }
    } else if (ramp < 0) {
        ramp = 0;
    } else if (ramp < 7) {
        ramp++;
    }
    const PhysicsBlock& block = PlayerPhysics[size_t(std::clamp(HeroData.state, 0, 2))];
    return (run ? block.turnRun : block.turnWalk)[size_t(ramp + 8)];
}

int16_t LookInput(int32_t mouseY) {
    if (mouseY != 0) {
        // keep a mouse look apart from the centring request
        return Clamp16(std::clamp<int32_t>(-mouseY, -32767, 32766));
    }
    if (Take(ACTION_CENTERVIEW)) {
        return LOOK_CENTRE;
    }
    return int16_t(18 * Held(ACTION_LOOKUP) - 18 * Held(ACTION_LOOKDOWN));
}

// The gun keys: best, next or previous owned gun, or a numbered one. 0 selects nothing.
int GunSelection() {
    const int current = HeroData.weapon;
    int selection = 0;
    if (current >= 0 && current < N_GUNS) {
        if (Take(ACTION_WEAPONBEST)) {
            selection = ACT_BEST_GUN;
        }
        if (Take(ACTION_WEAPONNEXT)) {
            for (int step = 1; step <= 9; step++) {
                if (GunOwned((current + step) % N_GUNS)) {
                    selection = (current + step) % N_GUNS + 1;
                    break;
                }
            }
        } else if (Take(ACTION_WEAPONPREV)) {
            for (int step = 9; step >= 1; step--) {
                if (GunOwned((current + step) % N_GUNS)) {
                    selection = (current + step) % N_GUNS + 1;
                    break;
                }
            }
        }
    }
    for (int gun = 0; gun < N_GUNS; gun++) {
        if (Take(ACTION_WEAPON1 + gun) && GunOwned(gun) && gun != current) {
            selection = gun + 1;
        }
    }
    return selection;
}

// The hot keys of a living hero: self-destruction, and in a campaign mission before the last one
// the immortality toggle. 1 when the hero is to be destroyed.
int HotKeys() {
    int result = 0;
    if (TakeKey(KEY_SELF_DESTRUCT)) {
        WorldSvc.showMsg("%s", CP866("САМОУНИЧТОЖЕНИЕ"));
        if (Loop(LOOP_EXIT_STATE) == 0) {
            HeroImmortal = 0;
            result = 1;
            Demo_RecordCut();
        }
    }
    if (WorldSvc.gameState() == GS_CAMPAIGN && Loop(LOOP_LAST_MISSION) == 0 && TakeKey(KEY_IMMORTALITY)) {
        Demo_RecordCut();
        Hero_MarkImmortalityUsed();
        HeroImmortal = !HeroImmortal;
        WorldSvc.showMsg("%s",
                         HeroImmortal ? CP866("'Бессмертие' включено") : CP866("'Бессмертие' выключено"));
    }
    return result;
}

int LiveAction(PlayerAction* a) {
    if (Loop(LOOP_MENU_MODE) != 0 || Held(ACTION_MODIFY)) {
        return 0;
    }
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    WorldSvc.mouseMotion(&mouseX, &mouseY);
    if (Loop(LOOP_INVERT_MOUSE) != 0) {
        mouseY = -mouseY;
    }
    a->forward = int8_t(Held(ACTION_MOVEFORWARD) - Held(ACTION_MOVEBACKWARD));
    a->strafe = int8_t(Held(ACTION_STRAFELEFT) - Held(ACTION_STRAFERIGHT));
    if (Held(ACTION_SUPERJUMP)) {
        a->flags = uint8_t((a->flags & 0x3F) | ACT_SUPER_JUMP);
    }
    if (Held(ACTION_JUMP)) {
        a->flags = uint8_t((a->flags & 0x3F) | ACT_JUMP);
    }
    int keys = Held(ACTION_TURNLEFT) - Held(ACTION_TURNRIGHT);
    if (keys != 0 && Held(ACTION_STRAFEON)) {
        a->strafe = int8_t(keys);
        keys = 0;
    }
    if (Loop(LOOP_ALWAYS_RUN) != 0 || Held(ACTION_RUN)) {
        a->flags |= ACT_RUN;
    }
    a->turn = Clamp16(RampedTurn(keys, (a->flags & ACT_RUN) != 0) - mouseX);
    a->look = LookInput(mouseY);
    if (Held(ACTION_FIRE)) {
        a->flags |= ACT_FIRE;
    }
    if (HeroData.energy > 0) {
        a->flags |= uint8_t(GunSelection());
    }
    int result = 0;
    if (Loop(LOOP_SELF_DESTRUCT) != 0 && Loop(LOOP_RESTART) != 0) {
        // the mission has failed and the hero gave up: the soul rises at once
        a->flags |= ACT_FIRE;
    } else if (HeroData.energy > 0) {
        result = HotKeys();
    }
    if (HeroData.energy <= 0) {
        TakeKey(KEY_SELF_DESTRUCT);
        TakeKey(KEY_IMMORTALITY);
    }
    return result;
}

// The head tracker's angles of this tick into HeroHead; the centring request of the view makes the
// head's present position its centre. While a tracker steers the view, a recording keeps only the
// ticks before: its records cannot give that view back.
void ReadHead(const PlayerAction& action) {
    HeroHead = HeroHeadAngles{};
    if (WorldSvc.headTrackOn == nullptr || WorldSvc.headTrackRead == nullptr) {
        return;
    }
    if (WorldSvc.headTrackOn() != 0) {
        Demo_RecordCut();
    }
    WorldSvc.headTrackRead(&HeroHead.yaw, &HeroHead.pitch, action.look == LOOK_CENTRE ? 1 : 0);
}

} // namespace

void PlayerAction_Encode(const PlayerAction& a, uint8_t out[ACTION_RECORD]) {
    PutI16(out, a.turn);
    PutI16(out + 2, a.look);
    out[4] = uint8_t(a.forward);
    out[5] = uint8_t(a.strafe);
    out[6] = a.flags;
    out[7] = out[8] = out[9] = 0;
}

PlayerAction PlayerAction_Decode(const uint8_t in[ACTION_RECORD]) {
    PlayerAction a{};
    a.turn = GetI16(in);
    a.look = GetI16(in + 2);
    // they index the table of directions
    a.forward = int8_t(std::clamp<int>(int8_t(in[4]), -1, 1));
    a.strafe = int8_t(std::clamp<int>(int8_t(in[5]), -1, 1));
    a.flags = in[6];
    return a;
}

int Kbd2PlayerAction(PlayerAction* action) {
    *action = PlayerAction{};
    if (WorldSvc.gameState() == GS_DEMO) {
        // a demo's records hold no head
        HeroHead = HeroHeadAngles{};
        if (!Demo_NextAction(action)) {
            WorldSvc.setLoopValue(LOOP_LEAVE_MISSION, 1);
        }
        return 0;
    }
    const int result = LiveAction(action);
    ReadHead(*action);
    Demo_RecordAction(*action);
    return result;
}
