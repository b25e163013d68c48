// The DOS setup screens driven key by key: the video-mode test on the virtual clock, the device
// screens' rows, the controls and the network player.
#include "tests/dosgame/setup/dossetup_fixture.h"

#include "common/cp866.h"
#include "tests/menus/settings/netplayer_names.h"

#include <algorithm>
#include <span>

TEST_F(DosSetup, AVideoModeTestRunsSevenSecondsOnTheClockAndPutsTheModeBack) {
    MenuScreen row{};
    row.current = PrepareListOfVideoModes(-1);
    ASSERT_EQ(row.current, 1) << "the list starts on the mode in force";
    UserCfg.VideoMode = 1;

    // A mode the BIOS refuses: no test, the mode from before stays, the configuration too.
    row.current = Mode("VESA2_800x600");
    EXPECT_EQ(Key(mH_VideoModes, row, ' '), 77);
    EXPECT_EQ(VmTest.active, 0);
    EXPECT_EQ(V_GetCurrentMode(), 1);
    EXPECT_EQ(UserCfg.VideoMode, 1);

    // A good mode: on for 7 s; every key in between is swallowed and silent.
    const int good = Mode("VESA2_640x480");
    row.current = good;
    Key(mH_VideoModes, row, ' ');
    ASSERT_EQ(VmTest.active, 1);
    EXPECT_EQ(V_GetCurrentMode(), good);
    EXPECT_EQ(VideoModeTestSecondsLeft(vdos::Clock100()), 7);
    AdvanceHundredths(350);
    EXPECT_EQ(VideoModeTestSecondsLeft(vdos::Clock100()), 3); // ((350 x 36 + 50) / 100) / 36
    for (int code : {int(MK_DOWN), int(MK_ENTER), int(MK_ESC), int('S')}) {
        EXPECT_EQ(Key(mH_VideoModes, row, code), -1);
    }
    EXPECT_EQ(fake.clears, 4);
    EXPECT_EQ(CurMenu, 0);
    EXPECT_EQ(row.current, good);
    EXPECT_EQ(V_GetCurrentMode(), good);
    AdvanceHundredths(349);
    EXPECT_EQ(VideoModeTestSecondsLeft(vdos::Clock100()), 0);
    Key(mH_VideoModes, row, 0);
    EXPECT_EQ(VmTest.active, 1) << "6.99 s";
    AdvanceHundredths(1);
    Key(mH_VideoModes, row, 0);
    EXPECT_EQ(VmTest.active, 0);
    EXPECT_EQ(V_GetCurrentMode(), 1);
    EXPECT_EQ(UserCfg.VideoMode, 1);
    EXPECT_EQ(row.current, 1);
    EXPECT_EQ(VideoModeTestSecondsLeft(vdos::Clock100()), 0);

    // A clock that went back before the start ends the test at once.
    row.current = good;
    Key(mH_VideoModes, row, ' ');
    ASSERT_EQ(VmTest.active, 1);
    VmTest.start = vdos::Clock100() + 5;
    EXPECT_EQ(VideoModeTestSecondsLeft(vdos::Clock100()), 0);
    Key(mH_VideoModes, row, 0);
    EXPECT_EQ(VmTest.active, 0);
    EXPECT_EQ(V_GetCurrentMode(), 1);

    // Enter sets a mode for good; during a game with water the scaler follows.
    fake.gameState = GS_NETGAME;
    fake.water = 1;
    row.current = good;
    Key(mH_VideoModes, row, MK_ENTER);
    EXPECT_EQ(V_GetCurrentMode(), good);
    EXPECT_EQ(UserCfg.VideoMode, good);
    EXPECT_EQ(fake.scalers, 1);
    // Enter on the refused mode: the cursor goes to the mode still in force.
    row.current = Mode("VESA2_800x600");
    Key(mH_VideoModes, row, MK_ENTER);
    EXPECT_EQ(row.current, good);
    EXPECT_EQ(UserCfg.VideoMode, good);
}

TEST_F(DosSetup, TheVideoModeListMovesOpensDeviceScreensAndLeaves) {
    MenuScreen row{};
    row.current = PrepareListOfVideoModes(-1);
    Key(mH_VideoModes, row, MK_UP);
    EXPECT_EQ(row.current, 1) << "the heading above cannot be selected";
    Key(mH_VideoModes, row, MK_DOWN);
    EXPECT_GT(row.current, 1);
    EXPECT_EQ(Key(mH_VideoModes, row, 'h'), -1);
    EXPECT_EQ(VideoModeHint, 0);
    // "S" on a mode without a screen of its own does nothing; on a stereo mode it opens its screen.
    row.current = 1;
    EXPECT_EQ(Key(mH_VideoModes, row, 's'), -1);
    EXPECT_EQ(CurMenu, 0);
    row.current = Mode("iGlassesStereo");
    EXPECT_EQ(Key(mH_VideoModes, row, 'S'), 103);
    EXPECT_EQ(CurMenu, MENU_IGLASSESSTEREO);
    EXPECT_EQ(Key(mH_VideoModes, row, 'x'), -1);
    Key(mH_VideoModes, row, MK_ESC);
    EXPECT_EQ(CurMenu, MENU_GRAPHICS);
    EXPECT_EQ(VideoModeHint, 1);
}

TEST_F(DosSetup, TheDeviceScreensStepTheirLevelsAndSkipWhatCannotBeSet) {
    // SimulEyes: Right and Left step, Enter steps up with the value sound, the last row restores
    // the defaults with the key's own sound, and the cursor wraps.
    MenuScreen row{};
    StereoLevel_Set(STEREO_SIMULEYES, LEVEL_INTERAXIAL, 11);
    EXPECT_EQ(Key(mH_SimulEyes, row, MK_RIGHT), 77);
    EXPECT_EQ(DosCfg.level[STEREO_SIMULEYES][LEVEL_INTERAXIAL], 11);
    Key(mH_SimulEyes, row, MK_LEFT);
    EXPECT_EQ(DosCfg.level[STEREO_SIMULEYES][LEVEL_INTERAXIAL], 10);
    Key(mH_SimulEyes, row, MK_DOWN);
    EXPECT_EQ(Key(mH_SimulEyes, row, MK_ENTER), 102);
    EXPECT_EQ(DosCfg.level[STEREO_SIMULEYES][LEVEL_CONVERGENCE], 9);
    Key(mH_SimulEyes, row, MK_DOWN);
    Key(mH_SimulEyes, row, MK_DOWN);
    EXPECT_EQ(Key(mH_SimulEyes, row, MK_ENTER), 77);
    EXPECT_EQ(DosCfg.level[STEREO_SIMULEYES][LEVEL_INTERAXIAL], 5);
    EXPECT_EQ(DosCfg.level[STEREO_SIMULEYES][LEVEL_CONVERGENCE], 8);
    EXPECT_EQ(DosCfg.derived[STEREO_SIMULEYES].interaxial, 30000);
    Key(mH_SimulEyes, row, MK_DOWN);
    EXPECT_EQ(row.current, 0);
    Key(mH_SimulEyes, row, MK_UP);
    EXPECT_EQ(row.current, 3);
    EXPECT_EQ(Key(mH_SimulEyes, row, 'q'), -1);
    Key(mH_SimulEyes, row, MK_ESC);
    EXPECT_EQ(CurMenu, MENU_VIDEOMODES);

    // i-glasses! without a tracker port: only the port, brightness and stereo rows; the cursor
    // stops at the ends.
    MenuScreen igl{};
    iGlasses_SetHeadTracking(0);
    Key(mH_iGlassesstereo, igl, MK_UP);
    EXPECT_EQ(igl.current, 2) << "the port row";
    Key(mH_iGlassesstereo, igl, MK_UP);
    EXPECT_EQ(igl.current, 2);
    Key(mH_iGlassesstereo, igl, MK_DOWN);
    EXPECT_EQ(igl.current, 4) << "the IRQ row is skipped";
    Key(mH_iGlassesstereo, igl, MK_UP);
    EXPECT_EQ(igl.current, 2);
    // Choosing a port: COM1's address and IRQ; then the tracking row can be reached.
    Key(mH_iGlassesstereo, igl, MK_RIGHT);
    EXPECT_EQ(TrackerPort.num, 1);
    EXPECT_EQ(TrackerPort.addr, 0x3F8);
    EXPECT_EQ(TrackerPort.irq, 4);
    Key(mH_iGlassesstereo, igl, MK_UP);
    EXPECT_EQ(igl.current, 1);
    Key(mH_iGlassesstereo, igl, MK_DOWN);
    Key(mH_iGlassesstereo, igl, MK_DOWN);
    Key(mH_iGlassesstereo, igl, MK_RIGHT);
    EXPECT_EQ(TrackerPort.irq, 5);
    for (int i = 0; i < 10; i++) {
        Key(mH_iGlassesstereo, igl, MK_DOWN);
    }
    EXPECT_EQ(igl.current, 8) << "no wrap";

    // VFX1 without its head tracker: the first row cannot be selected.
    MenuScreen vfx{};
    Key(mH_VFX1stereo, vfx, MK_UP);
    EXPECT_EQ(vfx.current, 1);
    Key(mH_VFX1stereo, vfx, MK_RIGHT);
    EXPECT_EQ(DosCfg.level[STEREO_VFX1][LEVEL_BRIGHTNESS], 5);
}

TEST_F(DosSetup, ControlsAndNetworkPlayerStepTheirValues) {
    MenuScreen row{};
    // Without a joystick and a CyberPuck their rows are skipped.
    for (int i = 0; i < 4; i++) {
        Key(mH_Controls, row, MK_DOWN);
    }
    EXPECT_EQ(row.current, 0);
    Key(mH_Controls, row, MK_ENTER);
    EXPECT_EQ(fake.keyEditor, 1);
    Key(mH_Controls, row, MK_DOWN);
    Key(mH_Controls, row, MK_LEFT);
    EXPECT_EQ(fake.mouseX, 4);
    Key(mH_Controls, row, MK_DOWN);
    Key(mH_Controls, row, MK_DOWN);
    EXPECT_EQ(Key(mH_Controls, row, MK_ENTER), 102);
    EXPECT_EQ(UserCfg.InvertMouse, 1);
    // A joystick that is off: its row, but not the calibration.
    fake.joystick = 0;
    Key(mH_Controls, row, MK_DOWN);
    EXPECT_EQ(row.current, 4);
    Key(mH_Controls, row, MK_RIGHT);
    EXPECT_EQ(fake.joystick, 1);
    Key(mH_Controls, row, MK_DOWN);
    EXPECT_EQ(row.current, 5) << "the calibration row once the joystick is on";
    Key(mH_Controls, row, MK_ESC);
    EXPECT_EQ(CurMenu, MENU_OPTIONS);

    // Network player: colour and markers wrap; only names and colour count as changes.
    MenuScreen net{};
    Key(mH_MultiSetup, net, MK_DOWN);
    Key(mH_MultiSetup, net, MK_DOWN);
    Key(mH_MultiSetup, net, MK_DOWN);
    Key(mH_MultiSetup, net, MK_DOWN);
    Key(mH_MultiSetup, net, MK_DOWN);
    Key(mH_MultiSetup, net, MK_LEFT);
    EXPECT_EQ(UserCfg.HumanMarker, 0);
    Key(mH_MultiSetup, net, MK_LEFT);
    EXPECT_EQ(UserCfg.HumanMarker, 3);
    EXPECT_EQ(NetPlayerChanged, 0);
    for (int i = 0; i < 3; i++) {
        Key(mH_MultiSetup, net, MK_DOWN);
    }
    EXPECT_EQ(net.current, 0) << "the phone rows cannot be selected without a recording driver";
    fake.gameState = GS_NETGAME;
    fake.server = 1;
    Key(mH_MultiSetup, net, MK_ESC);
    EXPECT_EQ(fake.infoSent, 0) << "nothing changed, nothing sent";
    net.current = 1;
    StrCopyN(UserCfg.PlayerName, " ", sizeof UserCfg.PlayerName);
    EXPECT_EQ(Key(mH_MultiSetup, net, MK_BACKSPACE), -1);
    Key(mH_MultiSetup, net, MK_UP);
    Key(mH_MultiSetup, net, 'q'); // a key on the host name row: typed (the layout key is none)
    net.current = 2;
    Key(mH_MultiSetup, net, MK_LEFT);
    EXPECT_EQ(UserCfg.PlayerColor, 15);
    Key(mH_MultiSetup, net, MK_ESC);
    EXPECT_STREQ(UserCfg.PlayerName, "No Name");
    EXPECT_EQ(fake.hostNames.size(), 1u);
    EXPECT_EQ(fake.infoSent, 1);
    EXPECT_EQ(NetPlayerChanged, 0);
    EXPECT_EQ(CurMenu, MENU_OPTIONS);
}

TEST_F(DosSetup, EveryKeyANameRowEditsWithMarksTheNetworkPlayerChanged) {
    ExpectNameRowKeysMarkTheScreenChanged(mH_MultiSetup, [](int c) { Fake().layoutKey = c; });
}

namespace {

bool Shown(const std::string& text, int disabled = -1) {
    for (const DrawnText& t : Fake().texts) {
        if (t.text == text && (disabled < 0 || t.disabled == disabled)) {
            return true;
        }
    }
    return false;
}

// The text drawn on a label's line to its right: the row's value (null when it shows none).
const DrawnText* ValueBeside(const std::string& label) {
    const auto& texts = Fake().texts;
    const auto row =
        std::find_if(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.text == label; });
    if (row == texts.end()) {
        return nullptr;
    }
    for (const DrawnText& t : texts) {
        if (t.y == row->y && t.x > row->x) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(DosSetup, TheScreensShowTheirTextsMarksAndDimmedRows) {
    MenuScreen row{};
    row.current = PrepareListOfVideoModes(-1);
    mS_VideoModes(&row);
    EXPECT_TRUE(Shown(CP866("ВИДЕОРЕЖИМЫ")));
    EXPECT_TRUE(Shown("VGA 320x200"));
    EXPECT_TRUE(Shown(">"));
    EXPECT_TRUE(Shown(std::string(CP866("Space - тестировать режим   H - ")) + CP866("выключить подсказку")));

    fake.texts.clear();
    row.current = Mode("VESA2_640x480");
    Key(mH_VideoModes, row, ' ');
    AdvanceHundredths(120);
    mS_VideoModes(&row);
    EXPECT_TRUE(Shown(CP866("ТЕСТИРОВАНИЕ")));
    EXPECT_TRUE(Shown("VESA2 640x480"));
    EXPECT_TRUE(Shown("5")) << "((580 x 36 + 50) / 100) / 36";

    // i-glasses! without a port: "НЕТ"; the tracking, smoothing and IRQ rows dimmed, the tracking
    // switched off and saying so, the smoothing and IRQ without values.
    struct RowCase {
        const char* label;
        const char* value; // "" when the row shows none
        int dimmed;
    };
    const RowCase noPort[] = {
        {"Датчик ориентации:", "Выкл", 1},
        {"Гашение рывков:", "", 1},
        {"Порт датчика:", "НЕТ", 0},
        {"IRQ:", "", 1},
    };
    const RowCase withPort[] = {
        {"Датчик ориентации:", "Выкл", 0},
        {"Порт датчика:", "COM1  (адр.: 3F8)", 0},
        {"IRQ:", "4", 0},
    };
    auto checkRows = [](std::span<const RowCase> rows, const char* when) {
        for (const RowCase& c : rows) {
            const std::string label = Cp866_FromUtf8(c.label);
            EXPECT_TRUE(Shown(label, c.dimmed)) << c.label << " " << when;
            const DrawnText* value = ValueBeside(label);
            if (c.value[0] == 0) {
                EXPECT_EQ(value, nullptr) << c.label << " " << when << ": " << value->text;
                continue;
            }
            ASSERT_NE(value, nullptr) << c.label << " " << when;
            EXPECT_EQ(value->text, Cp866_FromUtf8(c.value)) << c.label << " " << when;
            EXPECT_EQ(value->disabled, c.dimmed) << c.label << " " << when;
        }
    };
    fake.texts.clear();
    MenuScreen igl{};
    mS_iGlassesmono(&igl);
    EXPECT_TRUE(Shown(CP866("i-glasses!(tm): НАСТРОЙКА")));
    EXPECT_TRUE(Shown(CP866("Яркость:"), 0));
    checkRows(noPort, "without a port");
    iGlasses_Port(CFG_STEP_UP);
    fake.texts.clear();
    mS_iGlassesmono(&igl);
    checkRows(withPort, "with COM1");
    // a VFX1 without its tracker says so in the row's name, with no value beside it
    fake.texts.clear();
    MenuScreen vfx{};
    mS_VFX1mono(&vfx);
    ASSERT_TRUE(Shown(CP866("Датчик ориентации не обнаружен"), 1));
    EXPECT_EQ(ValueBeside(CP866("Датчик ориентации не обнаружен")), nullptr);

    // Controls without joystick and CyberPuck; the network player without voice.
    fake.texts.clear();
    MenuScreen ctl{};
    mS_Controls(&ctl);
    EXPECT_TRUE(Shown(CP866("Джойстик"), 1));
    EXPECT_TRUE(Shown("CyberPuck", 1));
    EXPECT_TRUE(Shown(std::string(CP866("Чувствит. мыши ")) + "\x1B\x1A:"));
    fake.texts.clear();
    MenuScreen net{};
    mS_MultiSetup(&net);
    EXPECT_TRUE(Shown(CP866("Сетевой телефон:"), 1));
    EXPECT_TRUE(Shown(CP866("НЕДОСТУПНО")));
    EXPECT_TRUE(Shown(CP866("Стрелка")));
}
