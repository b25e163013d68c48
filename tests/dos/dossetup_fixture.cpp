// The DOS setup tests' machine and fake game, and what a DOS program's own game loop, input and
// renderer give the shared menu routines: the current screen, the layout key, fonts and 2D layer.
#include "tests/dos/dossetup_fixture.h"

#include "render/fonts.h"
#include "render/layer2d.h"
#include "shell/base/timerwin.h"

#include <algorithm>
#include <cstring>

// Stands in for the game around the DOS setup screens, so that a test can drive them and read back
// what they did. Drawing calls and the service table's callbacks write to the one object that Fake
// returns, and take their answers from it. SetUp empties that object, boots a headless machine and
// hands the table to the configuration code; TearDown undoes this. Fatal reports become
// exceptions, which the fixture's Fatal helper turns into text.
int CurMenu = 0;

int GetLastPressedPossiblyNonLatinKey() {
    return Fake().layoutKey;
}

// The program's fonts and 2D layer, recorded: every text with its place and font; characters are
// 6 pixels wide.
namespace {
int g_font = 0;
int g_penX = 0;
} // namespace

void SelectFont(int n) {
    g_font = n;
}
int CurrentFontNumber() {
    return g_font;
}
int WidthS(const char* text, int n) {
    const int len = int(std::strlen(text));
    // A negative n measures the whole string, and a larger n than the length is cut to it: "abc"
    // with n = 5 is 18 pixels wide.
    return 6 * (n < 0 ? len : std::min(n, len));
}
int WidthNSC(int, int n) {
    return 6 * n;
}
int GetPosX() {
    return g_penX;
}
void ShowText(uint8_t*, int x, int y, const char* text, int, int c1, int) {
    // Colour 15 is what marks a text as selected in the record. Only this call moves the pen; the
    // grid and repeated-character calls leave it where it was.
    Fake().texts.push_back(DrawnText{text, x, y, g_font, c1 == 15 ? 1 : 0, 0});
    g_penX = x + WidthS(text);
}
void ShowTextGrid(uint8_t*, int x, int y, const char* text, int, int, int) {
    Fake().texts.push_back(DrawnText{text, x, y, g_font, 0, 1});
}
void ShowNSameChars(uint8_t*, int x, int y, int code, int n, int, int, int) {
    // A negative count is raised to 0 first, as the cast to size_t would turn it into a huge
    // length.
    Fake().texts.push_back(DrawnText{std::string(size_t(std::max(n, 0)), char(code)), x, y, g_font, 0, 0});
}
void DrawTranslBar(uint8_t*, int, int, int, int, int, int, int, int) {}
void DrawTranslBorder(uint8_t*, int, int, int, int, int, int, int) {}
void _2D_GetScrSize(int& w, int& h) {
    w = 320;
    h = 200;
}
int TxtGab_ComputeNRows(const char*, int) {
    return 1;
}
void TxtGab_Put(const char* text, int, TxtWordFn wordFn) {
    // The whole text goes out as a single word at 0, 0, in step with the single row that
    // TxtGab_ComputeNRows reports.
    wordFn(0, 0, text, int(std::strlen(text)), 0);
}

namespace {

void ThrowReport(FatalKind kind, const char* text) {
    // Throwing leaves the reporting code at once, so a test can go on after a fatal report and
    // check its text.
    throw FatalReport(kind, text);
}

const char* kActionNames[] = {"Fire", "Jump"};

const DosCfgServices kFakeGame = {
    .InitControlsAsDefault = [] {},
    .ParseAction =
        [](const char* a, const char* k1, const char* k2, const char* k3, const char* k4) {
            std::string s = a;
            for (const char* k : {k1, k2, k3, k4}) {
                // Missing keys keep their place as a dash: Fire with Ctrl and Space in slots 0 and
                // 2 is recorded as "Fire Ctrl - Space -".
                s += std::string(" ") + (k ? k : "-");
            }
            Fake().actions.push_back(s);
        },
    .NameOfAction = [](int a) -> const char* { return a < 2 ? kActionNames[a] : nullptr; },
    .KeyNameForAction = [](int a, int slot) -> const char* {
        if (a != 0) {
            return nullptr;
        }
        // Slot 1 is empty between two filled ones, so a caller that stops at the first null would
        // lose Space.
        return slot == 0 ? "Ctrl" : (slot == 2 ? "Space" : nullptr);
    },
    .Joystick_Slider_State =
        [](int code) {
            FakeGame& f = Fake();
            if (code >= 0) {
                f.joystickSet.push_back(code);
            }
            // Codes -4 and -3 both flip the state between 0 and 1, whichever way they point; state
            // 2, an absent joystick, stays. The state after the flip is returned.
            if (f.joystick != 2 && (code == -4 || code == -3)) {
                f.joystick = !f.joystick;
            }
            return f.joystick;
        },
    .Graphics_SetDefaultParams = [] {},
    .Graphics_SetParam =
        [](const char* key, const char* value) {
            Fake().graphics.push_back(std::string(key) + "=" + value);
            return 1;
        },
    .Graphics_GetParamStart = [] { Fake().graphicsWritten = 0; },
    .Graphics_GetNextParam =
        [](const char** key, const char** value) {
            // Gives one pair and then 0, until Graphics_GetParamStart sets the counter back for
            // another pass.
            if (Fake().graphicsWritten++ > 0) {
                return 0;
            }
            *key = "ScreenSize";
            *value = "6";
            return 1;
        },
    .SynchronizeCfgWithCurrentState = [] { Fake().syncs++; },
    .ResetSngListPosition = [] {},
    .NoSoundFlag = [] { return 1; },
    .SetVideoMode =
        [](int mode) {
            V_SetVideoMode(mode);
            // Answers with the mode in force after the attempt, not the one asked for, so a
            // refusal shows in the result.
            return V_GetCurrentMode();
        },
    .GameState = [] { return Fake().gameState; },
    .WaterLevelAboveZero = [] { return Fake().water; },
    .RecomputeScalerIfNeed = [] { Fake().scalers++; },
    .ControlClearAllWas = [] { Fake().clears++; },
    .ActivizeControlsMenu = [] { Fake().keyEditor++; },
    .GetMouseXSensitivity = [] { return Fake().mouseX; },
    .GetMouseYSensitivity = [] { return Fake().mouseY; },
    .ChangeMouseXSensitivity = [](int d) { return Fake().mouseX += d; },
    .ChangeMouseYSensitivity = [](int d) { return Fake().mouseY += d; },
    .NetIsServer = [] { return Fake().server; },
    .NetSetHostName = [](const char* name) { Fake().hostNames.push_back(name); },
    .NetCli_SendLocPlayerInfo = [] { Fake().infoSent++; },
};

// Every stereo device, and a 800x600 mode that the BIOS refuses to set.
vdos::VideoConfig Machine() {
    vdos::VideoConfig v;
    v.vbeModes = {vdos::VbeModeInfo{.number = 0x100, .width = 640, .height = 400},
                  vdos::VbeModeInfo{.number = 0x101, .width = 640, .height = 480},
                  vdos::VbeModeInfo{.number = 0x103, .width = 800, .height = 600}};
    // The index follows the order of the list above; a mode inserted before 800x600 would move the
    // refusal to another entry.
    v.vbeModes[2].failsToSet = true;
    v.stereoBios = true;
    v.simulEyes = true;
    v.lineGlasses = true;
    return v;
}

} // namespace

FakeGame& Fake() {
    static FakeGame fake;
    return fake;
}

void DosSetup::SetUp() {
    // Assigns into the existing object, so the reference that the fixture holds stays valid.
    Fake() = FakeGame{};
    // Comes before the first assertion: TearDown runs even when SetUp fails, and it needs the
    // saved handler.
    previous_ = Error_SetHandler(ThrowReport);
    ASSERT_EQ(SFS_Begin(), 0);
    dir.Write("Video_R.txt", Mk_VideoText());
    vdos::Config c;
    c.manualClock = true;
    c.headless = true;
    c.video = Machine();
    vdos::Boot(c);
    Snd_TestReset();
    DosVideo_SetServices(nullptr);
    DosTrack_SetServices(nullptr);
    DosCfg_SetServices(&kFakeGame);
    V_Done();
    V_Init();
    ASSERT_EQ(V_SetVideoMode(1), 1);
    LoadDefaultGlobalConfig();
    ActionsAfterLoadingGlobalConfig();
    LoadDefaultConfig();
    LoadUsersList();
    Users_SetCurrent(-1);
    // These globals lie outside the fake game and outlast a test, so they are put back by hand.
    VmScreen =
        VideoModeScreen{.testing = 0, .tested = -1, .previous = -1, .start = 0, .end = 0, .helpShown = 1};
    SoundScreenState = 0;
    NetSetupChanged = 0;
    CurMenu = 0;
    MenuSounds = {101, 102, 103, 104};
    // The DOS program points the tick pointer at its own counter; the screens' pulse reads it.
    TickCounter.store(0);
    pTicks = &TickCounter;
}

void DosSetup::TearDown() {
    // Video and sound are closed while the machine is still up.
    V_Done();
    Snd_TestReset();
    DosCfg_SetServices(nullptr);
    vdos::Shutdown();
    SFS_End();
    // Restored last, so that a fatal report from the calls above still reaches ThrowReport.
    Error_SetHandler(previous_);
}
