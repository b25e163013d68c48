// The DOS builds' forms of the routines the shell's shared part takes from its program, and the
// filling of every seam at start-up.
#include "dosgame/dosforms.h"

#include "base/error.h"
#include "base/files.h"
#include "common/cp866.h"
#include "dos/dosservices.h"
#include "dos/headtrack.h"
#include "dos/iglasses.h"
#include "dos/joystick.h"
#include "dos/keyblock.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "dos/sndchan.h"
#include "dos/snddriver.h"
#include "dos/sndfx.h"
#include "dos/sndpos.h"
#include "dos/sndsettings.h"
#include "dos/sndvoice.h"
#include "dos/tracksvc.h"
#include "dos/vfx1.h"
#include "dos/videodrv.h"
#include "dos/videomodes.h"
#include "dos/videosvc.h"
#include "dosgame/setup/cfgsvc.h"
#include "dosgame/setup/dosconfig.h"
#include "dosgame/setup/dossetup.h"
#include "menus/kit/menus.h"
#include "menus/kit/menuslist.h"
#include "menus/settings/settingsmenus.h"
#include "menus/shared/campaign.h"
#include "menus/shared/infomenu.h"
#include "menus/shared/menuscreens.h"
#include "netgame/netcli.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netsrv.h"
#include "render/2d/layer2d.h"
#include "render/2d/rendsvc.h"
#include "render/2d/stretch.h"
#include "render/shared/mispal.h"
#include "render/shared/palflash.h"
#include "render/shared/view.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/shared/cdmusic.h"
#include "shell/shared/controllers.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/gamesteps.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/shared/services.h"
#include "shell/shared/sfxclient.h"
#include "shell/userlist/userlist.h"
#include "softrender/automap.h"
#include "softrender/picload.h"
#include "softrender/settings.h"
#include "softrender/slots.h"
#include "softrender/softscreen.h"
#include "softrender/softsvc.h"
#include "softrender/worldview.h"
#include "voice/voice.h"
#include "voice/voicesvc.h"
#include "world/core/camera.h"
#include "world/core/camshow.h"
#include "world/hero/hero.h"
#include "world/worldsvc.h"

#include "platform/sys/clock.h"
#include "platform/sys/sysfile.h"
#include "platform/vdos/hostinput.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"
#include "platform/win32/trace.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The shell's loop values that the Windows program entry keeps: the overlays' "ready to draw"
// (here: a screen buffer exists) and the window's close request (here: the machine's).
std::atomic<int> GLReady{0};
std::atomic<int> CloseRequested{0};

namespace {

// The shell's key and action record lies inside the DOS key block, field for field, from the
// block's extended-key flag on (the flag takes the place of the Windows Pause sequence mark).
constexpr uint32_t kControlsInBlock = KB_ActionOfKey - 1;
static_assert(offsetof(ControlStructure, keyAction) == KB_ActionOfKey - kControlsInBlock);
static_assert(offsetof(ControlStructure, keySlot) == KB_PositionOfKey - kControlsInBlock);
static_assert(offsetof(ControlStructure, keyState) == KB_KeyState - kControlsInBlock);
static_assert(offsetof(ControlStructure, actionState) == KB_ActionState - kControlsInBlock);
static_assert(kControlsInBlock + sizeof(ControlStructure) <= KEYBLOCK_SIZE);
// The devices' keys in the block are the shell's, whose key names the bindings and the
// configuration files use.
static_assert(DOSKEY_PAUSE == KEY_PAUSE);
static_assert(DOSKEY_JOY_BUTTON1 == KEY_JOY_BUTTON1);
static_assert(DOSKEY_JOY_LEFT == KEY_JOY_LEFT);
static_assert(DOSKEY_MOUSE_LEFT == KEY_MOUSE1);

// Before the keyboard handler made the block, the record is a plain one.
ControlStructure g_beforeBlock{};

int DosGameState() {
    return GameState;
}
int DosExitState() {
    return ExitState;
}
int DosNoVESA2() {
    return NoVESA2;
}
int DosNoSound() {
    return NoSound;
}
int DosGraphicsBrightness() {
    return SoftGraphicsCfg.Brightness;
}
int DosMouseX() {
    return UserCfg.MouseSensitivityX;
}
int DosMouseY() {
    return UserCfg.MouseSensitivityY;
}
void DosInternalError(const char* text) {
    InternalERROR("%s", text);
}
int DosWaterAboveZero() {
    return WaterLevel > 0 ? 1 : 0;
}
void DosRecomputeScaler() {
    RecomputeScalerIfNeed(CamUnderWater);
}
int DosJoystick(int code) {
    return Joystick_Slider_State(code);
}
const char* DosKeyNameForAction(int action, int slot) {
    return CfgGetKeyNameForAction(&LiveControls(), action, slot);
}
void DosNetSetHostName(const char* name) {
    Net_SetHostName(name);
}

uint32_t MachineMilliseconds() {
    return vdos::MsCount();
}
void MachineSleep(uint32_t ms) {
    vdos::DelayMs(ms);
    DosGame_SyncTicks();
    DosGame_TakeStopRequests();
}
constexpr ClockSource kMachineClock = {MachineMilliseconds, MachineSleep};

// The DOS builds number their screens without the table's row 32 (the second sound screen of the
// other builds), whose row shows the one sound screen here.
constexpr int kNoDosScreen = MENU_SOUND2;

} // namespace

// ---- input over the key block

ControlStructure& LiveControls() {
    const uint32_t block = KeyBlock_Address();
    if (block == 0) {
        return g_beforeBlock;
    }
    uint8_t* p = vdos::LowPtr(block + kControlsInBlock, sizeof(ControlStructure));
    return *reinterpret_cast<ControlStructure*>(p);
}

// The DOS drivers mark keys at poll points on the game's one thread: nothing to lock.
void ControlWin_InitLock() {}
void ControlWin_Lock() {}
void ControlWin_UnLock() {}

namespace {

constexpr int kMouseSensitivityTop = 11;

// A step of the driver's sensitivity that stays within 0..top becomes the configured value, which
// the driver takes at once; any other changes nothing. The sensitivity in force.
int StepMouseSensitivity(int inForce, int step, int32_t* configured) {
    const int v = inForce + step;
    if (v < 0 || v > kMouseSensitivityTop) {
        return inForce;
    }
    *configured = v;
    ForceSetMouseSensitivity();
    return v;
}

} // namespace

// The mouse sensitivities step from the driver's, which differ from the configured ones while a
// file just read is not yet in force.
int ChangeMouseXSensitivity(int step) {
    return StepMouseSensitivity(GetMouseXSensitivity(), step, &UserCfg.MouseSensitivityX);
}

int ChangeMouseYSensitivity(int step) {
    return StepMouseSensitivity(GetMouseYSensitivity(), step, &UserCfg.MouseSensitivityY);
}

// The joystick switch: the controller "Joy" added or removed; 2 while the game port has none.
int Joystick_Slider_State(int request) {
    const int state = JoystickDos_Info().state;
    if (state == 2) {
        return 2;
    }
    int wanted = state;
    if (request == -4 || request == -3) {
        wanted = state == 1 ? 0 : 1;
    } else if (request == 1) {
        wanted = 1;
    } else if (request != -2) {
        wanted = 0;
    }
    if (wanted != state) {
        if (state == 1) {
            Controllers_Del("Joy");
        } else {
            Controllers_Add("Joy", Joystick_Controller);
        }
    }
    return JoystickDos_Info().state;
}

// ---- the pictures of the phase items

// The shell's picture loader by its shared name: the software renderer's.
int32_t PicLoad(uint8_t* slot) {
    return Soft_PicLoad(slot);
}

void PicLoad_Reset() {
    Soft_PicturesReset();
}

// ---- the sound client's names over the DOS sound layer

int32_t SoundFXmono(int32_t preset) {
    return Snd_SoundFXmono(preset, 0, 127);
}

void SetBackgroundFX(const char* name) {
    Snd_SetBackgroundFX(0, name, 0);
}

void SetEnvironmentFX() {
    Snd_SetEnvironmentFX(CamUnderWater != 0 ? 1 : 0);
}

// ---- the video calls of the full-screen pictures and the palette fades

void V_SetPal(const Palette& palette) {
    std::array<uint8_t, PALETTE_BYTES> bytes{};
    for (size_t i = 0; i < 256; i++) {
        bytes[3 * i] = palette[i].R;
        bytes[3 * i + 1] = palette[i].G;
        bytes[3 * i + 2] = palette[i].B;
    }
    V_SetPalBytes(VideoPalette(bytes));
}

namespace {
Palette ScaledPalette(const Palette& palette, int n) {
    Palette out;
    for (size_t i = 0; i < 256; i++) {
        const RGB c = palette[i];
        out[i] =
            RGB{uint8_t((n * c.R + 16) / 32), uint8_t((n * c.G + 16) / 32), uint8_t((n * c.B + 16) / 32)};
    }
    return out;
}
} // namespace

// The fades wait at the machine's poll points, where the timers and the keyboard run.
void FadePalUp(const Palette& palette, int delay) {
    if (delay <= 0) {
        V_SetPal(palette);
        return;
    }
    for (int i = 1; i <= 32; i++) {
        Sys_Sleep(uint32_t(delay));
        V_SetPal(ScaledPalette(palette, i));
    }
}

void FadePalDown(int delay) {
    if (delay <= 0) {
        V_SetBlackPal();
        return;
    }
    Palette last;
    const auto& bytes = V_LastPalette();
    for (size_t i = 0; i < 256; i++) {
        last[i] = RGB{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    }
    for (int n = 32; n >= 0; n--) {
        V_SetPal(ScaledPalette(last, n));
        Sys_Sleep(uint32_t(delay));
    }
}

// ---- the picture library of the DOS builds

const char* LibraryFName() {
    return "KUV.LBR";
}

// ---- the picture settings over the software renderer's

void mS_Graphics(MenuScreen* row) {
    MenuShow_Base(row, Graphics_GetMenu());
}

int mH_Graphics(MenuScreen* row, int code, int32_t* sound) {
    return Settings_HandlePicture(row, code, sound, Graphics_GetMenu(), MenuScreens[MENU_VIDEOMODES]);
}

// The trace's and the key feed's screen numbers are the DOS builds' own.
int Forms_DosScreen(int screen) {
    if (screen < kNoDosScreen) {
        return screen;
    }
    return screen == kNoDosScreen ? MENU_SOUND1 : screen - 1;
}

// ---- start-up

void Forms_BootMachine() {
    // the network drivers find the IPX driver and the UDP service on the machine
    vdos::Config config;
    config.network.ipx = true;
    config.network.udp = true;
    vdos::Boot(config);
    Sys_SetClock(&kMachineClock);
}

void Forms_End() {
    Sys_SetClock(nullptr);
    vdos::Shutdown();
}

namespace {

// A scripted run's keys (the file named by KUV_KEYFEED): each line "screen key key ..." presses
// and releases its keys (scan codes), one a frame, once its screen (-1: the game without a menu)
// is shown.
struct KeyFeed {
    std::vector<std::vector<int>> lines;
    size_t next = 0;
    size_t key = 0; // the next key of the line begun, 0 before it began
    bool loaded = false;
};
KeyFeed g_feed;

void LoadKeyFeed() {
    g_feed.loaded = true;
    const char* path = std::getenv("KUV_KEYFEED");
    if (path == nullptr || *path == 0) {
        return;
    }
    std::FILE* file = Sys_OpenStream(path, "r");
    if (file == nullptr) {
        ERROR("Can't read the key feed %s", path);
    }
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::vector<int> values;
        char* p = line;
        char* end = nullptr;
        for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
            values.push_back(int(v));
            p = end;
        }
        if (values.size() >= 2) {
            g_feed.lines.push_back(std::move(values));
        }
    }
    std::fclose(file);
}

void FeedKeys(int screen) {
    if (!g_feed.loaded) {
        LoadKeyFeed();
    }
    if (g_feed.next >= g_feed.lines.size()) {
        return;
    }
    const std::vector<int>& line = g_feed.lines[g_feed.next];
    if (g_feed.key == 0) {
        if (line[0] != screen) {
            return;
        }
        g_feed.key = 1;
        Win32_Trace("feed %zu", g_feed.next + 1);
    }
    const uint8_t scan = uint8_t(line[g_feed.key] & 0x7F);
    const std::array<uint8_t, 2> bytes = {scan, uint8_t(scan | 0x80)};
    vdos::HostScanBytes(bytes);
    // delivered now, so that this frame's menu keys see it before the simulation's ticks read keys
    DosGame_Idle();
    if (++g_feed.key >= line.size()) {
        g_feed.next++;
        g_feed.key = 0;
    }
}

// A talker's place for voice chat's proximity line: the client's record of that player.
int VoicePlayerPlace(int player, int32_t* x, int32_t* y) {
    if (player < 0 || player >= NET_PLAYERS || NetPlayers[size_t(player)].state == NETPLR_EMPTY) {
        return 0;
    }
    *x = NetPlayers[size_t(player)].x;
    *y = NetPlayers[size_t(player)].y;
    return 1;
}

// What voice chat reads of this game: the server's distances between players, the client's
// player records, the sound layer's listener and its voice settings. The transport stays the
// network library's.
VoiceSvc DosVoiceServices() {
    VoiceSvc s = Np_DefaultServices();
    s.DistBetweenClients = NetSrv_DistBetweenClients;
    s.PlayerPlace = VoicePlayerPlace;
    s.EarsX = Snd_GetEarsX;
    s.EarsY = Snd_GetEarsY;
    s.ApproxDistance = Snd_ApproxDistance;
    s.AngleToEars = Snd_AngleToEars;
    s.PhoneMode = Snd_GetPhoneMode;
    s.PhoneSimplexMode = Snd_PhoneSimplexMode;
    return s;
}

// The helmet and the i-glasses! tracker as their drivers have them: the video modes list the
// helmet's modes when it has a display, and their set and close routines switch the displays and
// the trackers.
void UseHeadMountedDisplays(DosVideoServices& video) {
    video.VFX1_Present = VFX1_Present;
    video.VFX1_HasDisplay = VFX1_HasDisplay;
    video.VFX1_DisplayCommand = VFX1_DisplayCommand;
    video.VFX1_DisplayControl = VFX1_DisplayControl;
    video.VFX1_HeadTrackOn = VFX1_HeadTrackOn;
    video.VFX1_HeadTrackOff = VFX1_HeadTrackOff;
    video.VFX1_SetModeActive = VFX1_SetModeActive;
    video.iGlasses_On = iGlasses_On;
    video.iGlasses_Off = iGlasses_Off;
    video.iGlasses_SetModeActive = iGlasses_SetModeActive;
}

// The trace's line of the video-mode list (KUV_TRACE): each heading with its rows, a mode by its
// ID and a note by "!" and its title.
void TraceVideoModes() {
    std::string line = "video modes:";
    for (int i = 0; i < V_GetNVideoModes(); i++) {
        int kind = 0;
        const char* name = V_GetVideoModeName(i, &kind);
        if (kind == VMODE_HEADING) {
            line += std::string(i == 0 ? " " : "; ") + name + ":";
        } else if (kind == VMODE_NOTE) {
            line += std::string(" !") + name;
        } else {
            line += std::string(" ") + V_GetVideoModeID(i);
        }
    }
    Win32_Trace("%s", line.c_str());
}

// The trace's line of the video mode in force (KUV_TRACE) when it changed since the last frame:
// its ID and the screen's size.
void TraceVideoMode() {
    static int traced = -1;
    const int mode = V_GetCurrentMode();
    if (mode < 0 || mode == traced) {
        return;
    }
    traced = mode;
    int width = 0, height = 0;
    V_GetVideoModeInfo(mode, &width, &height, nullptr);
    Win32_Trace("video: %s %dx%d", V_GetVideoModeID(mode), width, height);
}

} // namespace

void Forms_TraceScreen() {
    TraceVideoMode();
    static int shown = -2;
    const int now = MenuMode != 0 ? Forms_DosScreen(CurMenu) : -1;
    if (now != shown) {
        shown = now;
        Win32_Trace("menu %d", now);
    }
    FeedKeys(now);
}

void Forms_Start() {
    Services_StartShared();
    Soft_FillWorldSlots();
    WorldSvc.headTrackOn = HeadTrack_IsOn;
    WorldSvc.headTrackRead = HeadTrack_Read;
    LibPictureLoader = Soft_PicLoad;
    LibFileName = LibraryFName;

    static const DosServices dos = {
        .MouseSensitivityX = DosMouseX,
        .MouseSensitivityY = DosMouseY,
        .InternalError = DosInternalError,
        .SetVideoMode = SetVideoMode,
        .StopRequested = DosGame_StopRequested,
    };
    Dos_SetServices(&dos);

    static DosVideoServices video{};
    video = DosVideo_Services();
    DosCfg_FillVideoServices(&video);
    video.CamShow = CamShow;
    video.CameraRegisterPalette = CameraRegisterPalette;
    video.GameState = DosGameState;
    video.SetSoft2D = _2D_SetFuncs_Soft;
    video.Set2DScreenSize = _2D_SetScrSize;
    video.NoVESA2 = DosNoVESA2;
    video.GraphicsBrightness = DosGraphicsBrightness;
    UseHeadMountedDisplays(video);
    DosVideo_SetServices(&video);

    static DosTrackServices track{};
    track = DosTrack_Services();
    DosCfg_FillTrackServices(&track);
    track.Controllers_Add = Controllers_Add;
    track.Controllers_Del = Controllers_Del;
    DosTrack_SetServices(&track);

    static const DosCfgServices cfg = {
        .InitControlsAsDefault = InitControlsAsDefault,
        .ParseAction = CfgParseAction,
        .NameOfAction = CfgNameOfAction,
        .KeyNameForAction = DosKeyNameForAction,
        .Joystick_Slider_State = DosJoystick,
        .Graphics_SetDefaultParams = Graphics_SetDefaultParams,
        .Graphics_SetParam = Graphics_SetParam,
        .Graphics_GetParamStart = Graphics_GetParamStart,
        .Graphics_GetNextParam = Graphics_GetNextParam,
        .ActivizeControlsAfterReadCfg = ActivizeControlsAfterReadCfg,
        .Graphics_SyncCfgWithCurrentBeforeVMode = Graphics_SyncCfgWithCurrentBeforeVMode,
        .Graphics_SyncCfgWithCurrentAfterVMode = Graphics_SyncCfgWithCurrentAfterVMode,
        .ResetSngListPosition = ResetSngListPosition,
        .NoSoundFlag = DosNoSound,
        .SetVideoMode = SetVideoMode,
        .SwitchVideoMode = VideoModeForm.set,
        .GameState = DosGameState,
        .WaterLevelAboveZero = DosWaterAboveZero,
        .RecomputeScalerIfNeed = DosRecomputeScaler,
        .ControlClearAllWas = ControlClearAllWas,
        .ActivizeControlsMenu = ActivizeControlsMenu,
        .GetMouseXSensitivity = GetMouseXSensitivity,
        .GetMouseYSensitivity = GetMouseYSensitivity,
        .ChangeMouseXSensitivity = ChangeMouseXSensitivity,
        .ChangeMouseYSensitivity = ChangeMouseYSensitivity,
        .NetIsServer = Net_IsServer,
        .NetSetHostName = DosNetSetHostName,
        .NetCli_SendLocPlayerInfo = NetCli_SendLocPlayerInfo,
        .PlayerColourCode = NetCli_ColourCode,
    };
    DosCfg_SetServices(&cfg);

    static const SoftRenderServices soft = {
        .gameState = DosGameState,
        .heroStatus = DosExitState,
        .showMsg = ShowMsg,
        .massageNet = MassageNet,
        .buildMissionPalette = nullptr,
        .stepCounter = [] { return int32_t(SimTickCount); },
        .netRememberVisiblePlayers = NetCli_RememberVisiblePlayers,
        .stereoView =
            [](int32_t* interaxial, int32_t* convergence) {
                *interaxial = VideoStereo.interaxial;
                *convergence = VideoStereo.convergence;
            },
        .libFindPicture = LibFindPicture,
        .libRead = LibRead,
        .libReadMore = LibReadMore,
    };
    SoftRender_SetServices(&soft);

    // the status bar and the full-screen pictures that every build shares read the renderer's table
    RenderSvc = RenderServices{
        .gameState = DosGameState,
        .exitState = DosExitState,
        .autoTarget = [] { return AutoTarget; },
        .glReady = [] { return GLReady.load(); },
        .swapBuffers = [] {},
        .frameLost = nullptr, // the virtual machine's screen is never lost, and is presented whole
        .presentPart = nullptr,
        .showMsg = ShowMsg,
        .libFindPicture = LibFindPicture,
        .libRead = LibRead,
        .libReadMore = LibReadMore,
        .buildMissionPalette = [](int) { BuildMissionPalette(); },
        .missionPalette = MissionPalette,
        .netRememberVisiblePlayers = NetCli_RememberVisiblePlayers,
    };

    Snd_SetVoiceServices(&kNpSndServices);
    static const VoiceSvc voice = DosVoiceServices();
    Np_SetServices(&voice);
    // the titles and other full-screen pictures end early on a key, as in the other builds
    FullScreen_Wait = delaySkipByKey;
    Scr_SetMsgWindow = Msg_SetWindow;
    // every camera position of a frame moves the sound layer's listener
    Scr_SetListener = [](int32_t x, int32_t y, int32_t z, int32_t heading) {
        SetEarsPosition(x, y, z, heading);
        RefreshSoundSources();
    };
}

void Forms_InitWithDefaultConfiguration() {
    GameSteps_StartSettings(
        [] {
            VFX1_Init();
            V_Init();
            TraceVideoModes();
        },
        // the overlays draw once a screen buffer exists: the software 2D layer
        // needs no context
        [] { GLReady = 1; });
}
