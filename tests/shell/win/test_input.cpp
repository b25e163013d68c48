// Keyboard marks, the Pause sequence, Shift folding, the text keys, the mouse formula,
// the joystick controller, key bindings and the controller list.
#include "shell/shared/controllers.h"
#include "shell/shared/inputdev.h"
#include "shell/win/winmain.h"

#include "common/cp866.h"
#include "shell/core/config.h"
#include "tests/support/kuvtest.h"

#include "platform/win32/mmjoy.h"
#include "platform/win32/winuser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
LPARAM Scan(int byte, bool extended = false) {
    return LPARAM((byte << 16) | (extended ? 1 << 24 : 0) | 1);
}

struct InputFixture : ::testing::Test {
    void SetUp() override {
        SetKeyboardHandler();
        Controllers_Reset();
        Joystick_Reset();
        Win32_SimulateJoystick(nullptr);
    }
    void TearDown() override {
        Controllers_Reset();
        Win32_SimulateJoystick(nullptr);
    }
    static uint8_t State(int key) { return LiveControls().keyState[size_t(key)]; }
};
} // namespace

TEST_F(InputFixture, KeyMarksRepeatReleaseAndActionSlots) {
    ControlStructure& c = LiveControls();
    c.keyAction.fill(NO_BINDING);
    c.keySlot.fill(NO_BINDING);
    c.keyAction[17] = 0; // W drives MoveForward in slot 2
    c.keySlot[17] = 2;
    KeybWin_Msg(Scan(0x11), true);
    EXPECT_EQ(State(17), 3);
    EXPECT_EQ(c.actionState[0], 0x30) << "held and pressed bits of slot 2";
    KeyClearWas(17);
    c.actionState[0] &= 0x55;
    KeybWin_Msg(Scan(0x11), true); // auto-repeat
    EXPECT_EQ(State(17), 3) << "every repeat sets the was-pressed bit again";
    KeybWin_Msg(Scan(0x11 | 0x80), false);
    EXPECT_EQ(State(17), 2) << "release keeps the was-pressed bit";
    EXPECT_EQ(c.actionState[0], 0x20) << "release clears only the held bit";
    KeybWin_Msg(Scan(0x10), true); // Q, unbound
    EXPECT_EQ(State(16), 3);
    EXPECT_EQ(c.actionState[0], 0x20) << "an unbound key changes only its own state";
}

// The window thread releases a key while the game thread keeps clearing its was-pressed mark
// (as the hot keys and menus do every frame): the release is never lost, the key never stays
// held. Each round the clearing loop runs across the release, so a clear that read the mark
// before the release and wrote it back after would leave the held bit set for good.
TEST_F(InputFixture, AReleaseDuringAClearIsNeverLost) {
    ControlStructure& c = LiveControls();
    c.keyAction.fill(NO_BINDING);
    c.keySlot.fill(NO_BINDING);
    c.keyAction[30] = 5;
    c.keySlot[30] = 1;
    constexpr int kRounds = 300;
    int stuckKeys = 0, stuckActions = 0;
    for (int round = 0; round < kRounds; round++) {
        KeybWin_Msg(Scan(30), true);
        std::atomic<int> phase{0}; // 1: the game thread clears; 2: the release was sent
        std::thread window([&] {
            while (phase.load() == 0) {
            }
            KeybWin_Msg(Scan(30 | 0x80), false);
            phase = 2;
        });
        phase = 1;
        for (int spins = 0; phase.load() != 2 || spins < 2000; spins++) {
            KeyClearWas(30);
            ActionClearWas(5);
        }
        window.join();
        stuckKeys += KeyHeld(30) ? 1 : 0;
        stuckActions += ActionHeld(5) ? 1 : 0;
    }
    EXPECT_EQ(stuckKeys, 0) << "rounds whose release was lost, of " << kRounds;
    EXPECT_EQ(stuckActions, 0) << "rounds whose action stayed held, of " << kRounds;
}

// The game thread reads the marks and clears them a moment later; the window thread may press a
// key in between. A clear takes only what was read: the marks present at the frame's read and those
// a was-pressed test found since. A press nothing read waits for the next frame.
TEST_F(InputFixture, AClearTakesOnlyTheMarksThatWereRead) {
    ControlStructure& c = LiveControls();
    c.keyAction.fill(NO_BINDING);
    c.keySlot.fill(NO_BINDING);
    c.keyAction[17] = 0; // W: action 0, slot 2
    c.keySlot[17] = 2;
    auto press = [](int scan) {
        KeybWin_Msg(Scan(scan), true);
        KeybWin_Msg(Scan(scan | 0x80), false);
    };
    press(0x10); // Q before the read
    ControlReadMarks();
    press(0x11); // W after it
    ControlClearAllWas();
    EXPECT_EQ(State(16), 0) << "read, so cleared";
    EXPECT_EQ(State(17), 2) << "pressed after the read: kept";
    EXPECT_EQ(c.actionState[0], 0x20) << "its action's press kept too";
    ControlReadMarks();
    ControlClearAllWas();
    EXPECT_EQ(State(17), 0) << "the next frame's read takes it";
    EXPECT_EQ(c.actionState[0], 0);

    // what a test found after the read counts as read: a key acted on is not acted on again
    ControlReadMarks();
    press(0x12); // E
    press(0x13); // R
    EXPECT_EQ(KeySomethingWasPressed(), 1);
    press(0x14); // T, after the question
    KeyClearAllWas();
    EXPECT_EQ(State(18), 0) << "found by the question";
    EXPECT_EQ(State(19), 0) << "found by the question as well";
    EXPECT_EQ(State(20), 2) << "pressed after the question";

    // a mark taken by its consumer and pressed again before the clear is a new press
    ControlReadMarks();
    ASSERT_TRUE(KeyWasPressed(20));
    KeyClearWas(20);
    press(0x14);
    ControlClearAllWas();
    EXPECT_EQ(State(20), 2) << "the second press of T survives the clear";
    press(0x11);
    ControlReadMarks();
    ASSERT_TRUE(ActionWasPressed(0));
    ActionClearWas(0);
    press(0x11);
    ControlClearAllWas();
    EXPECT_EQ(c.actionState[0], 0x20) << "the second press of W's action survives the clear";
}

// Print Screen and the keypad's * send the same scan byte; only Print Screen's message has the
// extended-key bit. Print Screen is key 125 (a screenshot key), the keypad's * stays key 55.
TEST_F(InputFixture, PrintScreenIsKey125AndTheKeypadStarKey55) {
    constexpr int kPrintScreen = 125, kPadStar = 55;
    struct Step {
        int byte;
        bool extended, down;
        uint8_t printScreen, padStar; // the two keys' states after the message
    };
    const Step steps[] = {
        {0x37, true, true, 3, 0},   // Print Screen pressed
        {0xB7, true, false, 2, 0},  // and released: its press stays marked
        {0x37, false, true, 2, 3},  // the keypad's * pressed
        {0xB7, false, false, 2, 2}, // and released
        {0x37, true, true, 3, 2},   // Print Screen with the * marked: still its own key
    };
    ControlStructure& c = LiveControls();
    c.keyAction.fill(NO_BINDING);
    c.keySlot.fill(NO_BINDING);
    int i = 0;
    for (const Step& s : steps) {
        KeybWin_Msg(Scan(s.byte, s.extended), s.down);
        EXPECT_EQ(State(kPrintScreen), s.printScreen) << "step " << i;
        EXPECT_EQ(State(kPadStar), s.padStar) << "step " << i;
        i++;
    }
}

TEST_F(InputFixture, ShiftFoldingExtendedKeysAndThePauseSequence) {
    struct Step {
        int byte;
        bool extended, down;
        int key;       // key whose state is then checked
        uint8_t state; // expected state of that key
        uint8_t pause; // expected pause-sequence flag
    };
    const Step steps[] = {
        {0x2A, false, true, 54, 3, 0},   // left Shift is key 54
        {0x36, false, false, 54, 2, 0},  // releasing the right one clears 54's held bit
        {0xAA, false, false, 42, 0, 0},  // left Shift's break code never touches 42
        {0x48, true, true, 72, 3, 0},    // Up arrow: the extended bit is not part of the code
        {0x1D, true, true, 29, 3, 0},    // right Ctrl is Ctrl
        {0xE1, false, true, 97, 3, 1},   // Pause begins
        {0xC5, false, true, 0x45, 0, 1}, // inside the sequence 0xC5 does nothing
        {0x1D, false, false, 97, 2, 0},  // the next byte ends it and counts as 97
        {0x1D, false, true, 29, 3, 0},   // then codes are keys again
    };
    int i = 0;
    for (const Step& s : steps) {
        KeybWin_Msg(Scan(s.byte, s.extended), s.down);
        EXPECT_EQ(State(s.key), s.state) << "step " << i << " key " << s.key;
        EXPECT_EQ(LiveControls().pauseSequence, s.pause) << "step " << i;
        i++;
    }
}

TEST_F(InputFixture, TextKeysLayoutsAndConsumption) {
    KeybWin_Msg(Scan(0x10), true); // Q
    KeybWin_Msg(Scan(0x11), true); // W in the same call gives nothing more
    EXPECT_EQ(GetAPressedASCIIKey(), 'q');
    EXPECT_EQ(KeySomethingWasPressed(), 0) << "all pressed keys are consumed in one call";
    KeybWin_Msg(Scan(0x1D), true); // Ctrl twice between two calls: toggled twice
    KeybWin_Msg(Scan(0x1D), true);
    EXPECT_EQ(GetAPressedASCIIKey(), 0);
    EXPECT_EQ(KeyboardLayoutIsLatin(), 0) << "one toggle per call, whatever the repeats";
    KeybWin_Msg(Scan(0x10), true);
    EXPECT_EQ(GetAPressedASCIIKey(), 'q') << "the result is Latin in either layout";
    EXPECT_EQ(GetLastPressedPossiblyNonLatinKey(), uint8_t(CP866("й")[0]));
    KeybWin_Msg(Scan(0x2A), true); // Shift held
    KeybWin_Msg(Scan(0x28), true); // the apostrophe key
    EXPECT_EQ(GetAPressedASCIIKey(), '"');
    EXPECT_EQ(GetLastPressedPossiblyNonLatinKey(), uint8_t(CP866("Э")[0]));
    KeybWin_Msg(Scan(0x1D), true);
    GetAPressedASCIIKey(); // back to Latin
    KeybWin_Msg(Scan(0x0E), true);
    EXPECT_EQ(GetAPressedASCIIKey(), 1) << "Backspace";
    KeybWin_Msg(Scan(0x01), true);
    KeybWin_Msg(Scan(0x02), true);
    EXPECT_EQ(KeySomethingWasPressed(), 2) << "Escape first";
}

TEST_F(InputFixture, MouseFormulaAndWindowMotion) {
    struct Case {
        int total, sensitivity;
        bool device;
        int x, y;
    };
    const Case cases[] = {
        {3, 4, false, 6, 2}, {3, 0, false, 0, 0}, {-3, 1, false, -3, -1},     {10, 1, false, 10, 2},
        {3, 1, true, 6, 3},  {1, 11, true, 9, 7}, {100, 11, false, 433, 173}, {0, 5, true, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mouse_ScaleX(c.total, c.sensitivity, c.device), c.x)
            << "x of " << c.total << " at " << c.sensitivity << (c.device ? " by device" : "");
        EXPECT_EQ(Mouse_ScaleY(c.total, c.sensitivity, c.device), c.y)
            << "y of " << c.total << " at " << c.sensitivity << (c.device ? " by device" : "");
    }
    UserCfg.MouseSensitivityX = 4;
    UserCfg.MouseSensitivityY = 0;
    ForceSetMouseSensitivity();
    WindowWidth = 640;
    WindowHeight = 480;
    SetCursorPos(323, 250);
    MouseWin_Msg(WM_MOUSEMOVE);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 320) << "the cursor goes back to the centre";
    EXPECT_EQ(p.y, 240);
    int x = -1, y = -1;
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 0) << "sensitivity 0 switches the axis off";
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, 0) << "the motion is read once";
    MouseWin_Msg(WM_RBUTTONDOWN);
    EXPECT_EQ(State(KEY_MOUSE1 + 1), 3);
    MouseWin_Msg(WM_RBUTTONUP);
    EXPECT_EQ(State(KEY_MOUSE1 + 1), 2);
    for (int i = 0; i < 3; i++) {
        ChangeMouseXSensitivity(+4);
    }
    EXPECT_EQ(GetMouseXSensitivity(), 8) << "a step past 11 leaves the value";
    EXPECT_EQ(UserCfg.MouseSensitivityX, 8);
}

TEST_F(InputFixture, JoystickControllerAndAbsentDevice) {
    EXPECT_EQ(Joystick_Slider_State(-2), 2) << "no joystick: absent";
    EXPECT_EQ(Joystick_Slider_State(1), 2);
    EXPECT_EQ(Controllers_Count(), 0);

    Joystick_Reset();
    JOYINFO centre{32000, 32000, 0, 0};
    Win32_SimulateJoystick(&centre);
    ControlStructure& c = LiveControls();
    c.keyAction.fill(NO_BINDING);
    c.keySlot.fill(NO_BINDING);
    EXPECT_EQ(Joystick_Slider_State(-3), 1) << "toggled on and calibrated";
    EXPECT_EQ(Controllers_Count(), 1);
    struct Case {
        UINT x, y, buttons;
        std::vector<int> held; // keys 104..111 held afterwards
    };
    const std::vector<Case> cases = {
        {32000, 32000, 0, {}},
        {23999, 32000, 0, {108}},           // below centre - centre/4
        {24000, 42666, 0, {}},              // on the thresholds: inside the dead zone
        {32000, 42668, 5, {104, 106, 111}}, // back and buttons 1 and 3
        {50000, 1000, 8, {107, 109, 110}},
    };
    for (const Case& k : cases) {
        JOYINFO j{k.x, k.y, 0, k.buttons};
        Win32_SimulateJoystick(&j);
        Controllers_Do();
        for (int key = 104; key <= 111; key++) {
            bool want = std::find(k.held.begin(), k.held.end(), key) != k.held.end();
            EXPECT_EQ(KeyHeld(key), want)
                << "key " << key << " at " << k.x << "," << k.y << " buttons " << k.buttons;
        }
    }
    EXPECT_EQ(Joystick_Slider_State(-1), 0);
    EXPECT_EQ(Controllers_Count(), 0);
    EXPECT_EQ(State(107), 0) << "switching off clears the joystick keys";
}

namespace {
int BoundKeys(int action) {
    int n = 0;
    for (int slot = 0; slot < 4; slot++) {
        n += GetKeyForAction(Controls_BindingCopy(), action, slot) >= 0;
    }
    return n;
}
} // namespace

TEST_F(InputFixture, BindingsFromConfigurationAndDefaults) {
    ControlStructure* b = Controls_BindingCopy();
    InitControlsAsDefault();
    EXPECT_EQ(GetKeyForAction(b, 27, 0), 18) << "set 1 at start: WeaponNext is E";
    EXPECT_EQ(GetKeyForAction(b, 0, 0), 17) << "and MoveForward W";
    CfgParseAction("jump", "space", "mouse2", nullptr, "nonsense");
    ActivizeControlsAfterReadCfg();
    EXPECT_EQ(GetKeyForAction(b, 7, 0), 57);
    EXPECT_EQ(GetKeyForAction(b, 7, 1), 113);
    EXPECT_EQ(GetKeyForAction(b, 8, 0), -1) << "SPACE left SuperJump";
    CfgParseAction("Fire", "CTRL", "A", "B", "C");
    CfgParseAction("MoveForward", "UP", nullptr, nullptr, nullptr);
    b->keyAction[size_t(GetKeyCodeForKeyName("Z"))] = 14; // a fifth key
    ActivizeControlsAfterReadCfg();
    EXPECT_EQ(BoundKeys(14), 4);
    EXPECT_EQ(b->keyAction[30], 14) << "A (30) is among the four lowest";
    EXPECT_EQ(b->keyAction[46], 14) << "C (46) too";
    EXPECT_EQ(b->keyAction[48], NO_BINDING) << "B (48), the highest, lost its binding";
    EXPECT_EQ(std::string(CfgGetKeyNameForAction(b, 14, 0)), "CTRL");
    EXPECT_EQ(std::string(CfgGetKeyNameForAction(b, 14, 3)), "C");
    CfgParseAction("NoSuchAction", "Q", nullptr, nullptr, nullptr);
    EXPECT_EQ(b->keyAction[16], 26) << "an unknown action changes nothing";
    EXPECT_EQ(GetKeyCodeForKeyName("escape"), -1);
    EXPECT_EQ(GetKeyCodeForKeyName(nullptr), -1);

    // D on the binding screen takes the two default sets in turn; where the turn stands is
    // the process's (an earlier test may have pressed D), so only the alternation is checked
    SetDefaultControls(b, -1);
    const bool firstIsSet1 = GetKeyForAction(b, 27, 0) == 18;
    EXPECT_EQ(GetKeyForAction(b, 27, 0), firstIsSet1 ? 18 : 17) << "one of the two sets";
    for (bool set1 : {!firstIsSet1, firstIsSet1}) {
        SetDefaultControls(b, -1);
        EXPECT_EQ(GetKeyForAction(b, 27, 0), set1 ? 18 : 17) << "default set " << set1;
        EXPECT_EQ(GetKeyForAction(b, 0, 0), set1 ? 17 : GetKeyCodeForKeyName("UP")) << "MoveForward too";
    }

    // keys held across a change of bindings keep acting
    SetKeyboardHandler();
    SetDefaultControls(b, 1);
    SynchronizeKeysAndActions(b);
    KeybWin_Msg(Scan(0x11), true); // W held: MoveForward
    SetDefaultControls(b, 0);      // W becomes WeaponNext
    SynchronizeKeysAndActions(b);
    EXPECT_EQ(LiveControls().actionState[27], 0x01) << "held, not pressed, under the new binding";
    EXPECT_EQ(LiveControls().actionState[0], 0);
    EXPECT_EQ(State(17), 1) << "the was-pressed marks are cleared";
}

namespace {
std::vector<std::string> g_calls;
int Keep(int mode) {
    g_calls.push_back("keep " + std::to_string(mode));
    return 1;
}
int Drop(int mode) {
    g_calls.push_back("drop " + std::to_string(mode));
    return mode != 0;
}
int Refuse(int mode) {
    g_calls.push_back("refuse " + std::to_string(mode));
    return 0;
}
} // namespace

TEST_F(InputFixture, ControllerList) {
    g_calls.clear();
    EXPECT_EQ(Controllers_Add("Drop", Drop), 1);
    EXPECT_EQ(Controllers_Add("Keep", Keep), 1);
    EXPECT_EQ(Controllers_Add("KEEP", Refuse), 1) << "a registered name, any case";
    EXPECT_EQ(Controllers_Add("Ref", Refuse), 0);
    Controllers_Do();
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"drop 1", "keep 1", "refuse 1", "drop 0", "drop -1", "keep 0"}))
        << "the dropped controller's place is polled again in the same pass";
    EXPECT_EQ(Controllers_Count(), 1);
    Controllers_Del("nothere");
    try {
        Controllers_Add("TooLongX", Keep);
        ADD_FAILURE() << "no report";
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.text, "a: bad controller name");
    }
    for (int i = 0; i < 7; i++) {
        Controllers_Add(("c" + std::to_string(i)).c_str(), Keep);
    }
    try {
        Controllers_Add("ninth", Keep);
        ADD_FAILURE() << "no report";
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.text, "too many controllers");
    }
}
