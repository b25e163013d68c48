// The action of a tick: the turn keys' ramp, strafing, buttons, the mouse, the view keys, gun
// selection, the hot keys, and a demo's records played and recorded.
#include "tests/world/hero_fixture.h"

#include "common/bytes.h"
#include "common/cp866.h"

#include <vector>

namespace {

// Checks how one tick's input becomes a PlayerAction, without moving the hero. A test sets keys,
// mouse or demo records, and Act() runs Kbd2PlayerAction once and hands back the action. Whatever
// outlives a call, such as the turn ramp, unread press marks, mouse motion and a running
// recording, carries over to the next call, so the order of calls within a test matters. Held keys
// also stay held until a test releases them.
class HeroAction : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        InitEnvironment(0, 0);
        HeroData.energy = 100;
    }
    static PlayerAction Act(int* result = nullptr) {
        PlayerAction a{};
        const int r = Kbd2PlayerAction(&a);
        if (result != nullptr) {
            *result = r;
        }
        return a;
    }
    // Runs consecutive ticks without resetting anything, so the list shows the ramp building up
    // from wherever the previous call left it.
    static std::vector<int> Turns(int ticks) {
        std::vector<int> turns;
        for (int t = 0; t < ticks; t++) {
            turns.push_back(Act().turn);
        }
        return turns;
    }
    // State 3 marks a gun as owned. Guns owned earlier are not taken away, so a test that needs an
    // exact set clears HeroData.guns first.
    static void Own(std::initializer_list<int> guns, int current) {
        for (int g : guns) {
            HeroData.guns[size_t(g)].state = 3;
        }
        HeroData.weapon = current;
    }
};

} // namespace

TEST_F(HeroAction, TurnKeysRampUpAndRestartAfterARelease) {
    Hold(ACTION_TURNLEFT);
    // The ramp climbs by one a tick and stops at 7, and only 7 gives the full rate: six ticks of
    // 5, then 25 from the seventh on.
    EXPECT_EQ(Turns(9), (std::vector<int>{5, 5, 5, 5, 5, 5, 25, 25, 25}));
    EXPECT_EQ(HeroData.turnRamp, 7);
    Hold(ACTION_TURNLEFT, false);
    EXPECT_EQ(Turns(1), (std::vector<int>{0}));
    EXPECT_EQ(HeroData.turnRamp, 0);
    Hold(ACTION_TURNRIGHT);
    // The right side runs to -8 rather than -7, so the slow rate lasts one tick longer: seven
    // ticks of -5, then -25 from the eighth.
    EXPECT_EQ(Turns(9), (std::vector<int>{-5, -5, -5, -5, -5, -5, -5, -25, -25}));
    EXPECT_EQ(HeroData.turnRamp, -8);
    // Turning the other way starts the ramp again from its middle.
    Hold(ACTION_TURNRIGHT, false);
    // No tick runs between the release and this key, so the action code sees a direct reversal
    // from -8. That tick puts the ramp at 0 and already turns at the slow rate.
    Hold(ACTION_TURNLEFT);
    EXPECT_EQ(Turns(1), (std::vector<int>{5}));
    EXPECT_EQ(HeroData.turnRamp, 0);
}

TEST_F(HeroAction, TheTurnRateFollowsRunningAndTheMotionMode) {
    struct Case {
        int state;
        bool run;
        int outer;
    };
    for (const Case c : {Case{HERO_ON_LAND, true, 46}, Case{HERO_WADING, false, 25},
                         Case{HERO_DIVING, false, 18}, Case{HERO_DIVING, true, 31}}) {
        HeroData.state = c.state;
        HeroData.turnRamp = 0;
        WH_Loop(LOOP_ALWAYS_RUN) = c.run ? 1 : 0;
        Hold(ACTION_TURNLEFT);
        // From a ramp of 0 the seventh tick is the first at the full rate, so the last of seven
        // shows the outer value for this state and gait.
        EXPECT_EQ(Turns(7).back(), c.outer) << "state " << c.state << " run " << c.run;
        Hold(ACTION_TURNLEFT, false);
        Act();
    }
}

TEST_F(HeroAction, StrafeOnTurnsTheTurnKeysIntoStrafing) {
    Hold(ACTION_STRAFEON);
    Hold(ACTION_TURNRIGHT);
    const PlayerAction a = Act();
    // Right is negative for strafing just as it is for turning. The ramp stays at 0, so a later
    // real turn begins at the slow rate.
    EXPECT_EQ(a.strafe, -1);
    EXPECT_EQ(a.turn, 0);
    EXPECT_EQ(HeroData.turnRamp, 0);
}

TEST_F(HeroAction, MotionAndButtons) {
    Hold(ACTION_MOVEBACKWARD);
    Hold(ACTION_STRAFELEFT);
    Hold(ACTION_SUPERJUMP);
    PlayerAction a = Act();
    EXPECT_EQ(a.forward, -1);
    EXPECT_EQ(a.strafe, 1);
    EXPECT_EQ(a.flags, ACT_SUPER_JUMP);
    // The keys held above are still down: the super jump gives way to the plain jump, and backward
    // meets forward for a sum of 0.
    Hold(ACTION_JUMP);
    Hold(ACTION_RUN);
    Hold(ACTION_FIRE);
    Hold(ACTION_MOVEFORWARD);
    a = Act();
    EXPECT_EQ(a.flags, ACT_JUMP | ACT_RUN | ACT_FIRE) << "with both jumps held only the plain one";
    EXPECT_EQ(a.forward, 0) << "forward and back cancel";
}

TEST_F(HeroAction, TheMouseTurnsAndLooks) {
    WH_SetMouse(7, 3);
    PlayerAction a = Act();
    // Mouse motion enters with its sign reversed on both axes: 7 across gives a turn of -7, and 3
    // gives a look of -3 until inversion flips the look alone.
    EXPECT_EQ(a.turn, -7);
    EXPECT_EQ(a.look, -3);
    WH_Loop(LOOP_INVERT_MOUSE) = 1;
    Press(ACTION_CENTERVIEW);
    WH_SetMouse(0, 3);
    a = Act();
    EXPECT_EQ(a.look, 3);
    EXPECT_TRUE(WH_Pressed(CTL_ACTION + ACTION_CENTERVIEW)) << "a mouse look leaves the centring mark";
    // The previous tick used up the mouse motion, so nothing competes with the centring mark now,
    // and this tick takes it.
    a = Act();
    EXPECT_EQ(a.look, LOOK_CENTRE);
    EXPECT_FALSE(WH_Pressed(CTL_ACTION + ACTION_CENTERVIEW));
    Hold(ACTION_LOOKUP);
    EXPECT_EQ(Act().look, 18);
    Hold(ACTION_LOOKDOWN);
    EXPECT_EQ(Act().look, 0) << "both view keys";
}

TEST_F(HeroAction, AMenuOrTheModifierGivesAnEmptyActionAndLeavesTheMouse) {
    Hold(ACTION_MOVEFORWARD);
    Hold(ACTION_TURNLEFT);
    WH_SetMouse(9, 9);
    for (int menu : {1, 0}) {
        WH_Loop(LOOP_MENU_MODE) = menu;
        // The first pass has the menu open and the modifier up, the second the reverse, so each
        // cause is tested by itself.
        Hold(ACTION_MODIFY, menu == 0);
        const PlayerAction a = Act();
        EXPECT_EQ(a.forward, 0);
        EXPECT_EQ(a.turn, 0);
        EXPECT_EQ(a.flags, 0);
    }
    Hold(ACTION_MODIFY, false);
    // The turn key gives 5 and the untouched mouse motion -9, together -4. Had an empty tick read
    // the mouse, only 5 would be left.
    EXPECT_EQ(Act().turn, 5 - 9) << "the motion was still there";
}

TEST_F(HeroAction, GunSelection) {
    struct Case {
        std::vector<int> owned;
        int current;
        int pressed; // an action
        int selection;
    };
    // The selection is the gun's index plus one, so that 0 can mean no change. With guns 2 and 7
    // owned and 7 in hand, next wraps round to gun 2 and gives 3. A gun already in hand or not
    // owned gives 0.
    const Case cases[] = {
        {{2, 7}, 7, ACTION_WEAPONNEXT, 3},  {{2, 7}, 2, ACTION_WEAPONNEXT, 8},
        {{2, 7}, 2, ACTION_WEAPONPREV, 8},  {{1, 2, 7}, 2, ACTION_WEAPONPREV, 2},
        {{4}, 4, ACTION_WEAPONNEXT, 0},     {{4}, 4, ACTION_WEAPONBEST, ACT_BEST_GUN},
        {{4}, -1, ACTION_WEAPONBEST, 0},    {{4}, -1, ACTION_WEAPON1 + 4, 5},
        {{4, 6}, 4, ACTION_WEAPON1 + 4, 0}, {{4}, 4, ACTION_WEAPON1 + 6, 0},
    };
    for (const Case& c : cases) {
        HeroData.guns = {};
        Own({}, c.current);
        for (int g : c.owned) {
            HeroData.guns[size_t(g)].state = 3;
        }
        Press(c.pressed);
        EXPECT_EQ(Act().flags & ACT_GUN_MASK, c.selection) << "action " << c.pressed << " gun " << c.current;
        // With no gun in hand, a press numbered from ACTION_WEAPONPREV up is left unread. In the
        // other cases the tick takes the mark even when it selects nothing, as next does with a
        // single gun.
        const bool kept = c.current < 0 && c.pressed >= ACTION_WEAPONPREV;
        EXPECT_EQ(WH_Pressed(CTL_ACTION + c.pressed), kept) << "action " << c.pressed;
        // Drops a mark that was left unread, which would otherwise select a gun in the next case.
        WorldSvc.controlClearAllWas();
    }
    // A later number key overrides an earlier one; a dead hero selects nothing.
    Own({1, 3}, 0);
    Press(ACTION_WEAPON1 + 1);
    Press(ACTION_WEAPON1 + 3);
    // The two keys ask for guns 1 and 3, and the later one stands: 3 + 1 = 4.
    EXPECT_EQ(Act().flags & ACT_GUN_MASK, 4);
    HeroData.energy = 0;
    Press(ACTION_WEAPON1 + 1);
    EXPECT_EQ(Act().flags & ACT_GUN_MASK, 0);
}

// A key that acts ends a running recording (the record cannot hold it); one that only shows its
// message does not.
TEST_F(HeroAction, SelfDestructAndImmortality) {
    WH_WorldReset(GS_CAMPAIGN, 1);
    // Immortality is on so that the test can see the self-destruct key switch it off before it
    // acts.
    HeroImmortal = 1;
    Demo_RecordStart();
    WH_Press(KEY_SELF_DESTRUCT);
    int result = 0;
    Act(&result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(HeroImmortal, 0);
    EXPECT_EQ(WH_Messages().back(), CP866("САМОУНИЧТОЖЕНИЕ"));
    EXPECT_EQ(Demo_RecordWasCut(), 1);
    EXPECT_TRUE(Demo_Recorded().empty()) << "the key's own tick is not recorded";
    // During a teleport the key only shows the message.
    Demo_RecordStart();
    // Exit state 1 is a teleport under way; the key then neither kills nor ends immortality, so
    // this tick is recorded like an ordinary one.
    WH_Loop(LOOP_EXIT_STATE) = 1;
    HeroImmortal = 1;
    WH_Press(KEY_SELF_DESTRUCT);
    Act(&result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(HeroImmortal, 1);
    EXPECT_EQ(WH_Messages().size(), 2u);
    EXPECT_EQ(Demo_RecordWasCut(), 0);
    EXPECT_EQ(Demo_Recorded().size(), size_t(ACTION_RECORD));
    WH_Loop(LOOP_EXIT_STATE) = 0;

    HeroImmortal = 0;
    // Setting HeroImmortal directly above did not count as use; the used mark comes with the key,
    // and stays to affect how the mission is counted.
    EXPECT_EQ(Hero_ImmortalityUsed(), 0);
    WH_Press(KEY_IMMORTALITY);
    Act();
    EXPECT_EQ(HeroImmortal, 1);
    EXPECT_EQ(Hero_ImmortalityUsed(), 1);
    EXPECT_EQ(WH_Messages().back(), CP866("'Бессмертие' включено"));
    EXPECT_EQ(Demo_RecordWasCut(), 1);
    // Still the one record from the teleport tick: the recording is cut before the immortality
    // key's own tick could be added.
    EXPECT_EQ(Demo_Recorded().size(), size_t(ACTION_RECORD));
    Demo_RecordStart();
    WH_Press(KEY_IMMORTALITY);
    Act();
    EXPECT_EQ(HeroImmortal, 0);
    EXPECT_EQ(WH_Messages().back(), CP866("'Бессмертие' выключено"));
    EXPECT_EQ(Demo_RecordWasCut(), 1);
    // Not in the campaign's last mission, nor outside the campaign.
    Demo_RecordStart();
    WH_Loop(LOOP_LAST_MISSION) = 1;
    WH_Press(KEY_IMMORTALITY);
    Act();
    EXPECT_EQ(HeroImmortal, 0);
    EXPECT_EQ(Demo_RecordWasCut(), 0);
    Demo_RecordStop();
    WH_Loop(LOOP_LAST_MISSION) = 0;
    WH_WorldReset(GS_BATTLE, 1);
    WH_Press(KEY_IMMORTALITY);
    Act();
    EXPECT_EQ(HeroImmortal, 0);
    // A dead hero's hot-key marks are dropped.
    HeroData.energy = 0;
    WH_Press(KEY_IMMORTALITY);
    WH_Press(KEY_SELF_DESTRUCT);
    Act(&result);
    EXPECT_EQ(result, 0);
    // Dropping the marks keeps a press made while dead from acting in a later tick.
    EXPECT_FALSE(WH_Pressed(KEY_IMMORTALITY));
    EXPECT_FALSE(WH_Pressed(KEY_SELF_DESTRUCT));
}

TEST_F(HeroAction, AFailedMissionsSelfDestructionForcesFire) {
    WH_Loop(LOOP_SELF_DESTRUCT) = 1;
    EXPECT_EQ(Act().flags & ACT_FIRE, 0) << "not failed";
    WH_Loop(LOOP_RESTART) = 1;
    // Both flags are needed. The forced fire lets the soul of a failed mission rise with no key
    // held.
    EXPECT_EQ(Act().flags & ACT_FIRE, ACT_FIRE);
}

TEST_F(HeroAction, ADemoPlaysItsRecordsAndEndsWithTheLast) {
    WH_WorldReset(GS_DEMO, 1);
    Hold(ACTION_MOVEFORWARD); // the controls count for nothing in a demo
    std::vector<uint8_t> records(3 * ACTION_RECORD);
    // A record holds the turn in bytes 0 and 1, the look in 2 and 3, forward in 4, strafe in 5 and
    // the flags in 6. Of the two motion bytes only the sign counts, so 5 plays as 1 and -7 as -1.
    PutI16(records.data(), -300);
    PutI16(records.data() + 2, LOOK_CENTRE);
    records[4] = 5;    // out of range: forward
    records[5] = 0xF9; // -7: right
    records[6] = ACT_RUN | ACT_JUMP | 4;
    records[ACTION_RECORD + 4] = 0x80; // -128: back
    records[2 * ACTION_RECORD + 5] = 1;
    Demo_Play(records);
    PlayerAction a = Act();
    EXPECT_EQ(a.turn, -300);
    EXPECT_EQ(a.look, LOOK_CENTRE);
    EXPECT_EQ(a.forward, 1);
    EXPECT_EQ(a.strafe, -1);
    EXPECT_EQ(a.flags, ACT_RUN | ACT_JUMP | 4);
    EXPECT_EQ(HeroData.turnRamp, 0);
    a = Act();
    EXPECT_EQ(a.forward, -1);
    EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 0);
    a = Act();
    EXPECT_EQ(a.strafe, 1) << "the last record is played";
    EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 1) << "in the tick that ends the demo";
    WH_Loop(LOOP_LEAVE_MISSION) = 0;
    // Past the last record the action is empty, and the request to leave is raised again although
    // it was just cleared.
    a = Act();
    EXPECT_EQ(a.strafe, 0);
    EXPECT_EQ(WH_Loop(LOOP_LEAVE_MISSION), 1);
}

TEST_F(HeroAction, TheRecorderKeepsEveryTicksAction) {
    Demo_RecordStart();
    Hold(ACTION_MOVEFORWARD);
    Hold(ACTION_TURNLEFT);
    Act();
    WH_Loop(LOOP_MENU_MODE) = 1;
    Act();
    Demo_RecordStop();
    Act();
    const std::vector<uint8_t>& r = Demo_Recorded();
    // Three ticks ran but only two fell between start and stop; the menu tick counts, which keeps
    // records and ticks in step.
    ASSERT_EQ(r.size(), 2u * ACTION_RECORD);
    EXPECT_EQ(GetI16(r.data()), 5);
    EXPECT_EQ(int8_t(r[4]), 1);
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + ACTION_RECORD, r.end()),
              std::vector<uint8_t>(ACTION_RECORD, 0))
        << "a tick under a menu is an empty action";
    // At most 102400 bytes.
    Demo_RecordStart();
    WH_Loop(LOOP_MENU_MODE) = 0;
    // Enough ticks to pass the limit. The size then equals DEMO_DATA_MAX exactly, so ticks after
    // the buffer is full add nothing.
    for (int t = 0; t < 10300; t++) {
        Act();
    }
    EXPECT_EQ(Demo_Recorded().size(), size_t(DEMO_DATA_MAX));
}
