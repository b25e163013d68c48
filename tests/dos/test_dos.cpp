// The DOS builds' drivers on the virtual DOS machine: the keyboard handler's key block, the
// mouse's buttons and scaled motion, the joystick's timing and calibration, the own timer and
// conventional memory.
#include "dos/dosservices.h"
#include "dos/joystick.h"
#include "dos/keyblock.h"
#include "dos/keyboard.h"
#include "dos/lowmem.h"
#include "dos/mouse.h"
#include "dos/timerdos.h"
#include "platform/vdos/device.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/hostinput.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void ThrowFault(const char* text) {
    throw std::runtime_error(text);
}

// The game's internal-error report, as the tests see it.
struct InternalReport : std::runtime_error {
    using std::runtime_error::runtime_error;
};
int g_sensX = 5, g_sensY = 5;
const DosServices kServices = {.MouseSensitivityX = [] { return g_sensX; },
                               .MouseSensitivityY = [] { return g_sensY; },
                               .InternalError = [](const char* text) { throw InternalReport(text); },
                               .SetVideoMode = nullptr,
                               .StopRequested = nullptr};

class Dos : public ::testing::Test {
  protected:
    void SetUp() override {
        g_sensX = g_sensY = 5;
        Dos_SetServices(&kServices);
        BootWith(vdos::Config{});
    }
    void TearDown() override {
        Joystick_Controller(-1);
        TimerDos_End();
        RestoreMouseHandler();
        RestoreKeyboardHandler();
        KeyBlock_SetAddress(0);
        Dos_SetServices(nullptr);
        vdos::SetFaultHandler(nullptr);
        vdos::Shutdown();
    }
    void BootWith(vdos::Config c) {
        c.manualClock = true;
        c.headless = true;
        vdos::Boot(c);
        vdos::SetFaultHandler(ThrowFault);
    }
    // Takes every paragraph of conventional memory.
    void ExhaustConventionalMemory() {
        uint16_t seg = 0, sel = 0, largest = 0;
        vdos::AllocDosMemory(0xFFFF, &seg, &sel, &largest);
        ASSERT_EQ(vdos::AllocDosMemory(largest, &seg, &sel, nullptr), vdos::DPMI_OK);
    }
    // Installs the keyboard handler with no key bound (the key bindings' work in the game).
    static void InstallKeyboard() {
        ASSERT_EQ(SetKeyboardHandler(), 1);
        for (int k = 0; k < KEYBLOCK_KEYS; k++) {
            KeyBlock_Bind(k, KEYBLOCK_NO_ACTION, 0);
        }
    }
    static void Feed(std::vector<uint8_t> bytes) {
        vdos::HostScanBytes(bytes);
        vdos::Idle();
    }
    static std::array<uint8_t, KEYBLOCK_SIZE> Block() {
        std::array<uint8_t, KEYBLOCK_SIZE> b{};
        EXPECT_TRUE(vdos::MemRead(KeyBlock_Address(), b.data(), KEYBLOCK_SIZE));
        return b;
    }
};

// --- keyboard -------------------------------------------------------------------------------

TEST_F(Dos, KeyboardHandlerMakesAClearedBlockInConventionalMemory) {
    vdos::PmHandler bios = vdos::GetPmVector(9);
    ASSERT_EQ(SetKeyboardHandler(), 1);
    uint32_t block = KeyBlock_Address();
    ASSERT_NE(block, 0u);
    EXPECT_LT(block + KEYBLOCK_SIZE, vdos::VIDEO_WINDOW);
    std::array<uint8_t, KEYBLOCK_SIZE> zero{};
    EXPECT_EQ(Block(), zero) << "fresh conventional memory is not zero; the handler clears it";
    vdos::RealVector rv = vdos::GetRealVector(9);
    EXPECT_EQ(uint32_t(rv.segment) * 16 + rv.offset, block - 512)
        << "the real-mode half lies before the block";
    EXPECT_NE(vdos::GetPmVector(9), bios);

    RestoreKeyboardHandler();
    EXPECT_EQ(vdos::GetPmVector(9), bios);
    EXPECT_NE(vdos::GetRealVector(9).segment, rv.segment);
    Feed({0x1E});
    EXPECT_EQ(Block()[KB_KeyState + 0x1E], 0) << "the BIOS has the keys again";
    vdos::Regs r;
    r.eax = 0x0B00;
    vdos::SoftInt(0x21, r);
    EXPECT_EQ(vdos::Lo8(r.eax), 0xFF);
}

TEST_F(Dos, KeyboardHandlerFailsWithoutConventionalMemory) {
    vdos::PmHandler bios = vdos::GetPmVector(9);
    ExhaustConventionalMemory();
    EXPECT_EQ(SetKeyboardHandler(), 0);
    EXPECT_EQ(vdos::GetPmVector(9), bios) << "nothing installed";
}

// Scan-code sequences and the whole key block they leave, built here from the rules.
TEST_F(Dos, ScanCodeSequencesGiveTheExactKeyBlock) {
    InstallKeyboard();
    // Bindings: A (1Eh) in action 5 bit pair 2; Up (48h) in action 0 pair 0; right Shift (36h)
    // in action 7 pair 1; Pause (97) in action 9 pair 3; Print Screen (125) unbound.
    KeyBlock_Bind(0x1E, 5, 2);
    KeyBlock_Bind(0x48, 0, 0);
    KeyBlock_Bind(0x36, 7, 1);
    KeyBlock_Bind(DOSKEY_PAUSE, 9, 3);
    std::array<uint8_t, KEYBLOCK_SIZE> want = Block();
    auto key = [&](int k) -> uint8_t& { return want[size_t(KB_KeyState + k)]; };
    auto action = [&](int a) -> uint8_t& { return want[size_t(KB_ActionState + a)]; };

    // Pause: one press of 97 at E1, the release at the final C5, the bytes between ignored.
    Feed({0xE1});
    key(DOSKEY_PAUSE) = 3;
    action(9) = 0xC0;
    want[KB_PauseFlag] = 1;
    EXPECT_EQ(Block(), want) << "after E1";
    Feed({0x1D, 0x45, 0xE1, 0x9D});
    EXPECT_EQ(Block(), want) << "inside the Pause sequence";
    Feed({0xC5});
    key(DOSKEY_PAUSE) = 2;
    action(9) = 0x80;
    want[KB_PauseFlag] = 0;
    EXPECT_EQ(Block(), want) << "after C5";

    // The E0 cursor key, with the keyboard's fake shifts around it.
    Feed({0xE0, 0x2A, 0xE0, 0x48});
    key(0x48) = 3;
    action(0) = 0x03;
    EXPECT_EQ(Block(), want) << "E0 2A E0 48";
    Feed({0xE0, 0xC8, 0xE0, 0xAA});
    key(0x48) = 2;
    action(0) = 0x02;
    EXPECT_EQ(Block(), want) << "E0 C8 E0 AA: Shift untouched";

    // Left Shift reads as right Shift.
    Feed({0x2A});
    key(0x36) = 3;
    action(7) = 0x0C;
    EXPECT_EQ(Block(), want) << "2A";
    Feed({0xAA});
    key(0x36) = 2;
    action(7) = 0x08;
    EXPECT_EQ(Block(), want) << "AA";

    // With Shift held, the keyboard's fake release and press of the right Shift around a grey
    // key leave it held.
    Feed({0x36, 0xE0, 0xB6, 0xE0, 0x47});
    key(0x36) = 3;
    action(7) = 0x0C;
    key(0x47) = 3;
    EXPECT_EQ(Block(), want) << "36 E0 B6 E0 47";
    Feed({0xE0, 0xC7, 0xE0, 0x36});
    key(0x47) = 2;
    EXPECT_EQ(Block(), want) << "E0 C7 E0 36";
    Feed({0xB6});
    key(0x36) = 2;
    action(7) = 0x08;

    // Print Screen is index 125; the keypad * (37h) stays untouched.
    Feed({0xE0, 0x2A, 0xE0, 0x37});
    key(DOSKEY_PRINT_SCREEN) = 3;
    EXPECT_EQ(Block(), want) << "E0 2A E0 37";
    Feed({0xE0, 0xB7, 0xE0, 0xAA, 0x37});
    key(DOSKEY_PRINT_SCREEN) = 2;
    key(0x37) = 3;
    EXPECT_EQ(Block(), want) << "E0 B7 E0 AA, then a plain 37h";

    // A press sets the whole key byte to 3 even over the latch; a release keeps the latch.
    Feed({0x1E});
    key(0x1E) = 3;
    action(5) = 0x30;
    Feed({0x9E, 0x9E});
    key(0x1E) = 2;
    action(5) = 0x20;
    EXPECT_EQ(Block(), want) << "A pressed and released";

    EXPECT_EQ(vdos::Diag().missedEoi, 0u) << "every byte ended its interrupt";
}

TEST_F(Dos, HostKeysReachTheBlockThroughTheController) {
    InstallKeyboard();
    vdos::HostKeyEvent(72, true, false);  // Pause
    vdos::HostKeyEvent(82, true, false);  // Up
    vdos::HostKeyEvent(225, true, false); // left Shift
    vdos::HostKeyEvent(70, true, false);  // Print Screen
    vdos::Idle();
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_PAUSE), 2);
    EXPECT_EQ(KeyBlock_KeyState(0x48), 3);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_RIGHT_SHIFT), 3);
    EXPECT_EQ(KeyBlock_KeyState(0x2A), 0);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_PRINT_SCREEN), 3);
    vdos::HostKeyEvent(82, false, false);
    vdos::HostKeyEvent(70, false, false);
    vdos::Idle();
    EXPECT_EQ(KeyBlock_KeyState(0x48), 2);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_PRINT_SCREEN), 2);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_RIGHT_SHIFT), 3) << "Shift still held";
}

TEST_F(Dos, ActionsBeyondTheBlockAreNotWritten) {
    InstallKeyboard();
    // A scrambled binding table: action 118 would be the byte right after the block.
    uint32_t after = KeyBlock_Address() + KEYBLOCK_SIZE;
    ASSERT_TRUE(vdos::MemWrite8(after, 0x5A));
    ASSERT_TRUE(vdos::MemWrite8(after + 100, 0x5A));
    KeyBlock_Bind(0x10, KEYBLOCK_ACTIONS, 7);
    KeyBlock_Bind(0x11, KEYBLOCK_ACTIONS + 100, 0);
    Feed({0x10, 0x11});
    EXPECT_EQ(KeyBlock_KeyState(0x10), 3);
    EXPECT_EQ(KeyBlock_KeyState(0x11), 3);
    EXPECT_EQ(vdos::MemRead8(after), 0x5A);
    EXPECT_EQ(vdos::MemRead8(after + 100), 0x5A);
}

// --- mouse ----------------------------------------------------------------------------------

// The scaling rule, computed another way: floor((count x factor + 7FFFh) / 65536).
int Rule(int count, int sensitivity, double perStep, double offset) {
    if (sensitivity == 0) {
        return 0;
    }
    double factor = sensitivity * perStep + offset;
    return int(std::floor((count * factor + 32767.0) / 65536.0));
}

TEST(DosMouse, MotionScalingTable) {
    const int counts[] = {0, 1, -1, 2, -2, 3, 100, -100, 1000, -1000, 32767, -32768};
    for (int s = 0; s <= 11; s++) {
        for (int c : counts) {
            EXPECT_EQ(MouseDos_ScaleX(c, s), Rule(c, s, 21845, 43691))
                << "x count " << c << " sensitivity " << s;
            EXPECT_EQ(MouseDos_ScaleY(c, s), Rule(c, s, 9753, 6247))
                << "y count " << c << " sensitivity " << s;
        }
    }
    // Fixed points of the rule: x factor 1 at 1 and 13/3 at 11; y about 0.24 at 1 and 1.73 at 11.
    EXPECT_EQ(MouseDos_ScaleX(100, 1), 100);
    EXPECT_EQ(MouseDos_ScaleX(300, 11), 1300);
    EXPECT_EQ(MouseDos_ScaleY(1000, 1), 244);
    EXPECT_EQ(MouseDos_ScaleY(1000, 11), 1732);
    EXPECT_EQ(MouseDos_ScaleX(-3, 1), -3) << "the shift is arithmetic";
    EXPECT_EQ(MouseDos_ScaleX(32767, 11), 141989) << "no 32-bit overflow";
    EXPECT_EQ(MouseDos_ScaleX(500, 0), 0);
}

TEST_F(Dos, MouseMotionIsScaledByTheConfiguredSensitivities) {
    g_sensX = 3;
    g_sensY = 14; // out of range in the configuration: held to 11
    InstallKeyboard();
    vdos::HostMouseMotion(50, 50); // before the handler: dropped at installation
    ASSERT_EQ(SetMouseHandler(), 1);
    EXPECT_EQ(GetMouseXSensitivity(), 3);
    EXPECT_EQ(GetMouseYSensitivity(), 11);
    int x = 9, y = 9;
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    vdos::HostMouseMotion(100, -40);
    vdos::HostMouseMotion(20, 0);
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, MouseDos_ScaleX(120, 3));
    EXPECT_EQ(y, MouseDos_ScaleY(-40, 11));
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, 0) << "motion is taken once";

    vdos::HostMouseMotion(7, 7);
    MouseResetMotionDistance();
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, 0);

    g_sensX = 0;
    vdos::HostMouseMotion(30, 30);
    ForceSetMouseSensitivity();
    EXPECT_EQ(GetMouseXSensitivity(), 0);
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(y, 0) << "pending motion dropped";
    vdos::HostMouseMotion(30, 30);
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, 0) << "sensitivity 0: no motion on that axis";
    EXPECT_EQ(y, MouseDos_ScaleY(30, 11));
}

// The buttons are the keys the bindings and the configuration files name "MOUSE1" (left), "MOUSE2"
// (right) and "MOUSE3" (middle): 112..114, below the CyberPuck's 115..122.
TEST_F(Dos, MouseButtonsMarkTheKeyBlock) {
    constexpr int kLeft = 112, kRight = 113, kMiddle = 114;
    InstallKeyboard();
    KeyBlock_Bind(kLeft, 3, 1);
    KeyBlock_Bind(kMiddle, 3, 2);
    ASSERT_EQ(SetMouseHandler(), 1);
    vdos::HostMouseButton(0, true);
    vdos::HostMouseButton(1, true);
    EXPECT_EQ(KeyBlock_KeyState(kLeft), 0) << "events come at poll points";
    vdos::Idle();
    // the two pressed buttons' keys and no other
    for (int key = 0; key < KEYBLOCK_KEYS; key++) {
        const bool pressed = key == kLeft || key == kRight;
        EXPECT_EQ(KeyBlock_KeyState(key), pressed ? 3 : 0) << "key " << key;
    }
    EXPECT_EQ(KeyBlock_ActionState(3), 0x0C);
    vdos::HostMouseButton(0, false);
    vdos::HostMouseButton(2, true);
    vdos::HostMouseMotion(5, 5);
    vdos::Idle();
    EXPECT_EQ(KeyBlock_KeyState(kLeft), 2);
    EXPECT_EQ(KeyBlock_KeyState(kMiddle), 3);
    EXPECT_EQ(KeyBlock_ActionState(3), 0x38) << "left's latch kept, middle's pair set";

    RestoreMouseHandler();
    vdos::HostMouseButton(1, false);
    vdos::Idle();
    EXPECT_EQ(KeyBlock_KeyState(kRight), 3) << "the reset removed the handler";
    int x = 1, y = 1;
    vdos::HostMouseMotion(5, 5);
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, 0);
}

TEST_F(Dos, NoMouseDriverLeavesMouseInputAtZero) {
    vdos::Config c;
    c.mousePresent = false;
    BootWith(c);
    EXPECT_EQ(SetMouseHandler(), 0);
    vdos::HostMouseMotion(40, 40);
    int x = 1, y = 1;
    MouseGetMotionDistance(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// --- joystick -------------------------------------------------------------------------------

TEST_F(Dos, JoystickThatNeverAnswersBecomesAbsentAtThePollLimit) {
    InstallKeyboard();
    // The last one-shot that ends within 140000 polls, and the first that does not.
    vdos::HostJoystickReads(true, 139999, 10, 0);
    EXPECT_EQ(Joystick_Controller(1), 1);
    EXPECT_EQ(JoystickDos_Info().state, 1);
    EXPECT_EQ(JoystickDos_Info().centreX, 139999);
    vdos::HostJoystickReads(true, 10, 140000, 0);
    EXPECT_EQ(Joystick_Controller(0), 0);
    EXPECT_EQ(JoystickDos_Info().state, 2);
    EXPECT_EQ(Joystick_Controller(0), 0) << "absent stays absent";
    EXPECT_TRUE(vdos::InterruptsEnabled()) << "interrupts back on after the timing loop";

    vdos::HostJoystickReads(false, 0, 0, 0); // no joystick at all: the port reads FFh
    EXPECT_EQ(Joystick_Controller(1), 0);
    EXPECT_EQ(JoystickDos_Info().state, 2);
}

TEST_F(Dos, JoystickThresholdsAndKeys) {
    InstallKeyboard();
    KeyBlock_Bind(DOSKEY_JOY_LEFT, 2, 0);
    KeyBlock_Bind(DOSKEY_JOY_BUTTON1, 2, 1);
    vdos::HostJoystickReads(true, 400, 300, 0);
    ASSERT_EQ(Joystick_Controller(1), 1);
    const JoystickDos& j = JoystickDos_Info();
    EXPECT_EQ(j.left, 300);
    EXPECT_EQ(j.right, 533);
    EXPECT_EQ(j.up, 225);
    EXPECT_EQ(j.down, 400);

    struct Case {
        uint32_t x, y;
        std::array<uint8_t, 4> keys; // left, right, up, down
    };
    const Case cases[] = {
        {400, 300, {2, 2, 2, 2}}, {299, 300, {3, 2, 2, 2}}, {300, 300, {2, 2, 2, 2}},
        {534, 300, {2, 3, 2, 2}}, {533, 224, {2, 2, 3, 2}}, {400, 401, {2, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 4; k++) {
            KeyBlock_SetKeyState(DOSKEY_JOY_LEFT + k, 2); // the game saw them pressed before
        }
        vdos::HostJoystickReads(true, c.x, c.y, 0);
        ASSERT_EQ(Joystick_Controller(0), 1);
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(KeyBlock_KeyState(DOSKEY_JOY_LEFT + k), c.keys[size_t(k)])
                << "x " << c.x << " y " << c.y << " direction " << k;
        }
    }

    KeyBlock_SetActionState(2, 0);
    vdos::HostJoystickReads(true, 400, 300, 0x9);
    ASSERT_EQ(Joystick_Controller(0), 1);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_JOY_BUTTON1), 3);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_JOY_BUTTON1 + 1), 0);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_JOY_BUTTON1 + 3), 3);
    EXPECT_EQ(KeyBlock_ActionState(2), 0x0C) << "button 1 in pair 1 of action 2";

    // Re-centred where the stick is now.
    vdos::HostJoystickReads(true, 600, 120, 0);
    Joystick_Calibrate();
    EXPECT_EQ(j.centreX, 600);
    EXPECT_EQ(j.left, 450);
    EXPECT_EQ(j.down, 160);

    EXPECT_EQ(Joystick_Controller(-1), 1);
    EXPECT_EQ(j.state, 0);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_JOY_BUTTON1), 0);
    EXPECT_EQ(KeyBlock_ActionState(2), 0);
    EXPECT_EQ(Joystick_Controller(0), 0) << "off: nothing per frame";
}

// A game port whose first button is down before the one-shots start and whose second is down
// when they end: a reading takes the buttons of both reads.
struct ScriptedPort {
    bool started = false;
    int reads = 0;
};
ScriptedPort g_script;
const vdos::PortDevice kScriptedPort = {
    .In = [](uint16_t) -> uint8_t {
        if (!g_script.started) {
            return 0xE0;
        }
        return ++g_script.reads <= 3 ? 0xF3 : 0xD0;
    },
    .Out = [](uint16_t, uint8_t) { g_script = ScriptedPort{.started = true, .reads = 0}; },
};

TEST_F(Dos, JoystickButtonsOfTheFirstAndLastRead) {
    InstallKeyboard();
    vdos::AddPorts(0x201, 1, &kScriptedPort);
    g_script = ScriptedPort{};
    ASSERT_EQ(Joystick_Controller(1), 1);
    EXPECT_EQ(JoystickDos_Info().centreX, 3);
    EXPECT_EQ(JoystickDos_Info().buttons, 0x3);
    g_script = ScriptedPort{};
    ASSERT_EQ(Joystick_Controller(0), 1);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_JOY_BUTTON1), 3);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_JOY_BUTTON1 + 1), 3);
    EXPECT_EQ(KeyBlock_KeyState(DOSKEY_JOY_BUTTON1 + 2), 0);
}

TEST_F(Dos, JoystickKeyFlags) {
    InstallKeyboard();
    KeyBlock_Bind(104, 4, 3);
    const int press[4] = {1, 0, 2, 0};
    Joystick_SetKeys(104, press);
    EXPECT_EQ(KeyBlock_KeyState(104), 3);
    EXPECT_EQ(KeyBlock_KeyState(106), 2) << "any other non-zero flag: the latch only";
    EXPECT_EQ(KeyBlock_ActionState(4), 0xC0);
    const int release[4] = {0, 0, 0, 0};
    Joystick_SetKeys(104, release);
    EXPECT_EQ(KeyBlock_KeyState(104), 2);
    EXPECT_EQ(KeyBlock_ActionState(4), 0x80);
    Joystick_ResetKeys();
    EXPECT_EQ(KeyBlock_KeyState(104), 0);
    EXPECT_EQ(KeyBlock_KeyState(106), 0);
    EXPECT_EQ(KeyBlock_ActionState(4), 0);
}

// --- own timer ------------------------------------------------------------------------------

TEST_F(Dos, OwnTimerCountsAtTheGameTickWhileTheBiosKeepsItsRate) {
    vdos::PmHandler bios = vdos::GetPmVector(8);
    ASSERT_EQ(TimerDos_Begin(), 1);
    EXPECT_EQ(vdos::test::PitDivisor(), 0x8000u);
    ASSERT_NE(TimerDos_TickAddress(), 0u);
    EXPECT_EQ(vdos::MemRead32(TimerDos_TickAddress()), 0u);
    vdos::RealVector rv = vdos::GetRealVector(8);
    EXPECT_EQ(uint32_t(rv.segment) * 16 + rv.offset + 128, TimerDos_TickAddress());

    // The first interrupt (27.46 ms) only counts; the second one also goes to the BIOS.
    vdos::test::AdvanceUs(28000);
    vdos::Idle();
    EXPECT_EQ(TimerDos_Ticks(), 1u);
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), 0u);
    vdos::test::AdvanceUs(27000);
    vdos::Idle();
    EXPECT_EQ(TimerDos_Ticks(), 2u);
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), 1u);
    // One virtual second: 1193182 / 32768 = 36.41 interrupts, every second one to the BIOS.
    vdos::test::AdvanceUs(1000000 - 55000);
    vdos::Idle();
    EXPECT_EQ(TimerDos_Ticks(), 36u);
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), 18u);
    // Ten more, polled every 10 ms as a game's wait loop does.
    for (int i = 0; i < 1000; i++) {
        vdos::test::AdvanceUs(10000);
        vdos::Idle();
    }
    uint64_t ticks = 11000000ull * 1193182 / 1000000 / 32768;
    EXPECT_EQ(TimerDos_Ticks(), ticks);
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), ticks / 2);
    EXPECT_EQ(vdos::Diag().missedEoi, 0u);

    // An interrupt while the old handler runs goes to the old handler only.
    vdos::MemWrite8(TimerDos_TickAddress() + 4, 1);
    uint32_t biosBefore = vdos::MemRead32(vdos::BIOS_TICKS);
    vdos::RaiseIrq(0);
    vdos::Idle();
    EXPECT_EQ(TimerDos_Ticks(), ticks);
    EXPECT_EQ(vdos::MemRead32(vdos::BIOS_TICKS), biosBefore + 1);
    vdos::MemWrite8(TimerDos_TickAddress() + 4, 0);

    TimerDos_End();
    EXPECT_EQ(vdos::test::PitDivisor(), 65536u);
    EXPECT_EQ(vdos::GetPmVector(8), bios);
    uint32_t stopped = TimerDos_Ticks();
    vdos::test::AdvanceUs(1000000);
    vdos::Idle();
    EXPECT_EQ(TimerDos_Ticks(), stopped);
}

TEST_F(Dos, OwnTimerNeedsConventionalMemory) {
    ASSERT_EQ(TimerDos_Begin(), 1);
    try {
        TimerDos_Begin();
        FAIL() << "a second installation must be refused";
    } catch (const InternalReport& r) {
        EXPECT_EQ(std::string(r.what()), "timer");
    }
    TimerDos_End();
    ExhaustConventionalMemory();
    vdos::PmHandler bios = vdos::GetPmVector(8);
    EXPECT_EQ(TimerDos_Begin(), 0);
    EXPECT_EQ(vdos::GetPmVector(8), bios);
    EXPECT_EQ(vdos::test::PitDivisor(), 65536u);
}

// --- conventional memory --------------------------------------------------------------------

TEST_F(Dos, LowMemoryIsAskedInParagraphs) {
    uint16_t sel = 0;
    uint32_t lin = Dos_AllocLowMem(565, &sel);
    ASSERT_NE(lin, 0u);
    EXPECT_EQ(lin % 16, 0u);
    uint32_t base = 0, limit = 0;
    ASSERT_TRUE(vdos::SelectorInfo(sel, &base, &limit));
    EXPECT_EQ(base, lin);
    EXPECT_EQ(limit + 1, 36u * 16) << "565 bytes are 36 paragraphs";
    EXPECT_NE(Dos_AllocLowMem(16, nullptr), 0u) << "the selector may be left out";
    EXPECT_EQ(Dos_AllocLowMem(0, &sel), 0u);
    EXPECT_EQ(Dos_AllocLowMem(0x100000, &sel), 0u) << "more paragraphs than a request holds";
    int local = 0;
    EXPECT_EQ(Dpmi_LockRegion(&local, 4), 1);
    EXPECT_EQ(Dpmi_UnlockRegion(&local, 4), 1);
}

} // namespace
