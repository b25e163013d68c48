// Mission and screen loading: the road of a mission from its file into the world and the renderer,
// the static menu screen, and what a state frees when it is left.
#include "shell/shared/mission.h"

#include "base/error.h"
#include "base/files.h"
#include "common/random.h"
#include "common/text.h"
#include "menus/kit/menus.h"
#include "menus/shared/briefing.h"
#include "menus/shared/infomenu.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "render/2d/paleffects.h"
#include "render/2d/stretch.h"
#include "render/shared/coders.h"
#include "render/shared/mispal.h"
#include "render/shared/raycast.h"
#include "render/sprites.h"
#include "shell/shared/demoaid.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/inputdev.h"
#include "shell/shared/library.h"
#include "shell/shared/misdemo.h"
#include "shell/shared/misland.h"
#include "shell/shared/missky.h"
#include "shell/shared/sfxclient.h"
#include "world/core/elemlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/core/objects.h"
#include "world/core/placement.h"
#include "world/core/targeting.h"
#include "world/enemies/ai.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/rendslots.h"
#include "world/statics/finish.h"

#include "platform/sys/clock.h"
#include "platform/win32/trace.h"

#include <algorithm>
#include <cstring>

namespace {

// MissionList points at this list from OpenMissionFile until CloseMissionFile, so load steps that
// read mission values must stay between those two.
List g_mission;
// "missions\%s.mis" of the last load; "?" after the static screen, so no mission counts as the same.
char g_lastLoaded[FILENAME_SIZE] = "?";
// Set by OpenMissionFile when the new path equals the last one. It lets the load keep the coders
// and the tile, and it is handed to the renderer's BeginLoading.
int g_same = 0;
// The hundredth of a second of the last Net_Exec. The start value is out of reach of a 32-bit
// millisecond count divided by ten, so the first call gets through.
uint32_t g_lastNetStep = UINT32_MAX;

constexpr uint32_t STATIC_PIXELS = 320 * 200;
constexpr uint32_t STATIC_LARGE_PIXELS = 640 * 480;
constexpr int GRAVITY_MIN = 131072;  // 2.0
constexpr int GRAVITY_MAX = 3276800; // 50.0

// A renderer slot; an empty one is skipped (no renderer has filled the table).
template <typename... A> void Slot(void (*slot)(A...), A... args) {
    if (slot != nullptr) {
        slot(args...);
    }
}

// The index of text among names (ignoring case), or -1.
int NameIndex(const char* text, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* n : names) {
        if (StrIEq(text, n)) {
            return i;
        }
        i++;
    }
    return -1;
}

// The difficulty in force for the mission's lines and its water: the one chosen (or the demo's; a
// battle is fought at 2). It must be in force before the lines are filtered, or the first mission
// after a change of difficulty would be filtered at the old level.
void PutSkillInForce() {
    AI_SetParams(GameState == GS_BATTLE ? 2 : SkillLevel, LocalPlayerArmy());
}

void LoadCampaignTexts() {
    LoadSRL(BuildFileName("BRIEF\\%s.shr", MissionFileName()), MissionBriefText, MISSION_BRIEF_TEXT_MAX);
    LoadSRL(BuildFileName("BRIEF\\%s.fal", MissionFileName()), MissionFailText, MISSION_FAIL_TEXT_MAX);
}

void FindNetMission() {
    char title[256] = {};
    char fileName[256] = {};
    const char* level = Net_LevelName();
    // The chain stops at the first failure: no level name, no mission with that ID, or a file name
    // that SetMissionFileName refuses.
    if (level == nullptr || !FindNetMissionByID(level, title, fileName) || !SetMissionFileName(fileName)) {
        InternalERROR("netmisname");
    }
}

// What the state loads before the mission file: the demo, the campaign texts, the network's mission.
void LoadStateData() {
    switch (GameState) {
    case GS_BATTLE:
        return;
    case GS_DEMO: {
        char name[MISSION_NAME_MAX + 1];
        int skill = 0;
        // A recording supplied by DemoAid takes precedence; otherwise the numbered demo file is
        // read. Both give the mission name and the skill.
        if (!DemoAid_PlayRecording(name, &skill)) {
            LoadDemoFile(DemoFileName(DemoIndex), name, &skill);
        }
        SetMissionFileName(name);
        // the demo replays at the level it was recorded at
        SkillLevel = skill;
        // Moves on after a DemoAid recording too, and wraps from DEMO_FILES - 1 back to 0.
        DemoIndex = (DemoIndex + 1) % DEMO_FILES;
        return;
    }
    case GS_CAMPAIGN:
        LoadCampaignTexts();
        return;
    case GS_NETCONNECT:
        FindNetMission();
        return;
    default:
        ERROR("Unknown game state");
    }
}

void ReadPaletteKind() {
    // The kind comes from how many parameters the Colors line has, not from their values: one
    // parameter gives kind 0, three give kind 2.
    const int n = MissionElement("[Maps]", "Colors")->n;
    if (n < 1 || n > 3) {
        ERROR("Mis: 'Colors' syntax error");
    }
    MisPaletteKind = n - 1;
}

void ReadLighting() {
    MisLight = MissionLight{};
    if (MisPaletteKind == PALKIND_PICTURE) {
        int ambient = MissionInt("[Lighting]", "Ambient");
        // A value outside 20..100 becomes full ambient rather than the nearest bound, so 10 and
        // 150 both give 100.
        ambient = ambient < 20 || ambient > 100 ? 100 : ambient;
        if (ambient == 100) {
            int shadow = MissionInt("[Lighting]", "Shadow");
            // Shadow is read only at full ambient. Outside 20..99 it falls back to 80, which gives
            // a shadow level of 0.8.
            shadow = shadow < 20 || shadow > 99 ? 80 : shadow;
            MisLight.shadow = float(shadow * 0.01);
            MisLight.flat = 1.0f;
        } else {
            // Below full ambient, shadowed and flat land share one level: Ambient 60 sets both to
            // 0.6, and the Shadow line is not read.
            MisLight.shadow = MisLight.flat = float(ambient * 0.01);
        }
        MisLight.sun = MisLight.max = 1.0f;
        MisLight.elevation = 15;
    } else {
        MisLight.shadow = float(MissionReal("[Lighting]", "LightShadow") * 0.01);
        MisLight.sun = float(MissionReal("[Lighting]", "LightSun") * 0.01);
        MisLight.max = float(MissionReal("[Lighting]", "LightMax") * 0.01);
        MisLight.flat = -1.0f;
        const Elem* angle = MissionElement("[Lighting]", "SunAngle");
        const int32_t first = ParamToInt(GetParam(angle, 0));
        MisLight.elevation = first;
        if (angle->n >= 2) {
            const int32_t second = ParamToInt(GetParam(angle, 1));
            if (second > first) {
                // With angles 20 and 40 this adds a remainder by 21 to 20, so both ends can come
                // up. The span is taken in 64 bits because the difference of two 32-bit angles may
                // not fit in 32. A second angle that is not larger is ignored, and the first one
                // stands.
                MisLight.elevation = int32_t(first + Random() % (int64_t(second) - first + 1));
            }
        }
    }
    Light_BuildLightCodesByValues();
}

void ReadIconsColor() {
    // The position in the list is the stored code (Red 0, Green 1, White 2), so the order of the
    // names must not change.
    MisIconsColor = NameIndex(MissionText("[Maps]", "IconsColor"), {"Red", "Green", "White"});
    if (MisIconsColor < 0) {
        ERROR("Mis: Wrong IconsColor");
    }
}

// Needs the MisLight values that ReadLighting sets, so it must run after the mission values are
// read.
void BuildCoders() {
    Build_TranslucencySpriteCoder();
    Build_TranslucencyBWCoder();
    Build_SootCoder(float(MissionReal("[Lighting]", "SootLightest") * 0.01),
                    float(MissionReal("[Lighting]", "SootDarkest") * 0.01));
    Build_LightCoder(MisLight.shadow, MisLight.max);
}

void SetBackgroundSounds() {
    SetBackgroundFX(MissionText("[Atmosphere]", "AmbientSound"));
    if (MissionHasWater()) {
        SetBackgroundFX(MissionText("[Water]", "AmbientSound"));
    }
}

void ReadGravity() {
    const double g = MissionReal("[Physics]", "Gravity") * 65536;
    // Clamped while still a double, so that a huge value in the file cannot overflow the
    // conversion to 32 bits.
    MisGravity = int32_t(std::clamp(g, double(GRAVITY_MIN), double(GRAVITY_MAX)));
    // the hero falls by this much a tick squared; wading, by two thirds of it
    MissionGravity = 100 * MisGravity / 64800;
}

void ReadPain() {
    int64_t pain = MissionInt("[Water]", "PainValue");
    // Negative pain becomes none. A pain of 1 is raised to 2 so that halving it at level 0 still
    // leaves 1; levels 1 and 2 then give 2 and 4.
    pain = pain == 1 ? 2 : std::max<int64_t>(pain, 0);
    if (pain != 0) {
        const int level = GetActiveSkillLevel();
        pain = level == 0 ? pain / 2 : level == 2 ? pain * 2 : pain;
        // Doubling is done in 64 bits and cut to the 32-bit range here, before the value is
        // stored. Zero pain skips this block, or the lower bound would turn harmless water into
        // painful water.
        pain = std::clamp<int64_t>(pain, 1, INT32_MAX);
    }
    MissionWaterPain = int32_t(pain);
    MissionWaterPainKind = PAIN_NONE;
    if (MissionWaterPain > 0) {
        const char* type = MissionText("[Water]", "PainType");
        const int byName = NameIndex(type, {"Acid", "Lava"});
        const int32_t byNumber = ParamToInt(type);
        // PainType may be a name or a number. Acid becomes 1 and Lava 2; text that is neither name
        // is taken as a number, which must equal one of the two known kinds.
        MissionWaterPainKind = byName >= 0 ? byName + 1 : byNumber;
        if (MissionWaterPainKind != PAIN_ACID && MissionWaterPainKind != PAIN_LAVA) {
            ERROR("Mis: Wrong PainType");
        }
    }
}

void ReadLandAndWater() {
    MissionLandType = NameIndex(MissionText("[Atmosphere]", "LandType"), {"Ground", "Ice", "Sand"});
    if (MissionLandType < 0) {
        ERROR("Mis: Wrong LandType");
    }
    // Defaults are set before the early return, so a mission without water does not inherit the
    // water type or pain of the one before.
    MissionWaterType = WATERTYPE_WATER;
    MissionWaterPain = 0;
    MissionWaterPainKind = PAIN_NONE;
    if (!MissionHasWater()) {
        return;
    }
    MissionWaterType = NameIndex(MissionText("[Water]", "WaterType"), {"Water", "Swamp", "Lava"});
    if (MissionWaterType < 0) {
        ERROR("Mis: Wrong WaterType");
    }
    ReadPain();
}

void LoadTile() {
    Palette pal;
    ReadData2FromFile(BuildFileName("tile\\%s.pip", MissionText("[Tile]", "TileImage")), 8, MisTile.data(),
                      uint32_t(MisTile.size()), pal.data(), sizeof pal);
    // The tile comes with its own palette. The conversion table from it to MisPalette must be
    // built before ConvertColors rewrites the pixels, and the mission palette must already be in
    // place.
    BuildConvertPalette(MisPalette, pal, 256);
    ConvertColors(MisTile.data(), int(MisTile.size()));
    BuildUniformCamoufCoder();
    BuildNetPlayColorCoder();
}

// The used phases are loaded between the two passes over the object types, and objects are placed
// after both. The list of used phases was emptied earlier, in StepPrepare.
void PlaceTheObjects() {
    PicLoad_Reset();
    InitObjectTypes(g_mission);
    PhasesLoadUsedPhases();
    InitObjectTypes2(g_mission);
    PlaceObjects(g_mission);
    // The network gets extra turns inside this step, besides the one GamePlayLoading gives after
    // each step.
    MassageNet();
    PlaceSoulObjects(g_mission);
    MassageNet();
}

void OpenMissionFile() {
    char* name = BuildFileName("missions\\%s.mis", MissionFileName());
    // Compare before copying: once g_lastLoaded holds the new name, every mission would look the
    // same as the last.
    g_same = StrIEq(name, g_lastLoaded) ? 1 : 0;
    StrCopyN(g_lastLoaded, name, sizeof g_lastLoaded);
    Fill(g_mission, g_lastLoaded, g_lastLoaded);
    MissionList = &g_mission;
}

void CloseMissionFile() {
    // The shared pointer is dropped first, so it does not refer to a list that is being emptied.
    // This runs at the end of a load and again on unloading, so it must tolerate an empty list.
    MissionList = nullptr;
    Clear(g_mission);
}

// The archive caches, the library directory, the temporary loads and the sounds ready for a load.
void PrepareLoad() {
    FS_MuchMemoryAvailable();
    LibLoadDir();
    TempLoadReset();
    InitLoadSounds(GameState == GS_NETCONNECT ? 1 : 0);
    LoadMenuSounds();
    Menu_ResetLoadedWeaponImage();
}

// Closes what PrepareLoad opened: the sound loading, the temporary loads and the large archive
// caches. A mission gets here after its objects and before its land maps.
void EndLoadPhase() {
    DoneLoadSounds();
    TempLoadSave();
    FS_NotMuchMemoryAvailable();
}

void ShowTitles() {
    Win32_Trace("mission: titles");
    PlayMovie(TitlesMovieName(GameState), 1);
    const bool escaped =
        ShowFullScreen("Title", 15, 800, -1) == 0 || ShowFullScreen("TitleL", -1, 110, -1) == 0;
    if (!escaped) {
        GameState = GS_DEMO;
        return;
    }
    GameState = GS_MENUS;
    MenuMode = 1;
    CurMenu = MENU_MAIN;
    MenuChosenUser = -1;
}

// The steps of a mission load, in their order: what comes first frees or uses the scratch state
// that the later ones take over (the library directory before the land maps).
void StepUnload() {
    Slot(RendFuncs.DataUnloading);
    GameLoadingFreeMemory();
    // Only a campaign load fills these texts again, so without clearing them another state would
    // keep the last mission's briefing.
    MissionBriefText[0] = 0;
    MissionFailText[0] = 0;
}
void StepStateData() {
    // Must come before PutSkillInForce, because a demo replaces SkillLevel with the level it was
    // recorded at.
    LoadStateData();
    PutSkillInForce();
}
void StepPrepare() {
    PrepareLoad();
    PhasesEmptyUsedList();
}
void StepMissionValues() {
    // The palette kind comes first, since ReadLighting chooses which light values to read by it.
    ReadPaletteKind();
    ReadLighting();
    ReadIconsColor();
}
// The static screen's colours 32..47 give the accelerated renderers' sprites and meshes their
// camouflage codes in every mission. A mission loaded before the menus ever were (the demos after the
// titles) reads them from the picture too: never read, they are all black, and so would be those codes.
void KeepMenuColours() {
    const bool known = std::any_of(StaticScreenMenuColours.begin(), StaticScreenMenuColours.end(),
                                   [](const RGB& c) { return c.R != 0 || c.G != 0 || c.B != 0; });
    if (known) {
        return;
    }
    Palette staticPalette;
    // The palette follows 8 bytes and 320 x 200 pixels, so it is read from offset 64008.
    ReadDataFromFile("Static.pip", staticPalette.data(), 8 + int32_t(STATIC_PIXELS), sizeof staticPalette);
    std::copy_n(staticPalette.begin() + 32, StaticScreenMenuColours.size(), StaticScreenMenuColours.begin());
}

void StepPalette() {
    KeepMenuColours();
    // The renderer gets 1 for the same mission again and 0 for another; the static screen passes
    // -1.
    Slot(RendFuncs.BeginLoading, g_same);
}
void StepCoders() {
    if (!g_same) {
        BuildCoders();
    }
}
void StepSkyAndWater() {
    // Sky before water: LoadWater builds the armies' visibility table from both fogs, and the
    // air's fog is computed in LoadSky.
    LoadSky();
    LoadWater();
    ForceReSetPalette();
    SetBackgroundSounds();
}
void StepPhysics() {
    ReadGravity();
    ReadLandAndWater();
}
void StepTile() {
    if (!g_same) {
        LoadTile();
    }
}
void StepHeights() {
    LoadSolidMap();
    LoadHeightMap();
}
void StepFirstPlace2() {
    // This pass sees the land map while heights and colours are still separate planes; the second
    // pass runs after LoadColourMap has interleaved them into cells.
    Place2Objects(0);
}
void StepColours() {
    LoadColourMap();
    // Set once the cells are interleaved, so the ray caster is not pointed at half-built land.
    // GamePlayUnloading resets it to null.
    RayCast_LandMap = LandMap.data();
}
void StepSecondPlace2() {
    Place2Objects(1);
    Place2SoulObjects();
}
void StepLight() {
    Slot(RendFuncs.LandReady);
    // The relief light is computed between two renderer calls: LandReady announces the finished
    // land, StaticLightReady the finished light.
    Light_ComputeReliefLightALL(MisLight.elevation);
    Slot(RendFuncs.StaticLightReady);
    Slot(RendFuncs.EndLoading);
}
void StepClose() {
    ControlDropAllWas();
    CloseMissionFile();
}

// The order carries dependencies: the state data names the mission file, the values need that file
// open, and the coders and tile need the values and palette. The name of a step goes to the trace.
constexpr MissionLoadStep kLoadSteps[] = {
    {.name = "unload", .Run = StepUnload},
    {.name = "state data", .Run = StepStateData},
    {.name = "prepare", .Run = StepPrepare},
    {.name = "mission file", .Run = OpenMissionFile},
    {.name = "mission values", .Run = StepMissionValues},
    {.name = "palette", .Run = StepPalette},
    {.name = "coders", .Run = StepCoders},
    {.name = "sky and water", .Run = StepSkyAndWater},
    {.name = "physics", .Run = StepPhysics},
    {.name = "tile", .Run = StepTile},
    {.name = "objects", .Run = PlaceTheObjects},
    {.name = "end of phase", .Run = EndLoadPhase},
    {.name = "solid and height maps", .Run = StepHeights},
    {.name = "first Place2 pass", .Run = StepFirstPlace2},
    {.name = "colour map", .Run = StepColours},
    {.name = "second Place2 pass", .Run = StepSecondPlace2},
    {.name = "relief light", .Run = StepLight},
    {.name = "close", .Run = StepClose},
};
static_assert(std::size(kLoadSteps) == 18, "eighteen steps");

} // namespace

std::span<const MissionLoadStep> MissionLoadSteps() {
    return kLoadSteps;
}

const char* TitlesMovieName(int state) {
    return state == GS_INTRO ? BuildFileName("INTRO%c", LANGUAGE_LETTER) : "final";
}

void BeforeGameLoading(int restart) {
    switch (GameState) {
    case GS_INTRO:
    case GS_FINAL:
        ShowTitles();
        return;
    case GS_CAMPAIGN:
        if (AfterMissionMovie != nullptr) {
            PlayMovie(AfterMissionMovie, 2);
            // Cleared after playing, so a restart of the next mission does not show the movie
            // again.
            AfterMissionMovie = nullptr;
        }
        // A restart skips the briefing. When the briefing returns false, the state changes to the
        // menus instead of going on to the mission.
        if (!restart && !Brief_Main(MissionFileName())) {
            GameState = GS_MENUS;
            CurMenu = MENU_GAME;
            MenuMode = 1;
            MenuChosenUser = -1;
        }
        return;
    case GS_MENUS:
    case GS_BATTLE:
    case GS_DEMO:
    case GS_NETCONNECT:
        return;
    default:
        ERROR("Unknown game state (before load)");
    }
}

int GamePlayLoading() {
    const uint32_t start = Sys_Milliseconds();
    for (const MissionLoadStep& step : MissionLoadSteps()) {
        Win32_Trace("mission: %s", step.name);
        step.Run();
        MassageNet();
    }
    Win32_Trace("mission: %s loaded in state %d (%u ms)", MissionFileName(), GameState,
                Sys_Milliseconds() - start);
    return 1;
}

int StaticScreenLoading() {
    Slot(RendFuncs.DataUnloading);
    GameLoadingFreeMemory();
    PrepareLoad();
    // This screen overwrites MisPalette and several coders, so the next mission must rebuild its
    // own even if it is the one loaded before.
    StrCopyN(g_lastLoaded, "?", sizeof g_lastLoaded);
    Slot(RendFuncs.BeginLoading, -1);
    ReadDataFromFile("Static.pip", MisPalette.data(), 8 + int32_t(STATIC_PIXELS), sizeof MisPalette);
    std::copy_n(MisPalette.begin() + 32, CamouflageColors.size(), CamouflageColors.begin());
    // the accelerated sprites' and meshes' colour tables keep the menus' colours into the missions
    StaticScreenMenuColours = CamouflageColors;
    BuildUniformCamoufCoder();
    BuildNetPlayColorCoder();
    LoadAFile("StaticBW.tra", TrBWCoder.data(), sizeof TrBWCoder, sizeof TrBWCoder);
    EndLoadPhase();
    ReadDataFromFile("Static.pip", StaticPicture.data(), 8, STATIC_PIXELS);
    ReadDataFromFile("_Static.pip", StaticPictureLarge.data(), 8, STATIC_LARGE_PIXELS);
    Slot(RendFuncs.EndLoading);
    ControlDropAllWas();
    Win32_Trace("mission: static screen loaded");
    return 1;
}

void AfterGameLoading(int restart) {
    if (GameState == GS_CAMPAIGN && restart) {
        FadePalDown(12);
    }
}

void GamePlayUnloading() {
    Finish_StopMagma();
    FreeSound();
    Menu_ResetLoadedWeaponImage();
    // Restores the temporary loads saved by EndLoadPhase before they are freed.
    TempLoadRestore();
    FreeTempLoads();
    Demo_Free();
    CloseMissionFile();
    RayCast_LandMap = nullptr;
    Slot(RendFuncs.DataUnloading);
    EndPaletteEffects();
}

void GameLoadingFreeMemory() {
    FS_NotMuchMemoryAvailable();
    Demo_Free();
}

void MassageNet() {
    if (GameState != GS_NETCONNECT) {
        return;
    }
    // Calls at 1230 and 1239 ms both give 123, so the second returns at once; 1240 gives 124 and
    // runs. Testing for a different step rather than a later one keeps this working when the clock
    // wraps.
    const uint32_t step = Sys_Milliseconds() / 10;
    if (step == g_lastNetStep) {
        return;
    }
    g_lastNetStep = step;
    Net_Exec();
}

const Palette& MissionPalette() {
    return MisPalette;
}

int SameMissionLoading() {
    return g_same;
}

int MissionWaterMoves() {
    return Tide.state != TIDE_STILL ? 1 : 0;
}
