// The steps of the game-state loop that every build's loop shares.
#include "shell/shared/gamesteps.h"

#include "base/cfgcommon.h"
#include "base/error.h"
#include "base/files.h"
#include "base/timerwin.h"
#include "common/angles.h"
#include "common/cp866.h"
#include "common/text.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "menus/shared/infomenu.h"
#include "menus/shared/menuscreens.h"
#include "netgame/netcli.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netrating.h"
#include "netgame/netsetup.h"
#include "netgame/netsrv.h"
#include "render/2d/layer2d.h"
#include "render/shared/view.h"
#include "shell/core/config.h"
#include "shell/core/input.h"
#include "shell/core/msglog.h"
#include "shell/shared/cdmusic.h"
#include "shell/shared/controllers.h"
#include "shell/shared/demoaid.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/mission.h"
#include "shell/shared/playkeys.h"
#include "shell/shared/sfxclient.h"
#include "shell/userlist/userlist.h"
#include "world/core/camera.h"
#include "world/enemies/ai.h"
#include "world/hero/hero.h"
#include "world/hero/heroact.h"
#include "world/ticks.h"

#include "platform/win32/trace.h"

#include <array>
#include <climits>
#include <cstdint>

namespace {

// The three entries into a state share this. LeaveMission has to be 0 before the clock runs, since
// Game_SimTicks stops after the first tick that finds it set. RestartNoBrief is dropped only here,
// once GameSteps_Load has used it, and clearing Caption takes away the loading text that the state
// before left up.
void ClearStateWords(int32_t cameraHeight) {
    ExitState = 0;
    ExitValue2 = 0;
    RestartNoBrief = 0;
    LeaveMission = 0;
    MapShown = 0;
    Caption = nullptr;
    ResetCam();
    SetCamPos(0, 0, cameraHeight, 0, 0);
}

void StartWorld() {
    InitEnvironment(MissionLandType, MissionWaterType);
    SetPlayerClassValue(SkillLevel + 3);
}

// The frame before a change of state or screen shows the caption with no menu.
void ShowCaption(const char* caption, void (*showFrame)()) {
    // Caption stays set after the frame, so the text remains until ClearStateWords clears it at
    // the next entry or another caption replaces it.
    Caption = caption;
    showFrame();
    RestartNoBrief = 0;
}

// The connection screens take over again: the server changes the map the players voted for.
int ServerChangeMap(void (*showFrame)()) {
    // Returning 0 lets the frame go on as usual: GameSteps_NetStep hands this value straight back
    // to the loop.
    if (!Net_IsServer() || !NetSrv_Get_AllowVotes()) {
        return 0;
    }
    // The game as it now runs, for the votes to be compared with; wanted is filled in by that
    // comparison.
    NetGameDesc now{};
    StrCopyN(now.level, Net_LevelName(), 16);
    now.skill = NetSrv_Get_SkillLevel();
    now.energy = NetSrv_Get_EnergyValue();
    now.bonusTime = NetSrv_Get_BonusRegenerationTime();
    NetGameDesc wanted{};
    char title[64];
    char file[64];
    // The order of the two tests matters, because wanted.level means something only after the
    // first has succeeded. A level that FindNetMissionByID does not find leaves the game on its
    // present map.
    if (!NetSrv_PlayersWantsChanges(&now, &wanted) || !FindNetMissionByID(wanted.level, title, file)) {
        return 0;
    }
    SetResultRatingTable();
    ShowCaption(CP866("СЕРВЕР МЕНЯЕТ МЕСТНОСТЬ..."), showFrame);
    Menu_OpenMultiStartnew(1);
    MenuMode = 1;
    MenuChosenUser = -1;
    // GameSteps_Leave reads this and then clears it, so it covers a single change of state and
    // must be set again for each one.
    KeepNetwork = 1;
    Init_BeNondedServerChangeMap(wanted.level, wanted.skill, wanted.energy, wanted.bonusTime,
                                 NetSrv_Get_PhoneEnabled());
    ControlClearAllWas();
    return MR_NETCONNECT;
}

} // namespace

void GameSteps_StartSettings(void (*startVideo)(), void (*screenReady)()) {
    NoCurrentUser();
    ResetSngListPosition();
    if (!SetKeyboardHandler()) {
        ERROR("Keyboard error");
    }
    SetMouseHandler();
    // The defaults go in before the file, so that the values read from kuv.cfg have the last word,
    // and the follow-up actions come after both.
    LoadDefaultGlobalConfig();
    ReadGlobalConfig("kuv.cfg");
    ActionsAfterLoadingGlobalConfig();
    startVideo();
    ReadDataFromFile("Soul.pip", SoulImage.data(), 8, uint32_t(SoulImage.size()));
    LoadRedbookCDTracksAssignments();
    Help_Load();
    Credits_Load();
    LoadAndPrepareSngMissions();
    LoadAndPrepareNetMissions();
    LoadAndPrepareBattleMissions();
    LoadUsersList();
    LoadDefaultConfig();
    ActivizeControlsAfterReadCfg();
    // InitScr's return value replaces the mode that was asked for, so later code must read the
    // mode from UserCfg. This has to follow LoadDefaultConfig, which supplies the mode to ask for.
    UserCfg.VideoMode = InitScr(UserCfg.VideoMode);
    if (screenReady) {
        screenReady();
    }
    InitCam();
}

// Works together with GameSteps_EnterPlay, which asks DemoAid_Records the same question to turn
// aiming help off. A recording needs both the seed and those settings to replay alike.
int GameSteps_FixedSeed(int state) {
    // a recorded mission starts where the demo that replays it will
    return state == GS_INTRO || state == GS_FINAL || state == GS_DEMO || DemoAid_Records(state) ? 1 : 0;
}

// GameSteps_TicksToRun counts elapsed ticks from LastSimTick, so the entries call this after
// loading and blacking out; otherwise that time would be simulated as a backlog. With SimTickCount
// at 0 the first simulated tick is number 1.
void GameSteps_StartClock() {
    LastSimTick = CurrentTick();
    SimTickCount = 0;
}

// RestartNoBrief must still hold what the end of the last mission left in it, because both the
// step before loading and the step after take it. Either loader reports failure with a result
// below 1.
void GameSteps_Load() {
    BeforeGameLoading(RestartNoBrief);
    if (GameState == GS_MENUS) {
        if (StaticScreenLoading() < 1) {
            ERROR("Can't load game data");
        }
        MenuMode = 1;
    } else if (GamePlayLoading() < 1) {
        ERROR("Can't load mission data");
    }
    AfterGameLoading(RestartNoBrief != 0);
}

void GameSteps_EnterMenus(void (*blackOut)()) {
    CampaignEntry = -1;
    // A negative MenuChosenUser means that nobody was chosen and the current player stays. An
    // empty edited name leaves the player's name as it is.
    if (MenuChosenUser >= 0) {
        SetCurUser(MenuChosenUser, 1);
        if (MenuUserEditName[0] != 0) {
            StrCopyN(UserCfg.PlayerName, MenuUserEditName, sizeof UserCfg.PlayerName);
        }
    }
    ClearStateWords(0);
    blackOut();
    GameSteps_StartClock();
    ControlDropAllWas();
}

void GameSteps_EnterPlay(int32_t cameraHeight, void (*blackOut)()) {
    if (GameState == GS_CAMPAIGN) {
        Hero_ClearImmortality();
        AlwaysRun = UserCfg.AlwaysRun;
        AutoTarget = UserCfg.AutoTarget;
        TargetPrediction = Menu_DifficultyPrediction();
        if (DemoAid_Records(GameState)) {
            // what a demo's replay runs with; the player's own settings stay as they are
            AutoTarget = 0;
            TargetPrediction = 0;
        }
    } else {
        // Outside the campaign the player's own settings do not count. Prediction is off for a
        // demo, as it is for a recorded mission, and on for the intro, the final and a battle.
        AlwaysRun = 1;
        AutoTarget = 0;
        TargetPrediction = GameState == GS_DEMO ? 0 : 1;
    }
    StartWorld();
    // Must come before AI_SetParams, which takes the level: a battle is fought at 2 whatever was
    // chosen before.
    if (GameState == GS_BATTLE) {
        SkillLevel = 2;
    }
    // A battle has no hero: no army is the player's, so every army fights and is repaired alike.
    AI_SetParams(SkillLevel, GameState == GS_BATTLE ? NO_ARMY : LocalPlayerArmy());
    // This resets the camera, so it has to precede the battle or hero camera set up below, which
    // it would otherwise undo.
    ClearStateWords(cameraHeight);
    if (GameState == GS_BATTLE) {
        Cam_Init_BattleMode();
    } else {
        // The hero must be born before the camera can be placed on him.
        SinglePlayerBirth();
        Hero_SetCamToHero();
        Cam_Init_InHero();
    }
    RecomputeCamPos();
    blackOut();
    GameSteps_StartClock();
    ControlDropAllWas();
    // scripted runs press the mission's keys once this line shows: keys from before it were dropped
    Win32_Trace("state: %d started", GameState);
    if (GameState == GS_BATTLE) {
        PlayCD(GetRedbookCDTrackNumForMiss_MustBe("!BtlBeg!"),
               GetRedbookCDTrackNumForMiss_MustBe("!BtlEnd!"));
    } else {
        PlayCD(GetRedbookCDTrackNumForMiss(MissionFileName()), 0);
    }
}

// The state word changes here, inside the entry, so code that tests GameState sees the network
// game from this point on.
void GameSteps_EnterNetGame(void (*blackOut)()) {
    GameState = GS_NETGAME;
    AlwaysRun = UserCfg.AlwaysRun;
    AutoTarget = UserCfg.AutoTarget;
    TargetPrediction = 0;
    StartWorld();
    AI_SetParams(SkillLevel, LocalPlayerArmy());
    ClearStateWords(0);
    Cam_Init_InHero();
    RecomputeCamPos();
    blackOut();
    GameSteps_StartClock();
    // Unlike GameSteps_EnterPlay, which places the hero at once, this only asks for his birth.
    Hero_RequestNetBirth();
    PlayCD(GetRedbookCDTrackNumForMiss_MustBe("!NetBeg!"), GetRedbookCDTrackNumForMiss_MustBe("!NetEnd!"));
    // the entry of the network game ends here, where the connection screens hand the game over
    Msg_Reset(0);
}

void GameSteps_MissionEntered() {
    // the network game's log is cleared when its connection screens start the game
    if (GameState != GS_MENUS && GameState != GS_NETCONNECT) {
        Msg_Reset(0);
        DemoAid_MissionEntered(GameState, MissionFileName(), SkillLevel);
    }
}

// Results outside the two groups below, such as MR_FINAL, keep whatever caption is already set. A
// result of GameSteps_MissionEnd must not pass through here, as the RestartNoBrief it sets for a
// lost mission would be cleared.
int GameSteps_LeaveFrame(int r, void (*showFrame)()) {
    if (r == MR_MENUS || r == MR_CAMPAIGN || r == MR_BATTLE || r == MR_DEMO || r == MR_INTRO) {
        Caption = Keys_LoadingText();
    } else if (r == MR_QUIT) {
        Caption = CP866("ВЫХОД...");
    }
    // The connection screens need the MenuMode of 1 that GameSteps_NetStep has just set, so it is
    // left alone for them.
    if (r != MR_NETCONNECT) {
        MenuMode = 0;
        showFrame();
    }
    RestartNoBrief = 0;
    ControlClearAllWas();
    return r;
}

int GameSteps_MissionEnd(void (*showFrame)()) {
    if (GameState == GS_DEMO) {
        ShowCaption(Keys_LoadingText(), showFrame);
        return MR_DEMO;
    }
    if (GameState != GS_CAMPAIGN) {
        InternalERROR("misCompl");
    }
    Caption = Keys_LoadingText();
    int r = MR_CAMPAIGN;
    // A mission finished with immortality used counts as not won: it is played again and the
    // campaign does not move on.
    const bool won = ExitState != 0 && !Hero_ImmortalityUsed();
    // Mission numbers start at 0, so with 10 missions the last is number 9. The test on
    // CampaignEntry keeps -1, no campaign position, from being looked up.
    const bool lastMission =
        CampaignEntry >= 0 && Campaign_NumMissions() - 1 <= Campaign_MissionNumber(CampaignEntry);
    if (won && lastMission) {
        r = MR_FINAL;
    }
    showFrame();
    // CampaignEntry is untouched on this path, so MR_CAMPAIGN leads to the same mission again,
    // this time without its briefing.
    if (!won) {
        RestartNoBrief = 1;
        return r;
    }
    RestartNoBrief = 0;
    // Asked for while CampaignEntry still names the mission just won; it moves on below.
    AfterMissionMovie = AskAfterMissionMovie(CampaignEntry);
    // With 12 entries, winning entry 11 gives 12, which wraps to 1, not 0. A negative mission
    // number marks a heading: if entry 5 is one, winning entry 4 leads to 6.
    int next = CampaignEntry + 1;
    if (next >= Campaign_NumEntries()) {
        next = 1;
    }
    if (next < Campaign_NumEntries() && Campaign_MissionNumber(next) < 0) {
        next++; // a heading only
    }
    CampaignEntry = next;
    SetMissionProperties(CampaignEntry);
    return r;
}

// In r, 1 means that the game goes on, 2 that the server is changing the map, and anything else
// that the connection is over. A server does its own work first and takes the client step only if
// that returned non-zero; a 0 there ends the game as a disconnection.
int GameSteps_NetStep(void (*showFrame)()) {
    int r = 0;
    if (Net_IsServer()) {
        const uint32_t t = NetSrv_ComputeTimePassed(CurrentTick());
        r = NetSrv_ServerActions(NetRole_ServerPlaying, t, [](const char*) {}) == 0 ? 0
                                                                                    : NetCli_ClientStep(0);
    } else {
        r = NetCli_ClientStep(1);
    }
    if (r == 1) {
        return ServerChangeMap(showFrame);
    }
    SetResultRatingTable();
    if (r == 2) {
        ShowCaption(CP866("СЕРВЕР МЕНЯЕТ МЕСТНОСТЬ..."), showFrame);
        Menu_OpenMultiConnect(2, MENU_MULTI);
    } else {
        ShowCaption(CP866("ОТСОЕДИНЕНИЕ..."), showFrame);
        Menu_OpenMulti(1);
    }
    MenuMode = 1;
    MenuChosenUser = -1;
    ControlClearAllWas();
    return r == 2 ? MR_NETCONNECT : MR_MENUS;
}

// The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFE to 1 gives 3.
// A counter set back from 100 to 95 gives -5, which becomes one tick.
int32_t GameSteps_TicksToRun(uint32_t* sampled) {
    int32_t n = int32_t(*sampled - LastSimTick);
    if (n < 0) {
        n = 1; // the network set the counter back
    }
    // The end tick is cut along with the count so that the two agree: from LastSimTick 100 with
    // 107 sampled and 3 allowed, 3 ticks run and sampled becomes 103. With 0 allowed the world
    // stands still.
    if (const int32_t allowed = DemoAid_TicksAllowed(GameState, SimTickCount); n > allowed) {
        n = allowed; // the frame of a demo tick asked for by a test
        *sampled = LastSimTick + uint32_t(n);
    }
    return n;
}

void GameSteps_Leave(int r) {
    // The network survives a move to the connection screens or from them into the game, and any
    // move for which KeepNetwork was set.
    if ((GameState == GS_NETCONNECT || GameState == GS_NETGAME) && r != MR_NETCONNECT && r != MR_NETSTART &&
        !KeepNetwork) {
        Net_Free();
    }
    KeepNetwork = 0;
    // Has to come before GamePlayUnloading, since the demo aid saves or hashes the mission while
    // it is still loaded.
    if (GameState != GS_MENUS && GameState != GS_NETCONNECT) {
        DemoAid_MissionLeft(GameState, SimTickCount);
    }
    GamePlayUnloading();
}

// The starting values are ones the hero is not expected to have, so the first call traces every
// line. After that each group is compared and traced on its own.
void GameSteps_TraceHero() {
    static std::array<int32_t, 3> traced{INT32_MIN, INT32_MIN, INT32_MIN};
    static int32_t tracedJumping = INT32_MIN;
    static std::array<int32_t, 2> tracedView{INT32_MIN, INT32_MIN};
    static int tracedFire = -1;
    static int tracedTick = 0;
    if (GameState != GS_CAMPAIGN) {
        return;
    }
    const int32_t gun = HeroData.weapon;
    // The gun number can be -1 when none is in hand, so it is checked before it indexes guns; the
    // ammunition then reads 0.
    const int32_t ammo =
        gun >= 0 && gun < int32_t(HeroData.guns.size()) ? HeroData.guns[size_t(gun)].ammo : 0;
    const std::array<int32_t, 3> now{HeroData.energy, gun, ammo};
    // GameSteps_StartClock sets the count back to 0, so a fall from, say, 5400 to 1 shows a new
    // mission and forces every line out even if nothing changed.
    const bool newMission = SimTickCount < tracedTick;
    tracedTick = SimTickCount;
    if (now != traced || newMission) {
        traced = now;
        Win32_Trace("hero: energy %d gun %d ammo %d", now[0], now[1], now[2]);
    }
    // the fire control as the ticks took it, so that a scripted run can hold it before it walks
    if (const int fire = ActionHeld(ACTION_FIRE) ? 1 : 0; fire != tracedFire || newMission) {
        tracedFire = fire;
        Win32_Trace("hero: fire held %d at tick %d", fire, SimTickCount);
    }
    if (HeroData.jumping != tracedJumping || newMission) {
        tracedJumping = HeroData.jumping;
        Win32_Trace("hero: jumping %d at tick %d", tracedJumping, SimTickCount);
    }
    // the view: how far it is turned from the hero's heading (a head tracker turns it), and its pitch
    const std::array<int32_t, 2> view{(HeroData.shownHeading - HeroData.heading) & ANGLE_MASK,
                                      HeroData.pitch};
    // The turn is masked to one full circle, so it is never negative: a view one unit behind the
    // heading reads as ANGLE_MASK, not -1.
    if (view != tracedView || newMission) {
        tracedView = view;
        Win32_Trace("hero: view turned %d pitch %d", view[0], view[1]);
    }
}
