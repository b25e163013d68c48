// The DOS configuration files and the switching of players: golden bytes of kuv.cfg and
// user1.cfg, their round trip, the clamping and edge cases, the level setters and the tracker port
// items; and the DOS setup screens driven key by key on the virtual clock.
#include "tests/dosgame/setup/dossetup_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Copies the bytes one for one, zero bytes and line ends included, so that a comparison with the
// texts below is a comparison of the whole file.
std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The padding between key and value is part of what is checked. A tracker that is off is written
// as -1 in its three port lines, although TrackerPort.num is 0 in that state; the reader takes the
// -1 back to 0, as the tracker cases further down show.
const char* const kDefaultGlobal = "net ComPortNum           1\r\n"
                                   "net ComPortAddr          0x3F8\r\n"
                                   "net ComPortIRQ           4\r\n"
                                   "net ComPortSpeed         9600\r\n"
                                   "net ComPortUse16550A     1\r\n"
                                   "net ComPortUseCTS        1\r\n"
                                   "net ComPortUseDSR        1\r\n"
                                   "net ComPortUseCD         1\r\n"
                                   "net ModemTouchTone       1\r\n"
                                   "net ModemClearStr        \"ATZ\"\r\n"
                                   "net ModemInitStr         \"\"\r\n"
                                   "net ModemHangupStr       \"ATH\"\r\n"
                                   "\r\n"
                                   "iGlasses ComPortNum         -1\r\n"
                                   "iGlasses ComPortAddr        -1\r\n"
                                   "iGlasses ComPortIRQ         -1\r\n"
                                   "iGlasses ComPortUse16550A   1\r\n"
                                   "\r\n";

// Holds what the first user-file test sets, over the defaults. The action lines and ScreenSize
// come from the fixture's kFakeGame: it names Ctrl for slot 0 and Space for slot 2 of Fire, with
// slot 1 empty, and the writer puts the two names side by side, so the gap is not kept. Jump has
// no keys and still gets its line. A change to kFakeGame's answers has to be made here too.
const char* const kUserFile = "controls MouseSensitivityX         7\r\n"
                              "controls MouseSensitivityY         5\r\n"
                              "controls InvertMouse               1\r\n"
                              "controls JoystickEnabled           0\r\n"
                              "controls CyberPuckEnabled          0\r\n"
                              "\r\n"
                              "action Fire            Ctrl     Space   \r\n"
                              "action Jump           \r\n"
                              "\r\n"
                              "state AlwaysRun             1\r\n"
                              "state AutoTarget            0\r\n"
                              "\r\n"
                              "net HostName             \"Box\"\r\n"
                              "net PlayerName           \"Ann\"\r\n"
                              "net PlayerColor          3\r\n"
                              "net ColorNames           1\r\n"
                              "net ShowNames            1\r\n"
                              "net HumanMarker          1\r\n"
                              "net SoulMarker           0\r\n"
                              "net BlackLand            0\r\n"
                              "net PhoneMode            0\r\n"
                              "net PhoneNEmit           2\r\n"
                              "net Message1             \"hi there\"\r\n"
                              "net Message2             \"\"\r\n"
                              "net Message3             \"\"\r\n"
                              "net Message4             \"\"\r\n"
                              "net Message5             \"\"\r\n"
                              "net Message6             \"\"\r\n"
                              "net Message7             \"\"\r\n"
                              "net Message8             \"\"\r\n"
                              "net Message9             \"\"\r\n"
                              "\r\n"
                              "sound SamplingRate          22050\r\n"
                              "sound BitsPerSample             8\r\n"
                              "sound UseStereo                 1\r\n"
                              "sound VolumeMaster             12\r\n"
                              "sound VolumeCD                 10\r\n"
                              "sound VolumeFX                 11\r\n"
                              "sound VolumeNature              9\r\n"
                              "sound Redbook                   1\r\n"
                              "sound ContinuousFX              0\r\n"
                              "sound Nature                    1\r\n"
                              "sound ReverseStereo             0\r\n"
                              "\r\n"
                              "graphics VideoMode            VESA2_640x480\r\n"
                              "graphics ScreenSize           6\r\n"
                              "\r\n"
                              "SimulEyes Interaxial           7\r\n"
                              "SimulEyes Convergence          8\r\n"
                              "SimulEyes Weapon               0\r\n"
                              "SimulEyes HiRefresh            1\r\n"
                              "\r\n"
                              "3DSET Interaxial           5\r\n"
                              "3DSET Convergence          8\r\n"
                              "3DSET Weapon               0\r\n"
                              "\r\n"
                              "VFX1 HeadTracking            1\r\n"
                              "VFX1 HTrackCenterYaw       100\r\n"
                              "VFX1 HTrackCenterPitch     200\r\n"
                              "VFX1 Brightness              4\r\n"
                              "VFX1 Interaxial              3\r\n"
                              "VFX1 Convergence            10\r\n"
                              "VFX1 Weapon                  1\r\n"
                              "\r\n"
                              "iGlasses HeadTracking       0\r\n"
                              "iGlasses HTrackingSmooth    4\r\n"
                              "iGlasses HTrackCenterYaw    0\r\n"
                              "iGlasses HTrackCenterPitch  0\r\n"
                              "iGlasses Brightness         9\r\n"
                              "iGlasses Interaxial         1\r\n"
                              "iGlasses Convergence        11\r\n"
                              "iGlasses Weapon             1\r\n"
                              "\r\n"
                              "EyeFx Brightness         4\r\n"
                              "EyeFx Interaxial         1\r\n"
                              "EyeFx Convergence        11\r\n"
                              "EyeFx Weapon             0\r\n"
                              "\r\n";

} // namespace

// Writes the defaults, then a changed set, and reads the second file back over fresh defaults. The
// settings travel in GlobalCfg, but the tracker's port lives in TrackerPort, which is checked
// after ActionsAfterLoadingGlobalConfig has run.
TEST_F(DosSetup, TheGlobalFileOfTheDefaultsHasTheseBytesAndComesBack) {
    LoadDefaultGlobalConfig();
    ActionsAfterLoadingGlobalConfig();
    ASSERT_EQ(WriteGlobalConfig("kuv.cfg"), 1);
    EXPECT_EQ(Text(dir.Read("kuv.cfg")), kDefaultGlobal);

    // A tracker on COM2 and changed modem strings go out and come back the same.
    ASSERT_EQ(iGlasses_Port(CFG_STEP_UP), 1);
    // Each step moves the port on by one, from none to 1 and then 2, and brings the address and
    // IRQ along: the file below shows 0x2F8 and 3 although neither was set here.
    ASSERT_EQ(iGlasses_Port(CFG_STEP_UP), 2);
    // The two spaces inside the string matter: they show that a quoted value comes back whole and
    // is not split or squeezed at blanks.
    StrCopyN(GlobalCfg.ModemInitStr, "AT&F  E0", sizeof GlobalCfg.ModemInitStr);
    GlobalCfg.ComPortSpeed = 57600;
    // The net port's fields are plain settings. Number and address are set by hand here, unlike
    // the tracker's, which follow from the port step.
    GlobalCfg.ComPortNum = 3;
    GlobalCfg.ComPortAddr = 0x3E8;
    ASSERT_EQ(WriteGlobalConfig("kuv.cfg"), 1);
    const std::string text = Text(dir.Read("kuv.cfg"));
    EXPECT_NE(text.find("iGlasses ComPortNum         2\r\n"
                        "iGlasses ComPortAddr        0x2F8\r\n"
                        "iGlasses ComPortIRQ         3\r\n"),
              std::string::npos)
        << text;
    // A copy is needed because the next call overwrites GlobalCfg. Going back to the defaults
    // first makes sure that the values checked below came out of the file and were not simply left
    // in memory.
    const GlobalConfig saved = GlobalCfg;
    LoadDefaultGlobalConfig();
    ASSERT_EQ(ReadGlobalConfig("kuv.cfg"), 1);
    ActionsAfterLoadingGlobalConfig();
    EXPECT_EQ(GlobalCfg.ComPortNum, 3);
    EXPECT_EQ(GlobalCfg.ComPortAddr, 0x3E8);
    EXPECT_EQ(GlobalCfg.ComPortSpeed, 57600);
    EXPECT_STREQ(GlobalCfg.ModemInitStr, saved.ModemInitStr);
    EXPECT_STREQ(GlobalCfg.ModemClearStr, "ATZ");
    EXPECT_EQ(TrackerPort.num, 2);
    EXPECT_EQ(TrackerPort.addr, 0x2F8);
    EXPECT_EQ(TrackerPort.irq, 3);
    // A file that is not there is an ordinary result, 0, and not a fatal report.
    EXPECT_EQ(ReadGlobalConfig("missing.cfg"), 0);
}

// Feeds the reader one line at a time and checks the one field it should touch, then does the same
// for the three tracker lines, which are judged together.
TEST_F(DosSetup, GlobalLinesAreClampedAndTheSpeedIsTheNearestOfTheList) {
    struct Case {
        const char* line;
        // A pointer to member lets one loop check a different field for each row, through
        // GlobalCfg.*c.field.
        int32_t GlobalConfig::*field;
        int32_t expected;
    };
    // The speed goes to the nearest list entry: 50000 is 7600 from 57600 but 15200 from 34800, and
    // 46200 is 11400 from both, so the earlier one wins. Numbers are read with C prefixes, so 0777
    // is octal, 7*64 + 7*8 + 7 = 511. Section and key match without regard to case. The last row
    // has a known key under a foreign section, so the default IRQ 4 stays.
    const Case cases[] = {
        {"net ComPortSpeed 38400", &GlobalConfig::ComPortSpeed, 34800},
        {"net ComPortSpeed 50000", &GlobalConfig::ComPortSpeed, 57600},
        {"net ComPortSpeed 46200", &GlobalConfig::ComPortSpeed, 34800}, // equally near: the first
        {"net ComPortSpeed 1", &GlobalConfig::ComPortSpeed, 9600},
        {"net ComPortSpeed 999999", &GlobalConfig::ComPortSpeed, 115200},
        {"NET comportnum 9", &GlobalConfig::ComPortNum, 4},
        {"net ComPortNum -3", &GlobalConfig::ComPortNum, 1},
        {"net ComPortAddr 0x2F8", &GlobalConfig::ComPortAddr, 0x2F8},
        {"net ComPortAddr 0777", &GlobalConfig::ComPortAddr, 511},
        {"net ComPortAddr 70000", &GlobalConfig::ComPortAddr, 65535},
        {"net ComPortAddr junk", &GlobalConfig::ComPortAddr, 1},
        {"net ComPortIRQ 16", &GlobalConfig::ComPortIRQ, 15},
        {"net ComPortUseCTS 5", &GlobalConfig::ComPortUseCTS, 1},
        {"net ModemTouchTone -1", &GlobalConfig::ModemTouchTone, 0},
        {"graphics ComPortIRQ 9", &GlobalConfig::ComPortIRQ, 4},
    };
    // Every round starts from the defaults, so a line that is ignored shows up as the default
    // value and not as the result of the row before. The lines are written without a line end,
    // which the reader has to accept on the last line of a file.
    for (const Case& c : cases) {
        LoadDefaultGlobalConfig();
        dir.Write("kuv.cfg", std::string(c.line));
        ASSERT_EQ(ReadGlobalConfig("kuv.cfg"), 1);
        ActionsAfterLoadingGlobalConfig();
        EXPECT_EQ(GlobalCfg.*c.field, c.expected) << c.line;
    }

    struct TrackerCase {
        const char* text;
        int32_t num, addr, irq;
    };
    // The port counts as set only when number, address and IRQ make sense together. A number
    // outside 1..4 drops the address and IRQ too, both to -1, even when those two lines were good
    // by themselves.
    const TrackerCase trackers[] = {
        {"iGlasses ComPortNum 3\r\niGlasses ComPortAddr 0x3E8\r\niGlasses ComPortIRQ 4\r\n", 3, 0x3E8, 4},
        {"iGlasses ComPortNum 5\r\niGlasses ComPortAddr 0x3E8\r\niGlasses ComPortIRQ 4\r\n", 0, -1, -1},
        {"iGlasses ComPortNum 0\r\niGlasses ComPortAddr 0x3E8\r\niGlasses ComPortIRQ 4\r\n", 0, -1, -1},
        // the bytes the writer makes for no tracker port
        {"iGlasses ComPortNum -1\r\niGlasses ComPortAddr -1\r\niGlasses ComPortIRQ -1\r\n", 0, -1, -1},
        {"iGlasses ComPortNum 2\r\n", 0, -1, -1}, // no address and IRQ: no port
    };
    for (const TrackerCase& c : trackers) {
        LoadDefaultGlobalConfig();
        dir.Write("kuv.cfg", std::string(c.text));
        ASSERT_EQ(ReadGlobalConfig("kuv.cfg"), 1);
        // This is the step that turns the lines read into TrackerPort, so the checks below must
        // come after it.
        ActionsAfterLoadingGlobalConfig();
        EXPECT_EQ(TrackerPort.num, c.num) << c.text;
        EXPECT_EQ(TrackerPort.addr, c.addr) << c.text;
        EXPECT_EQ(TrackerPort.irq, c.irq) << c.text;
    }
}

// Sets values that mostly differ from the defaults, saves, compares the bytes, reads them back
// over defaults and saves again. The second save goes into a file that already exists, so it also
// shows that merging into its own output changes nothing.
TEST_F(DosSetup, TheUserFileHasTheseBytesAndComesBackTheSame) {
    LoadDefaultConfig();
    UserCfg.MouseSensitivityX = 7;
    UserCfg.InvertMouse = 1;
    UserCfg.AutoTarget = 0;
    StrCopyN(UserCfg.HostName, "Box", sizeof UserCfg.HostName);
    StrCopyN(UserCfg.PlayerName, "Ann", sizeof UserCfg.PlayerName);
    StrCopyN(UserCfg.Message[0], "hi there", sizeof UserCfg.Message[0]);
    UserCfg.PlayerColor = 3;
    // UserCfg holds the index of the mode in this machine's list, while the file holds its name;
    // Mode also fails the test if the list has no such name.
    UserCfg.VideoMode = Mode("VESA2_640x480");
    // The setter is used rather than a write to DosCfg.level because it also works out
    // DosCfg.derived, which is checked after the file has been read back.
    StereoLevel_Set(STEREO_SIMULEYES, LEVEL_INTERAXIAL, 7);
    StereoLevel_Set(STEREO_IGLASSES, LEVEL_BRIGHTNESS, 9);
    StereoLevel_Set(STEREO_EYEFX, LEVEL_WEAPON, 0);
    DosCfg.centerYaw[STEREO_VFX1] = 100;
    DosCfg.centerPitch[STEREO_VFX1] = 200;
    // The order is the struct's and not the file's: 12, 11, 10, 9 are the master, effects, CD and
    // nature volumes, while the file lists CD before FX. The last two values, 0 and 2, end up
    // under net as PhoneMode and PhoneNEmit.
    const SoundSettings sound = {22050, 8, 12, 11, 10, 9, 1, 1, 0, 1, 0, 0, 2};
    ASSERT_EQ(Snd_InitSound(1, &sound), 1);

    // Slots count from 0 and file names from 1, so slot 0 is saved as user1.cfg.
    ASSERT_EQ(UserConfig_Save(0), 1);
    const std::string text = Text(dir.Read("user1.cfg"));
    EXPECT_EQ(text, kUserFile);

    // Read back into defaults: the same settings, and the same bytes once more.
    const UserConfig user = UserCfg;
    // Both structs are copied before LoadDefaultConfig wipes them; they are what the values read
    // back are compared with.
    const DosUserConfig dos = DosCfg;
    LoadDefaultConfig();
    ASSERT_EQ(ReadConfig("user1.cfg"), 1);
    // Compares raw memory, so the bytes after the end of each name and message count as well. A
    // reader that left old characters behind a terminator would fail here even with equal strings.
    EXPECT_EQ(std::memcmp(&UserCfg, &user, sizeof user), 0);
    EXPECT_EQ(DosCfg.level, dos.level);
    EXPECT_EQ(DosCfg.centerYaw, dos.centerYaw);
    EXPECT_EQ(DosCfg.centerPitch, dos.centerPitch);
    // Level 7 gives 5000 * (7 + 1) = 40000. The derived values are not in the file, so this shows
    // that reading a level works them out again. Weapon level 0 on the next line gives -1, the
    // value for none.
    EXPECT_EQ(DosCfg.derived[STEREO_SIMULEYES].interaxial, 40000);
    EXPECT_EQ(DosCfg.derived[STEREO_EYEFX].weapon, -1);
    EXPECT_EQ(CfgSound.samplingRate, 22050);
    EXPECT_EQ(CfgSound.volumeNature, 9);
    EXPECT_EQ(CfgSound.phoneNEmit, 2);
    // The keys of a line go into the slots in turn.
    EXPECT_EQ(fake.actions, (std::vector<std::string>{"Fire Ctrl Space - -", "Jump - - - -"}));
    // The video mode is missing from this list because the reader handles that line itself; the
    // other graphics line goes to the game's setter.
    EXPECT_EQ(fake.graphics, (std::vector<std::string>{"ScreenSize=6"}));
    ASSERT_EQ(UserConfig_Save(0), 1);
    EXPECT_EQ(Text(dir.Read("user1.cfg")), kUserFile);
    // Index -1 means that no player is chosen, and saving then returns 0.
    EXPECT_EQ(UserConfig_Save(-1), 0);
}

namespace {

// A player's file as a Windows program saves it: keys of its own in the sections both builds have,
// and its window's video mode, which this build neither reads nor writes.
const char* const kWindowsUserFile = "controls MouseSensitivityX         7\r\n"
                                     "\r\n"
                                     "net PlayerColor          5\r\n"
                                     "\r\n"
                                     "sound VolumeMaster         12\r\n"
                                     "sound S3DMode              Software\r\n"
                                     "sound SpeakerType          Headphones\r\n"
                                     "sound PhoneMode            1\r\n"
                                     "\r\n"
                                     "graphics VideoMode           640x480\r\n"
                                     "graphics ObjectsDetail       0\r\n"
                                     "graphics LightAndShadows     0\r\n"
                                     "graphics Gamma               8\r\n"
                                     "\r\n";

// Splits at CR LF and keeps empty lines as empty strings. Text after the last CR LF is dropped:
// "a\r\n\r\nb" gives "a" and "" but no "b". Callers that look for a line therefore need it to be
// properly ended.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

} // namespace

// Reads a file with foreign lines, changes two settings and saves. The save has to work as a
// merge: known keys are rewritten in place, missing ones are added to their section, and lines
// that this build has no use for stay put.
TEST_F(DosSetup, SavingAPlayersFileKeepsWhatAWindowsProgramSaved) {
    dir.Write("user1.cfg", std::string(kWindowsUserFile));
    LoadDefaultConfig();
    ASSERT_EQ(ReadConfig("user1.cfg"), 1);
    EXPECT_EQ(UserCfg.PlayerColor, 5) << "the keys both builds have are read";
    EXPECT_EQ(UserCfg.VideoMode, 1) << "the window's mode is not this build's";
    UserCfg.VideoMode = Mode("VESA2_640x480");
    StereoLevel_Set(STEREO_VFX1, LEVEL_BRIGHTNESS, 9);
    ASSERT_EQ(UserConfig_Save(0), 1);
    const std::string text = Text(dir.Read("user1.cfg"));
    const std::vector<std::string> lines = CrLfLines(text);
    // The Windows program's own lines, each in its place: in their order, this build's video mode
    // beside the window's.
    const std::vector<std::string> kept = {
        "sound S3DMode              Software", "sound SpeakerType          Headphones",
        "sound PhoneMode            1",        "graphics VideoMode           640x480",
        "graphics ObjectsDetail       0",      "graphics LightAndShadows     0",
        "graphics Gamma               8",
    };
    // Each line must be found strictly after the one before it. Starting at the first line works
    // because the file opens with a controls line, which is not in the kept list.
    auto previous = lines.begin();
    for (const std::string& line : kept) {
        const auto at = std::find(lines.begin(), lines.end(), line);
        // Stops the test before the position is used, since a lost line would otherwise become the
        // starting point of the next comparison.
        ASSERT_NE(at, lines.end()) << "lost: " << line << "\n" << text;
        EXPECT_GT(at, previous) << "out of its place: " << line << "\n" << text;
        previous = at;
    }
    // The search matches the complete line, spacing included, so it finds the window's mode and
    // not this build's, which has the same section and key. The loop above has already made sure
    // that the line is there.
    const auto window = std::find(lines.begin(), lines.end(), "graphics VideoMode           640x480");
    EXPECT_EQ(*(window + 1), "graphics VideoMode            VESA2_640x480") << text;
    // ColorNames was not in the file before. It has to follow PlayerColor directly, which shows
    // that new keys go into the existing net section and not to the end of the file.
    EXPECT_NE(text.find("net PlayerColor          5\r\nnet ColorNames"), std::string::npos) << text;
    EXPECT_NE(text.find("VFX1 Brightness              9\r\n"), std::string::npos) << text;
    // this build reads back its own video mode, not the window's
    LoadDefaultConfig();
    // The file now has two VideoMode lines. Loading the defaults first puts the mode back to 1, so
    // the right answer can come only from this build's own line.
    ASSERT_EQ(ReadConfig("user1.cfg"), 1);
    EXPECT_EQ(UserCfg.VideoMode, Mode("VESA2_640x480"));
    EXPECT_EQ(DosCfg.level[STEREO_VFX1][LEVEL_BRIGHTNESS], 9);
    ASSERT_EQ(UserConfig_Save(0), 1);
    EXPECT_EQ(Text(dir.Read("user1.cfg")), text) << "saved again, nothing moves";
}

namespace {

// The lines of text whose section and key (words 0 and 1) are those of line.
std::vector<std::string> KeyLines(const std::string& text, const std::string& line) {
    // Only the first two words are split off, so the value plays no part in the match. The result
    // keeps the order of the file and holds duplicates, which lets callers check both the place
    // and the number of lines.
    const CfgWords key = Cfg_SplitWords(line.c_str(), 2);
    std::vector<std::string> found;
    for (const std::string& one : CrLfLines(text)) {
        const CfgWords w = Cfg_SplitWords(one.c_str(), 2);
        if (StrIEq(w.At(0), key.At(0)) && StrIEq(w.At(1), key.At(1))) {
            found.push_back(one);
        }
    }
    return found;
}

} // namespace

// The player's file as a Windows program left it, with values of the keys both kinds write that this
// build adjusts to itself: its sound plays at one of its own rates, sample sizes and channel
// counts; no joystick here switches it off. Taking the player and saving keeps the Windows
// program's values unless the player changed them here; this build's own CD volume -1 (the
// drive's) comes back as it was.
TEST_F(DosSetup, AWindowsProgramsValuesThisBuildOnlyAdjustedStay) {
    // The file's line, the change made in the sound settings, and the one line with the same
    // section and key that must be there after saving.
    struct Case {
        const char* line; // in the file before
        SoundSettings change;
        const char* saved; // the line after this build saved
    };
    // A field of -1 asks the sound layer for no change, so kNone stands for a player who touched
    // nothing. The two copies below each set a single field and leave the other twelve alone.
    constexpr SoundSettings kNone = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    SoundSettings rate = kNone;
    rate.samplingRate = 11025;
    SoundSettings cd = kNone;
    cd.volumeCD = 6;
    // An unchanged value keeps its old line to the last blank, even where the sound layer runs at
    // something else. A changed one is written anew in this build's own layout: 48000 becomes
    // 11025 with the writer's own padding.
    const Case cases[] = {
        {"sound SamplingRate         48000", kNone, "sound SamplingRate         48000"},
        {"sound SamplingRate         48000", rate, "sound SamplingRate          11025"},
        {"sound BitsPerSample        24", kNone, "sound BitsPerSample        24"},
        {"sound UseStereo            2", kNone, "sound UseStereo            2"},
        {"controls JoystickEnabled           1", kNone, "controls JoystickEnabled           1"},
        {"sound VolumeCD                 -1", kNone, "sound VolumeCD                 -1"},
        {"sound VolumeCD                 -1", cd, "sound VolumeCD                  6"},
    };
    for (const Case& c : cases) {
        // Gives each round a fresh sound layer and no current player. Otherwise the rate or CD
        // volume of the row before would still be in force, and slot 0 would already be the
        // current player when SetCurUser is called.
        Snd_TestReset();
        Users_SetCurrent(-1);
        UserChangeName(0, "Ann");
        // The PlayerColor line is there as a check that the file was read at all, since a skipped
        // file would leave the tested line untouched and pass.
        dir.Write("user1.cfg", "net PlayerColor          3\r\n" + std::string(c.line) + "\r\n");
        SetCurUser(0, 0);
        EXPECT_EQ(UserCfg.PlayerColor, 3);
        // the sound screen's change, as its exit applies it
        ASSERT_EQ(Snd_InitSound(-1, &c.change), 1);
        ASSERT_EQ(UserConfig_Save(0), 1);
        const std::string text = Text(dir.Read("user1.cfg"));
        // Comparing with a list of one also rules out a second line for the same key being added
        // beside the old one.
        EXPECT_EQ(KeyLines(text, c.line), std::vector<std::string>{c.saved}) << c.line << ":\n" << text;
    }
}

// Both kinds' VideoMode lines in either order: this build reads its own, and saving leaves the
// Windows program's line and one line of its own, the mode in force, in place of every old one of
// its form, this machine's or not.
TEST_F(DosSetup, OwnVideoModeReadAndSavedWhicheverLineComesFirst) {
    const std::string window = "graphics VideoMode           640x480";
    const std::string mine = "graphics VideoMode            VESA2_640x480";
    // Has the form of this build's mode names but is not in the machine's list. It must still be
    // recognised as this build's line when saving, or the file would gather one dead line for each
    // adapter it has seen.
    const std::string stale = "graphics VideoMode            VESA2_1280x1024";
    EXPECT_LT(V_FindModeByID("VESA2_1280x1024"), 0) << "a mode this machine lacks";
    struct Case {
        std::vector<std::string> old;
        std::vector<std::string> saved;
    };
    // The new line takes the place of the first old line of this build's form, and later ones go.
    // In the last row the stale line comes first, so the saved mode stands before the window's
    // line and the third line disappears.
    const Case cases[] = {
        {{window, mine}, {window, mine}},        {{mine, window}, {mine, window}},
        {{stale, window}, {mine, window}},       {{window, stale}, {window, mine}},
        {{stale, window, mine}, {mine, window}},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& line : c.old) {
            text += line + "\r\n";
        }
        dir.Write("user1.cfg", text);
        LoadDefaultConfig();
        const bool ownThere = std::find(c.old.begin(), c.old.end(), mine) != c.old.end();
        ASSERT_EQ(ReadConfig("user1.cfg"), 1);
        // With no usable line of its own, the reader leaves the default mode 1: neither the
        // window's mode nor the stale one may change it.
        EXPECT_EQ(UserCfg.VideoMode, ownThere ? Mode("VESA2_640x480") : 1) << text;
        // Set by hand because in the rows without a usable own line the reader has left mode 1,
        // which would be saved under another name.
        UserCfg.VideoMode = Mode("VESA2_640x480");
        ASSERT_EQ(UserConfig_Save(0), 1);
        EXPECT_EQ(KeyLines(Text(dir.Read("user1.cfg")), window), c.saved) << text;
    }
}

// Runs single lines through ReadConfig, then one file of awkward strings and keys through
// UserConfig_Load, which also puts the settings into force.
TEST_F(DosSetup, UserLinesAreClampedAndSetterKeysIgnoreCodes) {
    struct Case {
        const char* line;
        // A plain function without captures, called after the file has been read, so that one
        // table can look into UserCfg, CfgSound and DosCfg.
        int32_t (*value)();
        int32_t expected;
    };
    // Three rules meet here. Plain numbers are clamped, as VolumeCD 99 to 15. Stereo levels and
    // the smoothing outside their range become the device's default instead: interaxial 12 gives
    // 5, not 11, and negative numbers do not act as step codes. VFX1 HeadTracking takes every
    // tested value but 0 as on, so -3 gives 1, while Redbook -7 is clamped to 0. A key its section
    // does not have, such as EyeFx HTrackCenterYaw, changes nothing.
    const Case cases[] = {
        {"sound BitsPerSample 12", [] { return CfgSound.bitsPerSample; }, 8},
        {"sound BitsPerSample 16", [] { return CfgSound.bitsPerSample; }, 16},
        {"sound BitsPerSample 40", [] { return CfgSound.bitsPerSample; }, 16},
        {"sound BitsPerSample 3", [] { return CfgSound.bitsPerSample; }, 8},
        {"sound SamplingRate 100", [] { return CfgSound.samplingRate; }, 5000},
        {"sound SamplingRate 60000", [] { return CfgSound.samplingRate; }, 50000},
        {"sound VolumeCD 99", [] { return CfgSound.volumeCD; }, 15},
        {"sound VolumeCD -1", [] { return CfgSound.volumeCD; }, -1},
        {"sound VolumeCD -9", [] { return CfgSound.volumeCD; }, -1},
        {"sound Redbook -7", [] { return CfgSound.redbook; }, 0},
        {"net PhoneNEmit 0", [] { return CfgSound.phoneNEmit; }, 1},
        {"net PhoneMode 3", [] { return CfgSound.phoneMode; }, 2},
        {"net PlayerColor 16", [] { return UserCfg.PlayerColor; }, 15},
        {"net HumanMarker x", [] { return UserCfg.HumanMarker; }, 0},
        {"controls MouseSensitivityY 12", [] { return UserCfg.MouseSensitivityY; }, 11},
        {"SimulEyes Interaxial -4", [] { return DosCfg.level[STEREO_SIMULEYES][LEVEL_INTERAXIAL]; }, 5},
        {"SimulEyes Interaxial 12", [] { return DosCfg.level[STEREO_SIMULEYES][LEVEL_INTERAXIAL]; }, 5},
        {"SimulEyes Interaxial 11", [] { return DosCfg.derived[STEREO_SIMULEYES].interaxial; }, 60000},
        {"simuleyes CONVERGENCE 3", [] { return DosCfg.derived[STEREO_SIMULEYES].convergence; }, 6},
        {"3DSET Weapon 2", [] { return DosCfg.derived[STEREO_3DSET].weapon; }, 4},
        {"SimulEyes HiRefresh 2", [] { return DosCfg.simulEyesHiRefresh; }, 1},
        {"SimulEyes Brightness 2", [] { return DosCfg.level[STEREO_SIMULEYES][LEVEL_BRIGHTNESS]; }, 0},
        {"VFX1 HTrackCenterYaw 40000", [] { return DosCfg.centerYaw[STEREO_VFX1]; }, 32767},
        {"VFX1 HeadTracking -3", [] { return DosCfg.vfx1HeadTracking; }, 1},
        {"VFX1 HeadTracking 0", [] { return DosCfg.vfx1HeadTracking; }, 0},
        {"VFX1 HeadTracking 7", [] { return DosCfg.vfx1HeadTracking; }, 1},
        {"VFX1 Brightness 11", [] { return DosCfg.level[STEREO_VFX1][LEVEL_BRIGHTNESS]; }, 11},
        {"iGlasses HTrackingSmooth 8", [] { return DosCfg.iGlassesSmooth; }, 4},
        {"iGlasses HTrackingSmooth 7", [] { return DosCfg.iGlassesSmooth; }, 7},
        {"iGlasses HTrackingSmooth -4", [] { return DosCfg.iGlassesSmooth; }, 4},
        {"EyeFx HTrackCenterYaw 9", [] { return DosCfg.centerYaw[STEREO_EYEFX]; }, 0},
        {"graphics VideoMode vesa2_640x480", [] { return UserCfg.VideoMode; }, -2},
        {"graphics VideoMode NoSuchMode", [] { return UserCfg.VideoMode; }, 1},
        {"nosection VideoMode VESA2_640x480", [] { return UserCfg.VideoMode; }, 1},
    };
    for (const Case& c : cases) {
        LoadDefaultConfig();
        dir.Write("user1.cfg", std::string(c.line));
        ASSERT_EQ(ReadConfig("user1.cfg"), 1);
        // The index of a mode is known only once the machine runs, so the table holds -2 as a
        // marker, and it is replaced here.
        const int32_t expected = c.expected == -2 ? Mode("VESA2_640x480") : c.expected;
        EXPECT_EQ(c.value(), expected) << c.line;
    }

    // Names and messages from quotes, cut and cleaned; an empty name is "No Name" once loaded.
    dir.Write("user1.cfg", std::string("net PlayerName \"\"\r\n"
                                       "net HostName   \"  a\"b \x01very long name indeed\"\r\n"
                                       "net Message2   \"  spaced  out  \" tail\r\n"
                                       "net Message3   \"no end\r\n"
                                       "action Fire A B C D E F G\r\n"
                                       "controls JoystickEnabled -1\r\n"
                                       "controls JoystickEnabled 1\r\n"));
    // Loads slot 0 from user1.cfg. This call is used rather than ReadConfig because the
    // replacement of an empty name belongs to loading a player.
    UserConfig_Load(0);
    EXPECT_STREQ(UserCfg.PlayerName, "No Name");
    // The quote inside the name does not end it. The first 15 characters are two blanks, a, a
    // quote, b, a blank, the control character and "very lon"; taking out the outer blanks, the
    // quote and the control character leaves these 11.
    EXPECT_STREQ(UserCfg.HostName, "ab very lon"); // cut to 15 before the cleaning
    // The outer blanks go and the inner double blank stays; the word after the closing quote is
    // ignored. The message on the next line has no closing quote and is read as empty.
    EXPECT_STREQ(UserCfg.Message[1], "spaced  out");
    EXPECT_STREQ(UserCfg.Message[2], "");
    // An action has four key slots, so E, F and G are dropped.
    EXPECT_EQ(fake.actions, (std::vector<std::string>{"Fire A B C D"}));
    // The fixture records codes from 0 up, so the -1 line leaves no entry whichever way it is
    // handled; what is checked is that the 1 arrives exactly once.
    EXPECT_EQ(fake.joystickSet, (std::vector<int>{1}));
}

// Checks the setter's answers first and then the values derived from the levels. The later checks
// use what the two tables leave behind in DosCfg, so the order of the rows matters.
TEST_F(DosSetup, LevelSettersStepWithinTheirRangeAndDeriveTheirValues) {
    LoadDefaultConfig();
    struct Case {
        int device, kind, start, code, level;
    };
    // Steps stop at 0 and 11 and do not wrap. Asking returns the level unchanged. A code that is
    // neither a level nor a known step, such as 12 or -5, sets the device's default: 10 for the
    // convergence of VFX1 and 1 for its weapon.
    const Case cases[] = {
        {STEREO_VFX1, LEVEL_INTERAXIAL, 11, CFG_STEP_UP, 11},
        {STEREO_VFX1, LEVEL_INTERAXIAL, 10, CFG_STEP_UP, 11},
        {STEREO_VFX1, LEVEL_INTERAXIAL, 0, CFG_STEP_DOWN, 0},
        {STEREO_VFX1, LEVEL_INTERAXIAL, 1, CFG_STEP_DOWN, 0},
        {STEREO_VFX1, LEVEL_INTERAXIAL, 7, CFG_ASK, 7},
        {STEREO_VFX1, LEVEL_INTERAXIAL, 7, CFG_DEFAULT, 3},
        {STEREO_VFX1, LEVEL_CONVERGENCE, 7, 12, 10},
        {STEREO_VFX1, LEVEL_WEAPON, 7, -5, 1},
        {STEREO_IGLASSES, LEVEL_CONVERGENCE, 0, CFG_DEFAULT, 11},
        {STEREO_3DSET, LEVEL_INTERAXIAL, 2, CFG_DEFAULT, 5},
        {STEREO_EYEFX, LEVEL_BRIGHTNESS, 0, CFG_DEFAULT, 4},
    };
    for (const Case& c : cases) {
        // The same setter puts the starting level in place, since a number from 0 to 11 is taken
        // as the level itself.
        StereoLevel_Set(c.device, c.kind, c.start);
        EXPECT_EQ(StereoLevel_Set(c.device, c.kind, c.code), c.level)
            << c.device << "/" << c.kind << " " << c.code;
    }
    // The derived values of every level, from the rules (interaxial 5000 steps, convergence
    // 2 steps, weapon 4 steps from level 1, none at level 0).
    struct Derived {
        int level;
        int32_t interaxial, convergence, weapon;
    };
    // Level 3 gives 5000 * (3 + 1) = 20000, 2 * 3 = 6 and 4 * (3 - 1) = 8. Levels 0 and 1 are both
    // listed because the weapon's value changes its meaning there: -1 is none, 0 is the first real
    // step.
    const Derived table[] = {
        {0, 5000, 0, -1}, {1, 10000, 2, 0}, {2, 15000, 4, 4}, {3, 20000, 6, 8}, {11, 60000, 22, 40}};
    for (const Derived& d : table) {
        // Relies on the kinds being numbered in a row with LEVEL_CONVERGENCE between these two; a
        // new kind placed among them would be set here as well.
        for (int kind = LEVEL_INTERAXIAL; kind <= LEVEL_WEAPON; kind++) {
            StereoLevel_Set(STEREO_3DSET, kind, d.level);
        }
        const StereoValues v = DosCfg.derived[STEREO_3DSET];
        EXPECT_EQ(v.interaxial, d.interaxial) << d.level;
        EXPECT_EQ(v.convergence, d.convergence) << d.level;
        EXPECT_EQ(v.weapon, d.weapon) << d.level;
    }
    DosVideoServices video{};
    DosCfg_FillVideoServices(&video);
    // The 60000 is level 11, left by the last row of the table above, and the brightness 4 is the
    // default set by the last row of the first table. A row added at the end of either table may
    // change these numbers.
    EXPECT_EQ(video.Stereo(STEREO_3DSET).interaxial, 60000);
    EXPECT_EQ(video.DeviceBrightness(STEREO_EYEFX), 4);

    // The smoothing level stays in 0..7 and goes to the tracker when it changes.
    EXPECT_EQ(iGlasses_SetSmooth(7), 7);
    EXPECT_EQ(iGlasses_SetSmooth(CFG_STEP_UP), 7);
    EXPECT_EQ(iGlasses_SetSmooth(0), 0);
    EXPECT_EQ(iGlasses_SetSmooth(CFG_STEP_DOWN), 0);
    // The level 8 is out of range and gives the default 4, unlike the step up from 7, which stays
    // at 7.
    EXPECT_EQ(iGlasses_SetSmooth(8), 4);
}

// Port numbers run round through 0..4, where 0 is no port. Choosing a real port sets the address
// and IRQ that belong to it; the IRQ can then be stepped by itself, while the address can only be
// asked for.
TEST_F(DosSetup, TheTrackerPortItemsWrapAndAnUnknownCodeIsAFault) {
    LoadDefaultGlobalConfig();
    ActionsAfterLoadingGlobalConfig();
    EXPECT_EQ(iGlasses_Port(CFG_STEP_DOWN), 4);
    EXPECT_EQ(iGlasses_Addr(CFG_ASK), 0x2E8);
    EXPECT_EQ(iGlasses_IRQ(CFG_ASK), 3);
    EXPECT_EQ(iGlasses_Port(CFG_STEP_UP), 0);
    EXPECT_EQ(iGlasses_Addr(CFG_ASK), 0x2E8) << "no port keeps the address";
    EXPECT_EQ(iGlasses_Port(CFG_STEP_UP), 1);
    EXPECT_EQ(iGlasses_Addr(CFG_ASK), 0x3F8);
    struct IrqCase {
        int32_t from;
        int code;
        int32_t to;
    };
    // The steps run round through 2, 3, 4, 5 and 7. A value outside that list acts as an entry of
    // it first: 6 as 5, so up gives 7 and down gives 4; -1 as 2, so up gives 3; 12 as 7, so down
    // gives 5.
    const IrqCase irqs[] = {{4, CFG_STEP_UP, 5},   {7, CFG_STEP_UP, 2},   {2, CFG_STEP_DOWN, 7},
                            {6, CFG_STEP_UP, 7},   {6, CFG_STEP_DOWN, 4}, {-1, CFG_STEP_UP, 3},
                            {12, CFG_STEP_DOWN, 5}};
    for (const IrqCase& c : irqs) {
        // Written directly because the starting values include ones that choosing a port does not
        // give.
        TrackerPort.irq = c.from;
        EXPECT_EQ(iGlasses_IRQ(c.code), c.to) << c.from << " " << c.code;
    }
    // A plain number is not a code for these items, and neither is a step for the address or the
    // default for the IRQ. Fatal runs the call and returns the text that the fixture's error
    // handler throws, or "no report" when the call comes back normally.
    EXPECT_EQ(Fatal([] { iGlasses_Port(0); }), "i-glasses! port");
    EXPECT_EQ(Fatal([] { iGlasses_Addr(CFG_STEP_UP); }), "i-glasses! addr");
    EXPECT_EQ(Fatal([] { iGlasses_IRQ(CFG_DEFAULT); }), "i-glasses! IRQ");
}

// A player's file taken puts its settings in force: the mouse sensitivities stepped from the input
// layer's to the file's, the key bindings, and the file's video mode switched as the video-mode
// screen switches it, between the picture settings' steps before and after a switch. What ends in
// the settings is what is in force: a mode the adapter refuses leaves the one in force before.
TEST_F(DosSetup, APlayersFileTakenPutsItsSettingsInForce) {
    struct Case {
        const char* file;
        int gameState, water;
        std::vector<std::string> steps;
        const char* mode; // in force afterwards
        int scalers;
    };
    // The sensitivities start at 5, so the file's 9 and 0 must reach the input layer as steps of
    // +4 and -5.
    const std::string mouse = "controls MouseSensitivityX 9\r\ncontrols MouseSensitivityY 0\r\n";
    // The second row names the mode that is already in force, so there is no "mode" step, yet the
    // steps before and after still run. In the third row the step is recorded, since the mode was
    // asked for, but the adapter refuses 800x600 and VGA_320x200 stays.
    const Case cases[] = {
        {"graphics VideoMode VESA2_640x480\r\n",
         GS_MENUS,
         0,
         {"mouseX 4", "mouseY -5", "controls", "before", "mode VESA2_640x480", "after"},
         "VESA2_640x480",
         0},
        {"graphics VideoMode VGA_320x200\r\n",
         GS_MENUS,
         0,
         {"mouseX 4", "mouseY -5", "controls", "before", "after"},
         "VGA_320x200",
         0},
        {"graphics VideoMode VESA2_800x600\r\n",
         GS_MENUS,
         0,
         {"mouseX 4", "mouseY -5", "controls", "before", "mode VESA2_800x600", "after"},
         "VGA_320x200",
         0},
        // in a battle with water the view follows the water, as after the screen's switch
        {"graphics VideoMode VESA2_640x480\r\n",
         GS_BATTLE,
         1,
         {"mouseX 4", "mouseY -5", "controls", "before", "mode VESA2_640x480", "after"},
         "VESA2_640x480",
         1},
    };
    UserChangeName(0, "Ann");
    for (const Case& c : cases) {
        // Puts every row back to the same mode. Without it the first row's mode would still be in
        // force, and the second row would see a switch it does not expect.
        ASSERT_EQ(V_SetVideoMode(Mode("VGA_320x200")), 1);
        fake.mouseX = fake.mouseY = 5;
        fake.steps.clear();
        fake.scalers = 0;
        fake.gameState = c.gameState;
        fake.water = c.water;
        dir.Write("user1.cfg", mouse + c.file);
        UserConfig_Load(0);
        EXPECT_EQ(fake.steps, c.steps) << c.file;
        EXPECT_STREQ(V_GetVideoModeID(V_GetCurrentMode()), c.mode) << c.file;
        // After a refused mode the settings must name the mode really in force; otherwise the next
        // save would write the refused one to the player's file.
        EXPECT_EQ(UserCfg.VideoMode, V_GetCurrentMode()) << c.file;
        EXPECT_EQ(fake.mouseX, 9) << c.file;
        EXPECT_EQ(fake.mouseY, 0) << c.file;
        EXPECT_EQ(UserCfg.MouseSensitivityX, 9) << c.file;
        EXPECT_EQ(fake.scalers, c.scalers) << c.file;
    }
    // A sensitivity the input layer does not take: the settings hold the one in force.
    fake.steps.clear();
    // The layer stands at 9, so 14 asks for a step of 5. The fixture accepts results within 0..11
    // and keeps 9, which is then copied back into the settings. The vertical sensitivity already
    // agrees, so it gets no step.
    UserCfg.MouseSensitivityX = 14;
    SynchronizeCfgWithCurrentState();
    EXPECT_EQ(fake.steps, (std::vector<std::string>{"mouseX 5", "controls", "before", "after"}));
    EXPECT_EQ(UserCfg.MouseSensitivityX, 9);

    // Another player chosen: his file's mode comes into force, and the one before him had his saved.
    UserChangeName(1, "Bob");
    dir.Write("user2.cfg", std::string("graphics VideoMode VGAX_320x240\r\n"));
    // Makes Ann current without choosing her through SetCurUser, so that the next call has a
    // player to leave and save.
    Users_SetCurrent(0);
    SetCurUser(1, 1);
    EXPECT_STREQ(V_GetVideoModeID(V_GetCurrentMode()), "VGAX_320x240");
    // The old file had a single blank before the mode, so finding the padded line proves that the
    // file was rewritten. It also fixes the order: Ann is saved before Bob's mode comes into
    // force, or her file would name VGAX_320x240.
    EXPECT_NE(Text(dir.Read("user1.cfg")).find("graphics VideoMode            VESA2_640x480\r\n"),
              std::string::npos);
}

// Walks through players with and without a file. Reading a file replaces the settings; a missing
// file leaves those in memory as they are, so the player taken inherits whatever was in force.
TEST_F(DosSetup, SwitchingPlayersKeepsSettingsOfAPlayerWithoutAFile) {
    UserChangeName(0, "Ann");
    UserChangeName(2, "Bob");
    dir.Write("user1.cfg", std::string("net PlayerColor 4\r\nVFX1 Brightness 9\r\n"));
    // The slot number is stored as four bytes, lowest first, and counts from 0. Slot 2 therefore
    // belongs to user3.cfg.
    dir.Write("lastuser.dat", std::vector<uint8_t>{2, 0, 0, 0});
    SaveUsersList();
    LoadUsersList();
    LoadDefaultConfig();
    // lastuser.dat names slot 2, which holds Bob; Bob has no file: the defaults stay.
    EXPECT_EQ(TryToActivizeLastPlayedUser(), 1);
    EXPECT_EQ(CurUser(), 2);
    EXPECT_EQ(UserCfg.PlayerColor, 0);
    // The 1 asks for the player being left to be saved first. Bob gets his user3.cfg this way, and
    // it holds the defaults he was playing with.
    SetCurUser(0, 1);
    EXPECT_EQ(CurUser(), 0);
    EXPECT_EQ(UserCfg.PlayerColor, 4);
    EXPECT_EQ(DosCfg.level[STEREO_VFX1][LEVEL_BRIGHTNESS], 9);
    EXPECT_TRUE(dir.Read("user3.cfg").size() > 0) << "Bob's settings were saved on leaving";
    // The switch above has just created this file. It has to go, or the return to Bob would read
    // it and Ann's colour would not stay.
    std::filesystem::remove(dir.Path() / "user3.cfg");
    // Back to Bob without a file: Ann's settings stay and are later saved as Bob's.
    SetCurUser(2, 1);
    EXPECT_EQ(UserCfg.PlayerColor, 4);
    ASSERT_EQ(UserConfig_Save(CurUser()), 1);
    EXPECT_NE(Text(dir.Read("user3.cfg")).find("net PlayerColor          4\r\n"), std::string::npos);
    // Of the three changes of player so far, only the one to Ann found a file, so the key bindings
    // were put in force once.
    EXPECT_EQ(fake.syncs, 1);

    // lastuser.dat naming an empty slot: the first player; none at all: no player, result 0.
    dir.Write("lastuser.dat", std::vector<uint8_t>{5, 0, 0, 0});
    EXPECT_EQ(ReadNumberOfLastPlayedUser(), 0);
    // Two bytes are too few for the number. That is treated like a slot without a player, and the
    // first player is taken.
    dir.Write("lastuser.dat", std::vector<uint8_t>{2, 0});
    EXPECT_EQ(ReadNumberOfLastPlayedUser(), 0);
    // An empty name clears the slot. With both names gone no player is left to fall back on, which
    // is what makes the result -1.
    UserChangeName(0, "");
    UserChangeName(2, "");
    EXPECT_EQ(ReadNumberOfLastPlayedUser(), -1);
    Users_SetCurrent(-1);
    LoadDefaultConfig();
    EXPECT_EQ(TryToActivizeLastPlayedUser(), 0);
    EXPECT_EQ(CurUser(), -1);
    // A new player now starts with the start-up's defaults: his names are at once what his file
    // gives back on the next start.
    UserChangeName(1, "Cid");
    // No player is current, so there is nobody to save, and Cid has no file to read. The names
    // checked below must therefore already be right in the defaults left by the failed start
    // above.
    SetCurUser(1, 1);
    EXPECT_STREQ(UserCfg.HostName, "No Name");
    EXPECT_STREQ(UserCfg.PlayerName, "No Name");
}
