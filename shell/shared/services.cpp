// The shell's side of the world's seam that every build shares: the world's services table filled
// with the shell's game state, picture library, sound client, message log, mission palette and
// frame overlays and the automatic aim's ray cast. Each build adds its renderer's slots (sprites, meshes,
// camera reset).
#include "shell/shared/services.h"

#include "base/error.h"
#include "menus/kit/menus.h"
#include "menus/shared/overlays.h"
#include "net/net.h"
#include "netgame/netcli.h"
#include "netgame/netgame.h"
#include "netgame/netmsg.h"
#include "netgame/netsmooth.h"
#include "render/2d/paleffects.h"
#include "render/2d/status.h"
#include "render/shared/coders.h"
#include "render/shared/mispal.h"
#include "render/shared/palflash.h"
#include "render/shared/raycast.h"
#include "render/shared/view.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/shared/playkeys.h"
#include "shell/shared/sfxclient.h"
#include "shell/userlist/userlist.h"
#include "world/worldsvc.h"

#include "platform/sys/clock.h"
#include "platform/win32/trace.h"

namespace {

int CurrentGameState() {
    return GameState;
}
int AutoTargetSetting() {
    return AutoTarget;
}
int TargetPredictionSetting() {
    return TargetPrediction;
}

const uint8_t* PhaseItemWithSize(int phase, uint32_t* size) {
    *size = ObjectPhaseItemSize(phase);
    return ObjectPhaseItem(phase);
}

// The automatic aim's view of the land from the gun: the same ray cast over the height map in every
// build, so that the aim finds the targets the land does not hide wherever it is played.
void AimCastFromGun(const WorldCamera* c, int windowWidth, int firstColumn) {
    SetCamPos(c->x, c->y, c->z, c->heading, c->pitch);
    RayCastLandAutotarget(windowWidth, firstColumn);
}

void ScreenCamera(WorldCamera* out) {
    *out = WorldCamera{Scr.camX, Scr.camY, Scr.camZ, Scr.camHeading, Scr.camPitch};
}

void AimViewOfScreen(AimView* out) {
    *out = AimView{Scr.viewWidth, Scr.viewHeight, Scr.hSpread, Scr.vSpread, ViewRow.data()};
}

void CheckControlEntry(int entry) {
    if (entry < 0 || entry >= CTL_ACTION + NUM_ACTIONS) {
        InternalERROR("control entry %i", entry);
    }
}

int ControlHeld(int entry) {
    CheckControlEntry(entry);
    return entry < CTL_ACTION ? KeyHeld(entry) : ActionHeld(entry - CTL_ACTION);
}

int ControlTake(int entry) {
    CheckControlEntry(entry);
    return entry < CTL_ACTION ? Keys_Take(entry) : Keys_TakeAction(entry - CTL_ACTION);
}

void MouseMotion(int32_t* x, int32_t* y) {
    int mx = 0;
    int my = 0;
    MouseGetMotionDistance(&mx, &my);
    *x = mx;
    *y = my;
}

int LastCampaignMission() {
    return CampaignEntry >= 0 && Campaign_NumMissions() - 1 <= Campaign_MissionNumber(CampaignEntry) ? 1 : 0;
}

// The game loop's value, null for the computed ones.
int* LoopValueAddress(int which) {
    switch (which) {
    case LOOP_SIM_TICK:
        return &SimTickCount;
    case LOOP_MENU_MODE:
        return &MenuMode;
    case LOOP_ALWAYS_RUN:
        return &AlwaysRun;
    case LOOP_LEAVE_MISSION:
        return &LeaveMission;
    case LOOP_EXIT_STATE:
        return &ExitState;
    case LOOP_EXIT_TICK:
        return &ExitTick;
    case LOOP_SELF_DESTRUCT:
        return &ExitValue2;
    case LOOP_RESTART:
        return &RestartNoBrief;
    case LOOP_MAP_SHOWN:
        return &MapShown;
    case LOOP_BATTLE_AUTOCAM:
        return &BattleAutoCam;
    case LOOP_BATTLE_NEXT:
        return &BattleNextObject;
    default:
        return nullptr;
    }
}

int GetLoopValue(int which) {
    if (which == LOOP_INVERT_MOUSE) {
        return UserCfg.InvertMouse;
    }
    if (which == LOOP_LAST_MISSION) {
        return LastCampaignMission();
    }
    if (which == LOOP_BAR_TEXT) {
        return Caption != nullptr ? 1 : 0;
    }
    int* p = LoopValueAddress(which);
    if (p == nullptr) {
        InternalERROR("loop value %i", which);
    }
    return *p;
}

void SetLoopValue(int which, int value) {
    int* p = LoopValueAddress(which);
    if (p == nullptr) {
        InternalERROR("loop value %i", which);
    }
    // scripted runs wait for the way out of a mission
    if (which == LOOP_EXIT_STATE && *p != value) {
        Win32_Trace("exit: state %d at tick %d", value, SimTickCount);
    }
    *p = value;
}

void MissionPassed() {
    const int mission = CampaignEntry >= 0 ? Campaign_MissionNumber(CampaignEntry) : -1;
    if (CurUser() < 0 || mission < 0) {
        return;
    }
    UserSetDiffic_Passed(CurUser(), mission, SkillLevel);
    SaveUsersList();
    Win32_Trace("users: mission %d passed at difficulty %d", mission, SkillLevel);
}

// The sound library switches its under-water sound by the water level it is given, against the
// listener's height.
void CameraSoundEnvironment(int) {
    SetEnvironmentFX();
}

void SetCamera(const WorldCamera* c) {
    SetCamPos(c->x, c->y, c->z, c->heading, c->pitch);
}

// The network game: this machine's client number, the hero's sounds told to the others, and the
// smoothed positions of the remote players.
int NetClientNum() {
    return NetC_ClientNum();
}
void NetSendSound(int id) {
    SendASound(id);
}
int32_t NetRemoteStep(int slot, int32_t pos[4]) {
    if (slot < 0 || slot >= 16) {
        return 0;
    }
    int32_t speed = 0;
    RemotePlrPos_MoveOneStep(slot);
    RemotePlrPos_Ask(slot, &pos[0], &pos[1], &pos[2], &pos[3], &speed);
    return speed;
}

void MarkPhaseTranslucent(int phase) {
    uint8_t* item = ObjectPhaseItem(phase);
    if (item && ObjectPhaseItemSize(phase) >= 2) {
        item[1] = 1;
    }
}

const uint8_t* SootCoderRows() {
    return SootCoder[0].data();
}

int BlackLandSetting() {
    return UserCfg.BlackLand;
}

void SendShot(int kind, int heading, int pitch, int32_t x, int32_t y, int32_t z) {
    const int32_t origin[3] = {x, y, z};
    SendABullet(kind, heading, pitch, origin);
}

void RegisterBonusFlash(int flags) {
    RegisterPalette_Bonus(flags);
}
void RegisterBlindFlash(int strength) {
    RegisterPalette_Blind(strength);
}
void SendDeath(int killer, int kind, int32_t x, int32_t y, int32_t z, int weapon, int amount) {
    SendLocPlayerDead(killer, kind, x, y, z, weapon, amount);
}

// The other players' markers: the user's choices, the client's records, the view window.
void NetMarkSettingsOfUser(NetMarkSettings* out) {
    *out = NetMarkSettings{UserCfg.ShowNames, UserCfg.HumanMarker, UserCfg.SoulMarker};
}
const char* NetPlayerName(int slot) {
    return slot >= 0 && slot < int(NetCliPlayers.size()) ? NetCliPlayers[size_t(slot)].name : "";
}
int NetPlayerColour(int slot) {
    return slot >= 0 && slot < int(NetCliPlayers.size())
               ? NetCli_ColourCode(NetCliPlayers[size_t(slot)].colour)
               : NetCli_ColourCode(-1);
}
void ViewWindowOfScreen(ViewWindow* out) {
    *out = ViewWindow{Scr.viewLeft, Scr.viewTop, Scr.viewWidth, Scr.viewHeight, Scr.hSpread, Scr.vSpread};
}

// A slot added to a table must be filled here too.
static_assert(sizeof(WorldServices) == 59 * sizeof(void (*)()), "every world service filled");

} // namespace

void Services_StartShared() {
    WorldSvc = WorldServices{
        .gameState = CurrentGameState,
        .getFirstFreeObjectPhase = GetFirstFreeObjectPhase,
        .addObjectPhaseByName = AddObjectPhaseByName,
        .multAddObjectPhaseByName = MultAddObjectPhaseByName,
        .getOffsetOfPhaseByName = GetOffsetOfPhaseByName,
        .temporaryReadPhaseSizes = TemporaryReadPhaseSizes,
        .objectPhaseItem = PhaseItemWithSize,
        .markPhaseTranslucent = MarkPhaseTranslucent,
        .loadSoundByName = LoadSoundByName,
        .soundFX = SoundFX,
        .soundFXmono = static_cast<int32_t (*)(int32_t)>(SoundFXmono),
        .addCyclicSoundFX = AddCyclicSoundFX,
        .delCyclicSoundFX = DelCyclicSoundFX,
        .showMsgEvenSame = ShowMsgEvenSame,
        // the camera reset, the sprites and the meshes are the program's forms' (the DOS builds leave
        // the meshes empty, which the world tests before each call)
        .resetCam = nullptr,
        .screenCamera = ScreenCamera,
        .drawSprite = nullptr,
        .sootCoder = SootCoderRows,
        .aimView = AimViewOfScreen,
        .aimCast = AimCastFromGun,
        .autoTarget = AutoTargetSetting,
        .targetPrediction = TargetPredictionSetting,
        .blackLand = BlackLandSetting,
        .controlHeld = ControlHeld,
        .controlTake = ControlTake,
        .mouseMotion = MouseMotion,
        .controlClearAllWas = ControlClearAllWas,
        .loopValue = GetLoopValue,
        .setLoopValue = SetLoopValue,
        .showMsg = ShowMsg,
        .missionPassed = MissionPassed,
        .setCamPos = SetCamera,
        .netClientNum = NetClientNum,
        .netSendSound = NetSendSound,
        .netRemoteStep = NetRemoteStep,
        .sendABullet = SendShot,
        .msgParamsForNextMessage = Msg_ParamsForNextMessage,
        .showMsgUniq = ShowMsgUniq,
        .registerPaletteBonus = RegisterBonusFlash,
        .registerPaletteBlind = RegisterBlindFlash,
        .sendLocPlayerDead = SendDeath,
        .showTargCross = ShowTargCross,
        .meshGet = nullptr,
        .meshScaleForSize = nullptr,
        .meshDrawAdd = nullptr,
        .staticScreen = Frame_StaticScreen,
        .framePiece = Frame_Piece,
        .loadCyclicSoundFX = LoadCyclicSoundFX,
        .registerPalette = RegisterPalette,
        .setEnvironmentFX = CameraSoundEnvironment,
        .recomputeScaler = RecomputeScalerIfNeed,
        .netMarkSettings = NetMarkSettingsOfUser,
        .netPlayerName = NetPlayerName,
        .netPlayerColour = NetPlayerColour,
        .netShowMsg = NetCli_ShowMsg,
        .viewWindow = ViewWindowOfScreen,
        .showNetPlayerMark = ShowMarkVisibleNetPlayer,
        // the head trackers are the DOS builds' forms' (the world tests them before each call)
        .headTrackOn = nullptr,
        .headTrackRead = nullptr,
    };
}
