// The settings files: line format, golden bytes, round trips, clamping and damaged files.
#include "base/cfgline.h"
#include "base/gamestate.h"
#include "base/sfs.h"
#include "common/text.h"
#include "render/2d/layer2d.h"
#include "render/picsettings.h"
#include "render/shared/view.h"
#include "shell/core/config.h"
#include "shell/core/statevars.h"
#include "shell/shared/cdmusic.h"
#include "shell/shared/controllers.h"
#include "shell/userlist/userlist.h"
#include "shell/win/sfxsettings.h"
#include "tests/render/video_fixture.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/screens.h"
#include "tools/mkdata/texts.h"
#include "world/core/camera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes settings files into a scratch directory, reads them with the program's own readers and
// checks both the settings and the bytes saved back. kuv.cfg goes through GlobalCfg; a player's
// file goes through UserCfg, GraphicsCfg and SndInForce. These are globals, so tests load defaults
// before a read, and several put shared state back at the end. A save merges into the file already
// there: lines of unknown keys stay in place, and a key this build writes keeps one line. The
// helpers turn a saved file into lines that can be compared.
std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Gives the lines without their ends. A final CR LF adds no extra empty line, and text after the
// last one gets a marker, so a file that stops short cannot equal the expected lines. A lone LF
// does not split.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The first word of a settings line is its section. Without a space, find gives npos and the whole
// line comes back, so an empty line gives an empty word.
std::string FirstWord(const std::string& line) {
    return line.substr(0, line.find(' '));
}

// Fills the player's settings on top of the defaults, many of them with a value at the end of its
// range. Sound and graphics settings get no values of their own here; a test that needs them sets
// them itself.
void SetEveryUserField() {
    LoadDefaultConfig();
    UserConfig& u = UserCfg;
    u.MouseSensitivityX = 11;
    u.MouseSensitivityY = 0;
    u.InvertMouse = 1;
    u.AlwaysRun = 0;
    u.AutoTarget = 0;
    std::strcpy(u.HostName, "Host 15 chars..");
    std::strcpy(u.PlayerName, "\x88\xa3\xe0\xae\xaa"); // CP866 "Игрок"
    u.PlayerColor = 15;
    u.ColorNames = 0;
    u.ShowNames = 0;
    u.HumanMarker = 3;
    u.SoulMarker = 2;
    u.BlackLand = 1;
    for (int i = 0; i < CFG_MESSAGES; i++) {
        std::snprintf(u.Message[i], sizeof u.Message[i], "message %i", i + 1);
    }
    // Message 9 replaces what the loop wrote with text of the full CFG_MESSAGE_LEN, so its end has
    // to be set by hand. The quote in the middle shows that an inner quote in a message survives
    // saving and reading.
    std::memset(u.Message[8], 'm', CFG_MESSAGE_LEN);
    u.Message[8][CFG_MESSAGE_LEN] = 0;
    u.Message[8][40] = '"';
}

} // namespace

TEST(ConfigStrings, TrimQuotesAndRanges) {
    struct Case {
        const char* line;
        int length;
        const char* got;
    };
    // The value runs from the first quote to the last one, so an inner quote is kept and a lone
    // quote gives nothing. The length leaves out the closing zero: 15 characters fit the 16 bytes
    // of out.
    const Case quoted[] = {
        {"net HostName", 15, ""},
        {"net HostName \"only one", 15, ""},
        {"net PlayerName \"a\"b\"", 15, "a\"b"},
        {"net X \"0123456789abcdefXYZ\"", 15, "0123456789abcde"},
        {"net X \"\"", 15, ""},
    };
    for (const Case& c : quoted) {
        char out[16] = "garbage";
        GetStrWithTrunc(out, c.line, c.length);
        EXPECT_STREQ(out, c.got) << c.line;
    }
    // The literal is split after \x01 because c is a hex digit and would otherwise join the
    // escape. AllTrimName also removes quotes and control characters inside the name, whereas
    // AllTrim below leaves inner quotes alone.
    char name[32] = " \t a\"b\x01"
                    "c \r";
    AllTrimName(name);
    EXPECT_STREQ(name, "abc");
    char text[32] = "\x01 keep \"quotes\" \x1f";
    AllTrim(text);
    EXPECT_STREQ(text, "keep \"quotes\"");
    // The cut comes before the trim: the first 15 characters are " net name long ", which trims to
    // 13. Trimming first would have left "net name long e".
    char field[24] = " net name long enough";
    AllTrimNameSafe(field, 15);
    EXPECT_STREQ(field, "net name long");
    EXPECT_EQ(GetNumWithCheckRanges(-3, 0, 11), 0);
    EXPECT_EQ(GetNumWithCheckRanges(40, 0, 11), 11);
    EXPECT_EQ(GetNumWithCheckRanges(7, 0, 11), 7);
}

TEST(ConfigLines, ReadStrLimitsAndEndings) {
    ScratchDir dir;
    std::string longLine(200, 'x');
    // The literal breaks after \x1a, as the a of "after" is a hex digit. The 200 characters have
    // to exceed CFG_LINE_MAX for the cut to be tested.
    dir.Write("lines.cfg", "a\tb\r\n" + longLine +
                               "\nnext\n\x1a"
                               "after\n");
    ASSERT_EQ(OpenFile("lines.cfg"), 1);
    char line[CFG_LINE_MAX + 1];
    EXPECT_EQ(ReadStr(line, CFG_LINE_MAX), 1);
    EXPECT_STREQ(line, "a b");
    EXPECT_EQ(ReadStr(line, CFG_LINE_MAX), 1);
    EXPECT_EQ(std::string(line), longLine.substr(0, CFG_LINE_MAX)) << "the tail is dropped";
    EXPECT_EQ(ReadStr(line, CFG_LINE_MAX), 1);
    EXPECT_STREQ(line, "next") << "the line after a long one is read whole";
    EXPECT_EQ(ReadStr(line, CFG_LINE_MAX), 0) << "Ctrl-Z ends the file";
    EXPECT_EQ(ReadStr(line, CFG_LINE_MAX), 0);
    CloseFile();
    dir.Write("last.cfg", "one\ntwo");
    ASSERT_EQ(OpenFile("last.cfg"), 1);
    EXPECT_EQ(ReadStr(line, CFG_LINE_MAX), 1);
    // The result 0 means that no line follows, not that the buffer is empty. A loop that stops on
    // 0 before looking at the buffer would lose the last line of a file without a final LF.
    EXPECT_EQ(ReadStr(line, CFG_LINE_MAX), 0);
    EXPECT_STREQ(line, "two") << "the last line without LF is still handed over";
    CloseFile();
    EXPECT_EQ(OpenFile("none.cfg"), 0);
}

TEST(GlobalConfigFile, GoldenBytesAndRoundTrip) {
    ScratchDir dir;
    LoadDefaultGlobalConfig();
    GlobalCfg.ComPortNum = 3;
    GlobalCfg.ComPortAddr = 0x2E8;
    GlobalCfg.ComPortIRQ = 7;
    GlobalCfg.ComPortSpeed = 57600;
    GlobalCfg.ComPortUse16550A = 0;
    GlobalCfg.ComPortUseCTS = 0;
    GlobalCfg.ComPortUseDSR = 0;
    GlobalCfg.ComPortUseCD = 0;
    GlobalCfg.ModemTouchTone = 0;
    std::strcpy(GlobalCfg.ModemClearStr, "AT&F");
    // Inner quotes are saved without any escape; reading them back works because the last quote of
    // the line counts as the closing one.
    std::strcpy(GlobalCfg.ModemInitStr, "ATX3 S7=60 \"q\"");
    std::strcpy(GlobalCfg.ModemHangupStr, "+++ATH0");
    std::strcpy(GlobalCfg.PhoneNumber, "5551234");
    ASSERT_EQ(WriteGlobalConfig("kuv.cfg"), 1);
    const GlobalConfig written = GlobalCfg;
    EXPECT_EQ(AsText(dir.Read("kuv.cfg")), "net ComPortNum           3\r\n"
                                           "net ComPortAddr          0x2E8\r\n"
                                           "net ComPortIRQ           7\r\n"
                                           "net ComPortSpeed         57600\r\n"
                                           "net ComPortUse16550A     0\r\n"
                                           "net ComPortUseCTS        0\r\n"
                                           "net ComPortUseDSR        0\r\n"
                                           "net ComPortUseCD         0\r\n"
                                           "net ModemTouchTone       0\r\n"
                                           "net ModemClearStr        \"AT&F\"\r\n"
                                           "net ModemInitStr         \"ATX3 S7=60 \"q\"\"\r\n"
                                           "net ModemHangupStr       \"+++ATH0\"\r\n"
                                           "\r\n");
    LoadDefaultGlobalConfig();
    ASSERT_EQ(ReadGlobalConfig("KUV.CFG"), 1) << "names match ignoring case";
    // Compares the raw bytes of the fields that lie before PhoneNumber, including what stands
    // behind the ends of the strings. A new field has to be placed before PhoneNumber to be
    // covered.
    EXPECT_EQ(std::memcmp(&GlobalCfg, &written, offsetof(GlobalConfig, PhoneNumber)), 0);
    EXPECT_STREQ(GlobalCfg.ModemInitStr, "ATX3 S7=60 \"q\"");
    EXPECT_STREQ(GlobalCfg.PhoneNumber, "") << "the number to dial is never saved";
}

TEST(GlobalConfigFile, ValuesAreHeldToTheirRanges) {
    ScratchDir dir;
    struct Case {
        const char* line;
        int32_t GlobalConfig::*field;
        int32_t expected;
    };
    // A speed goes to the nearest one in the list: 28800 is 9600 away from both 19200 and 38400.
    // Numbers take C's prefixes, so 0x2f8, 760 and the octal 01370 (512 + 192 + 56) are one
    // address. Values past a range stop at its end.
    const Case cases[] = {
        {"net ComPortSpeed 20000", &GlobalConfig::ComPortSpeed, 19200},
        {"net ComPortSpeed 0", &GlobalConfig::ComPortSpeed, 9600},
        {"net ComPortSpeed 28800", &GlobalConfig::ComPortSpeed, 19200}, // halfway: the first wins
        {"net ComPortSpeed 9999999999", &GlobalConfig::ComPortSpeed, 115200},
        {"net ComPortAddr 0x2f8", &GlobalConfig::ComPortAddr, 0x2F8},
        {"net ComPortAddr 760", &GlobalConfig::ComPortAddr, 0x2F8},
        {"net ComPortAddr 01370", &GlobalConfig::ComPortAddr, 0x2F8},
        {"net ComPortAddr 0", &GlobalConfig::ComPortAddr, 1},
        {"net ComPortAddr 0x12345", &GlobalConfig::ComPortAddr, 0xFFFF},
        {"NET comportnum 9", &GlobalConfig::ComPortNum, 4},
        {"net ComPortNum -2", &GlobalConfig::ComPortNum, 1},
        {"net ComPortIRQ 16", &GlobalConfig::ComPortIRQ, 15},
        {"net ComPortUseCTS 5", &GlobalConfig::ComPortUseCTS, 1},
        {"net ModemTouchTone -1", &GlobalConfig::ModemTouchTone, 0},
        {"modem ComPortNum 3", &GlobalConfig::ComPortNum, 1}, // other sections are ignored
    };
    for (const Case& c : cases) {
        dir.Write("g.cfg", std::string(c.line) + "\r\n");
        // Defaults are loaded again for each row, so an ignored line shows the default and not the
        // value of the row before.
        LoadDefaultGlobalConfig();
        ReadGlobalConfig("g.cfg");
        EXPECT_EQ(GlobalCfg.*c.field, c.expected) << c.line;
    }
    LoadDefaultGlobalConfig();
    // Setting the number alone leaves the address and IRQ as the defaults gave them; the call
    // derives both from the number, 0x2F8 and 3 for port 2.
    GlobalCfg.ComPortNum = 2;
    ActionsAfterLoadingGlobalConfig();
    EXPECT_EQ(GlobalCfg.ComPortAddr, 0x2F8);
    EXPECT_EQ(GlobalCfg.ComPortIRQ, 3);
}

TEST(GlobalConfigFile, SerialPortSteps) {
    LoadDefaultGlobalConfig();
    // The code equals 115200 divided by the nearest listed speed: 115000 counts as 115200 and
    // gives 1, 38000 counts as 38400 and gives 3.
    EXPECT_EQ(GetCodeNet_ComPortSpeed(115000), 1);
    EXPECT_EQ(GetCodeNet_ComPortSpeed(38000), 3);
    // The two steps are a pair: the first stores 115200, and the second starts from it. The
    // default has to be the lowest speed for the first step to wrap.
    EXPECT_EQ(ChangeNet_ComPortSpeed(-1), 115200) << "wraps below the first";
    EXPECT_EQ(ChangeNet_ComPortSpeed(1), 9600) << "wraps above the last";
    GlobalCfg.ComPortNum = 4;
    ChangeNet_ComPortNum(1);
    EXPECT_EQ(GlobalCfg.ComPortNum, 1);
    EXPECT_EQ(GlobalCfg.ComPortAddr, 0x3F8);
    EXPECT_EQ(GlobalCfg.ComPortIRQ, 4);
    ChangeNet_ComPortNum(-1);
    EXPECT_EQ(GlobalCfg.ComPortNum, 4);
    EXPECT_EQ(GlobalCfg.ComPortAddr, 0x2E8);
    // Stepping covers 2 to 7 and wraps, though a file may hold up to 15; from 10, outside the
    // steps, it goes to 2.
    const std::pair<int, int> irqSteps[] = {{6, 7}, {7, 2}, {2, 3}, {10, 2}};
    for (auto [from, to] : irqSteps) {
        GlobalCfg.ComPortIRQ = from;
        ChangeNet_ComPortIRQ(1);
        EXPECT_EQ(GlobalCfg.ComPortIRQ, to) << "from IRQ " << from;
    }
}

TEST(UserConfigFile, GoldenBytesOfOwnSectionsAndSectionOrder) {
    ScratchDir dir;
    SetEveryUserField();
    Sound_ResetSettings();
    // These are the sound values in force, which the save writes out. S3DMode and SpeakerGeometry
    // appear in the file as words, here Software for 1 and Default for 0.
    SndInForce.masterVolume = 7;
    SndInForce.s3dMode = 1;
    SndInForce.speakerGeometry = 0;
    ASSERT_EQ(WriteConfig("user1.cfg"), 1);
    Sound_ResetSettings();
    std::string text = AsText(dir.Read("user1.cfg"));
    std::vector<std::string> own, order;
    int actions = 0;
    for (const std::string& line : SplitCrLf(text)) {
        std::string word = FirstWord(line);
        // Action and graphics lines are left out of this comparison, but the empty lines that end
        // their groups are kept.
        if (word == "controls" || word == "state" || word == "net" || word == "sound" || line.empty()) {
            own.push_back(line);
        }
        // Neighbouring lines of one section count once, so a section that came back later in the
        // file would appear twice in order.
        if (order.empty() || order.back() != word) {
            order.push_back(word);
        }
        if (word == "action") {
            // "action", then the action's name padded to 15, in the order of the actions.
            std::string name = CfgNameOfAction(actions++);
            // The prefix of 7 characters and the padded name make 22. Names must not exceed 15
            // characters, as the padding count is unsigned.
            EXPECT_EQ(line.substr(0, 22), "action " + name + std::string(15 - name.size(), ' ')) << line;
        }
    }
    const std::string message9 = std::string(40, 'm') + "\"" + std::string(39, 'm');
    // The doubled empty lines come from the filter: after the controls group stands the end of the
    // action group, and after the sound group that of the graphics group.
    const std::vector<std::string> golden = {
        "controls MouseSensitivityX        11",
        "controls MouseSensitivityY         0",
        "controls InvertMouse               1",
        "controls JoystickEnabled           0",
        "",
        "",
        "state AlwaysRun             0",
        "state AutoTarget            0",
        "",
        "net HostName             \"Host 15 chars..\"",
        "net PlayerName           \"\x88\xa3\xe0\xae\xaa\"",
        "net PlayerColor          15",
        "net ColorNames           0",
        "net ShowNames            0",
        "net HumanMarker          3",
        "net SoulMarker           2",
        "net BlackLand            1",
        "net Message1             \"message 1\"",
        "net Message2             \"message 2\"",
        "net Message3             \"message 3\"",
        "net Message4             \"message 4\"",
        "net Message5             \"message 5\"",
        "net Message6             \"message 6\"",
        "net Message7             \"message 7\"",
        "net Message8             \"message 8\"",
        "net Message9             \"" + message9 + "\"",
        "",
        "sound VolumeMaster         7",
        "sound VolumeCD             15",
        "sound VolumeFX             15",
        "sound VolumeNature         15",
        "sound Redbook              1",
        "sound ContinuousFX         1",
        "sound Nature               1",
        "sound ReverseStereo        0",
        "sound S3DMode              Software",
        "sound SpeakerType          Default",
        "sound SpeakerGeometry      Default",
        "sound Reverberation        0",
        "sound AllSounds3D          0",
        "sound PhoneMode            0",
        "sound PhoneNEmit           1",
        "sound SamplingRate         22050",
        "sound BitsPerSample        16",
        "sound UseStereo            1",
        "",
        "",
    };
    EXPECT_EQ(own, golden);
    EXPECT_EQ(actions, NUM_ACTIONS);
    // Every group ends in an empty line.
    std::vector<std::string> groups;
    for (const std::string& w : order) {
        if (!w.empty()) {
            groups.push_back(w);
        }
    }
    const std::vector<std::string> expected = {"controls", "action", "state", "net", "sound", "graphics"};
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(text.size() >= 2 ? text.substr(text.size() - 4) : "", "\r\n\r\n");
}

TEST(UserConfigFile, NonDefaultValuesReadBackEqual) {
    ScratchDir dir;
    SetEveryUserField();
    ASSERT_EQ(WriteConfig("user3.cfg"), 1);
    const UserConfig written = UserCfg;
    LoadDefaultConfig();
    ASSERT_EQ(ReadConfig("user3.cfg"), 1);
    const UserConfig& u = UserCfg;
    EXPECT_EQ(u.MouseSensitivityX, written.MouseSensitivityX);
    EXPECT_EQ(u.MouseSensitivityY, written.MouseSensitivityY);
    EXPECT_EQ(u.InvertMouse, written.InvertMouse);
    EXPECT_EQ(u.AlwaysRun, written.AlwaysRun);
    EXPECT_EQ(u.AutoTarget, written.AutoTarget);
    EXPECT_STREQ(u.HostName, written.HostName);
    EXPECT_STREQ(u.PlayerName, written.PlayerName);
    EXPECT_EQ(u.PlayerColor, written.PlayerColor);
    EXPECT_EQ(u.ColorNames, written.ColorNames);
    EXPECT_EQ(u.ShowNames, written.ShowNames);
    EXPECT_EQ(u.HumanMarker, written.HumanMarker);
    EXPECT_EQ(u.SoulMarker, written.SoulMarker);
    EXPECT_EQ(u.BlackLand, written.BlackLand);
    // Messages keep an inner quote, which names lose on reading, so message 9 has to come back
    // whole with its quote at index 40.
    for (int i = 0; i < CFG_MESSAGES; i++) {
        EXPECT_STREQ(u.Message[i], written.Message[i]) << "Message" << i + 1;
    }
}

TEST(UserConfigFile, ValuesAreHeldToTheirRanges) {
    ScratchDir dir;
    struct Case {
        const char* line;
        int32_t UserConfig::*field;
        int32_t expected;
    };
    // Digits past the range of an integer still end at the upper limit, blanks and a plus sign
    // before the number are allowed, and words after it are ignored. A key has to match in full
    // and in its own section: PlayerColorX and state PlayerColor change nothing.
    const Case cases[] = {
        {"controls MouseSensitivityX 40", &UserConfig::MouseSensitivityX, 11},
        {"CONTROLS mousesensitivityy -4", &UserConfig::MouseSensitivityY, 0},
        {"controls InvertMouse 2", &UserConfig::InvertMouse, 1},
        {"state AlwaysRun -1", &UserConfig::AlwaysRun, 0},
        {"state AutoTarget 9", &UserConfig::AutoTarget, 1},
        {"net PlayerColor 16", &UserConfig::PlayerColor, 15},
        {"net ColorNames 3", &UserConfig::ColorNames, 1},
        {"net ShowNames -9", &UserConfig::ShowNames, 0},
        {"net HumanMarker 4", &UserConfig::HumanMarker, 3},
        {"net SoulMarker -1", &UserConfig::SoulMarker, 0},
        {"net BlackLand 7", &UserConfig::BlackLand, 1},
        {"  net  \t PlayerColor   +12  trailing words", &UserConfig::PlayerColor, 12},
        {"net PlayerColor 99999999999999999999", &UserConfig::PlayerColor, 15},
        {"net PlayerColor", &UserConfig::PlayerColor, 0},
        {"state PlayerColor 5", &UserConfig::PlayerColor, 0}, // a key of another section
        {"net PlayerColorX 5", &UserConfig::PlayerColor, 0},
    };
    for (const Case& c : cases) {
        dir.Write("u.cfg", std::string(c.line) + "\r\n");
        LoadDefaultConfig();
        // Zeroed so that a line the reader ignores leaves 0, whatever the default colour is.
        UserCfg.PlayerColor = 0;
        ReadConfig("u.cfg");
        EXPECT_EQ(UserCfg.*c.field, c.expected) << c.line;
    }
}

TEST(UserConfigFile, NamesAndDamagedLines) {
    ScratchDir dir;
    const char rawLine[] = "net Message2 \"\x00\x01\xff\x80 x\"\r\n";
    // The length is given because the line holds a zero byte, at which a string made from the
    // pointer would end.
    std::string binary(rawLine, sizeof rawLine - 1);
    // Damage of several kinds stands between good lines, so a bad line must not upset those after
    // it. The 300 characters of Message1 pass the line limit and take the closing quote with them;
    // the 60-character key matches no known one.
    dir.Write("u.cfg", "net HostName no quotes\r\n"
                       "net PlayerName \"a\"b\"\r\n"
                       "net Message1 \"" +
                           std::string(300, 'z') + "\"\r\n" + binary +
                           "net Message3 \"  spaced  \"\r\n"
                           "net " +
                           std::string(60, 'K') +
                           " 5\r\n"
                           "net BlackLand 1");
    LoadDefaultConfig();
    // Gives the name a value, so that the empty result proves the line was read and cleared it.
    std::strcpy(UserCfg.HostName, "old");
    ASSERT_EQ(ReadConfig("u.cfg"), 1);
    EXPECT_STREQ(UserCfg.HostName, "") << "no quotes: empty";
    EXPECT_STREQ(UserCfg.PlayerName, "ab") << "the inner quote is removed from names";
    EXPECT_STREQ(UserCfg.Message[0], "") << "the closing quote was cut off with the tail";
    EXPECT_STREQ(UserCfg.Message[1], "") << "a zero byte ends the line's text";
    EXPECT_STREQ(UserCfg.Message[2], "spaced");
    EXPECT_EQ(UserCfg.BlackLand, 1) << "the last line without LF is read";
    // An empty host name is filled in here, not by ReadConfig, and a name that is set stays.
    SynchronizeCfgWithCurrentState();
    EXPECT_STREQ(UserCfg.HostName, "No Name");
    EXPECT_STREQ(UserCfg.PlayerName, "ab");
}

TEST(UserConfigFile, SavingKeepsTheOldFileWhenItCannotWrite) {
    ScratchDir dir;
    dir.Write("user2.cfg", "old contents\r\n");
    SetEveryUserField();
    {
        constexpr uint64_t kLess = 16; // than the settings take: the write fails as on a full disk
        FileSizeLimit full(kLess);
        testing::internal::CaptureStderr();
        EXPECT_EQ(WriteConfig("user2.cfg"), 0);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(AsText(dir.Read("user2.cfg")), "old contents\r\n");
    // A failed save may leave neither a changed file nor a temporary one beside it.
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "user2.cfg").empty());
    EXPECT_EQ(WriteConfig("USER2.CFG"), 1) << "saved over the existing file of another letter case";
    const std::string saved = AsText(dir.Read("user2.cfg"));
    // 12 characters, CR LF, an empty line and the word controls make 24. The unknown line keeps
    // its place ahead of the settings this build writes.
    EXPECT_EQ(saved.substr(0, 24), "old contents\r\n\r\ncontrols") << "a line of no known section stays";
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "USER2.CFG"));
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "user2.cfg").empty());
}

namespace {

// The lines of a saved file whose section and key are section and key in any letter case.
std::vector<std::string> LinesOfKey(const std::string& text, const char* section, const char* key) {
    std::vector<std::string> found;
    for (const std::string& line : SplitCrLf(text)) {
        const CfgWords w = Cfg_SplitWords(line.c_str(), CFG_USER_WORDS);
        if (StrIEq(w.At(0), section) && StrIEq(w.At(1), key)) {
            found.push_back(line);
        }
    }
    return found;
}

} // namespace

// A picture setting written by hand in another letter case than the program writes it is read,
// and the save puts the program's one line of the key in its place: neither lost nor doubled.
TEST(UserConfigFile, AHandEditedKeyInAnyLetterCaseIsReadAndSavedOnce) {
    ScratchDir dir;
    struct Case {
        const char* line;
        const char* key;
        int32_t GraphicsSettings::*field;
        int32_t value; // none a default
    };
    const Case cases[] = {
        {"graphics gamma 3", "Gamma", &GraphicsSettings::Gamma, 3},
        {"GRAPHICS GAMMA 8", "Gamma", &GraphicsSettings::Gamma, 8},
        {"Graphics gAmMa 0", "Gamma", &GraphicsSettings::Gamma, 0},
        {"graphics landscapedetail 2", "LandscapeDetail", &GraphicsSettings::LandscapeDetail, 2},
        {"graphics LIGHTANDSHADOWS 0", "LightAndShadows", &GraphicsSettings::LightAndShadows, 0},
        {"graphics Gamma 3", "Gamma", &GraphicsSettings::Gamma, 3},
    };
    for (const Case& c : cases) {
        dir.Write("user1.cfg", std::string("# set by hand\r\n") + c.line + "\r\n");
        LoadDefaultConfig();
        ASSERT_EQ(ReadConfig("user1.cfg"), 1) << c.line;
        EXPECT_EQ(GraphicsCfg.*c.field, c.value) << c.line << ": read";
        ASSERT_EQ(WriteConfig("user1.cfg"), 1) << c.line;
        char own[64];
        std::snprintf(own, sizeof own, "graphics %-20s %i", c.key, int(c.value));
        // Comparing the whole list checks three things at once: the line is there, it has the
        // program's spelling and the value read, and no second line of the key stands beside it.
        EXPECT_EQ(LinesOfKey(AsText(dir.Read("user1.cfg")), "graphics", c.key), std::vector<std::string>{own})
            << c.line << ": saved";
    }
    LoadDefaultConfig();
}

// A player's file larger than any settings file (1 MB) is not merged: it stays whole, the save
// reports that it failed, and stderr names the file and says its settings were not saved.
TEST(UserConfigFile, AFileLargerThanOneMegabyteStaysAndTheSaveSaysSo) {
    ScratchDir dir;
    // 18 bytes of setting and 1048576 of filler put the file just past the limit. The filler is
    // one long line, which the reader has to get through without losing the Gamma before it.
    const std::string big = "graphics Gamma 3\r\n" + std::string(size_t(1) << 20, '#');
    dir.Write("user1.cfg", big);
    LoadDefaultConfig();
    ASSERT_EQ(ReadConfig("user1.cfg"), 1);
    EXPECT_EQ(GraphicsCfg.Gamma, 3) << "the file is read";
    // A value unlike the one in the file, so a save that went through would change the bytes.
    GraphicsCfg.Gamma = 7;
    testing::internal::CaptureStderr();
    // The file number is one higher than the player's index: player 0 has user1.cfg.
    const int saved = UserConfig_Save(0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(AsText(dir.Read("user1.cfg")), big);
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "user1.cfg").empty());
    EXPECT_NE(said.find("user1.cfg: the settings were not saved: the file is larger than 1 MB\n"),
              std::string::npos)
        << said;
    LoadDefaultConfig();
}

namespace {

// A player's file and kuv.cfg as a DOS program saves them: its own keys in the sections both
// builds have, and sections of its own, which this build neither reads nor writes.
const char* const kDosUserFile = "controls MouseSensitivityX         7\r\n"
                                 "controls CyberPuckEnabled          1\r\n"
                                 "\r\n"
                                 "net PlayerColor          3\r\n"
                                 "net PhoneMode            2\r\n"
                                 "net PhoneNEmit           3\r\n"
                                 "\r\n"
                                 "sound VolumeMaster             12\r\n"
                                 "\r\n"
                                 "graphics VideoMode            VESA2_640x480\r\n"
                                 "graphics ScreenSize           6\r\n"
                                 "graphics LandscapeDetail      2\r\n"
                                 "graphics Brightness           9\r\n"
                                 "\r\n"
                                 "SimulEyes Interaxial           7\r\n"
                                 "\r\n"
                                 "VFX1 HTrackCenterYaw       100\r\n"
                                 "\r\n"
                                 "iGlasses Brightness         9\r\n"
                                 "\r\n";
// The lines of the file above that a save has to leave alone, in the file's order, which the test
// relies on. PhoneMode and PhoneNEmit are among them because this build writes those keys under
// sound, not net; VideoMode because its value is not in this build's form.
const std::vector<std::string> kDosOnlyLines = {
    "controls CyberPuckEnabled          1", "net PhoneMode            2",
    "net PhoneNEmit           3",           "graphics VideoMode            VESA2_640x480",
    "graphics ScreenSize           6",      "graphics Brightness           9",
    "SimulEyes Interaxial           7",     "VFX1 HTrackCenterYaw       100",
    "iGlasses Brightness         9",
};

// Where each line stands in the file's lines (-1: missing).
std::vector<int> LineIndexes(const std::string& text, const std::vector<std::string>& lines) {
    const std::vector<std::string> all = SplitCrLf(text);
    std::vector<int> at;
    for (const std::string& line : lines) {
        const auto found = std::find(all.begin(), all.end(), line);
        at.push_back(found == all.end() ? -1 : int(found - all.begin()));
    }
    return at;
}

} // namespace

TEST(UserConfigFile, SavingKeepsWhatADosProgramSaved) {
    ScratchDir dir;
    dir.Write("user1.cfg", kDosUserFile);
    LoadDefaultConfig();
    ASSERT_EQ(ReadConfig("user1.cfg"), 1);
    EXPECT_EQ(UserCfg.PlayerColor, 3) << "the keys both builds have are read";
    EXPECT_EQ(GraphicsCfg.LandscapeDetail, 2);
    // One changed key that the DOS file holds and one that it lacks: the first has to replace its
    // old line, the second has to be added.
    UserCfg.PlayerColor = 9;
    GraphicsCfg.LightAndShadows = 0;
    ASSERT_EQ(WriteConfig("user1.cfg"), 1);
    const std::string text = AsText(dir.Read("user1.cfg"));
    const std::vector<int> at = LineIndexes(text, kDosOnlyLines);
    for (size_t i = 0; i < at.size(); i++) {
        EXPECT_GE(at[i], 0) << "lost: " << kDosOnlyLines[i] << "\n" << text;
        // Rising indexes mean that the order is kept; new lines may stand between the old ones.
        EXPECT_TRUE(i == 0 || at[i] > at[i - 1]) << "out of its place: " << kDosOnlyLines[i] << "\n" << text;
    }
    // Index 1 picks the old colour 3, which must be gone; the loop below asks for the lines that
    // must be there.
    EXPECT_EQ(LineIndexes(text, {"net PlayerColor          9", "net PlayerColor          3",
                                 "graphics LightAndShadows      0", "graphics LandscapeDetail      2"})[1],
              -1)
        << "a key both builds have holds this build's value only";
    for (int i : LineIndexes(text, {"net PlayerColor          9", "graphics LightAndShadows      0",
                                    "graphics LandscapeDetail      2"})) {
        EXPECT_GE(i, 0) << text;
    }
    // Nothing changed between the two saves, so a merge that added or moved lines on a further
    // pass would show here.
    ASSERT_EQ(WriteConfig("user1.cfg"), 1);
    EXPECT_EQ(AsText(dir.Read("user1.cfg")), text) << "saved again, nothing moves";
    // this build reads back its own values and none of the DOS program's
    LoadDefaultConfig();
    ASSERT_EQ(ReadConfig("user1.cfg"), 1);
    EXPECT_EQ(UserCfg.PlayerColor, 9);
    EXPECT_EQ(GraphicsCfg.LightAndShadows, 0);
    EXPECT_EQ(UserCfg.VideoMode, 1) << "the DOS program's video mode is not this build's";
}

// The player's file as a DOS program left it, with the keys both kinds write that this build
// adjusts to itself: no joystick here switches it off; a CD volume of -1 (the drive's own) is none
// this build takes. Taking the player (made current, or his settings loaded) and saving keeps the
// DOS program's values unless the player changed them here.
TEST(UserConfigFile, ADosProgramsValuesThisBuildOnlyAdjustedStay) {
    struct Case {
        const char* line;  // the DOS program's
        void (*change)();  // the player's change here, or null
        const char* saved; // the line after this build saved
    };
    // A null change means that the DOS line must come back as it was, spacing included, although
    // this build may hold another value in force. After a change the line takes this build's value
    // and its spacing.
    const Case cases[] = {
        {"controls JoystickEnabled           1", nullptr, "controls JoystickEnabled           1"},
        {"sound VolumeCD                 -1", nullptr, "sound VolumeCD                 -1"},
        {"sound VolumeCD                 -1", [] { SndInForce.cdVolume = 9; },
         "sound VolumeCD             9"},
        {"sound VolumeFX                 12", [] { SndInForce.fxVolume = 3; },
         "sound VolumeFX             3"},
    };
    const struct {
        const char* name;
        void (*take)();
    } takes[] = {{"UserConfig_Load", [] { UserConfig_Load(0); }}, {"SetCurUser", [] { SetCurUser(0, 0); }}};
    // Both ways of taking the player's settings have to end in the same saved lines, so the table
    // runs once for each.
    for (const auto& take : takes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(take.name);
            ScratchDir dir;
            dir.Write("user1.cfg", "net PlayerColor          3\r\n" + std::string(c.line) + "\r\n");
            UserChangeName(0, "Ann");
            // Clears what the round before left behind: the current player and the volumes its
            // change set.
            NoCurrentUser();
            Sound_ResetSettings();
            take.take();
            EXPECT_EQ(UserCfg.PlayerColor, 3);
            if (c.change != nullptr) {
                c.change();
            }
            ASSERT_EQ(UserConfig_Save(0), 1);
            const std::string text = AsText(dir.Read("user1.cfg"));
            const std::vector<std::string> lines = SplitCrLf(text);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), c.saved), 1) << c.line << ":\n" << text;
            const CfgWords key = Cfg_SplitWords(c.line, 2);
            // The count above finds the exact line; this one finds lines of the key with any
            // value, so an old value left beside the new one fails.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) {
                                        const CfgWords w = Cfg_SplitWords(l.c_str(), 2);
                                        return std::strcmp(w.At(0), key.At(0)) == 0 &&
                                               std::strcmp(w.At(1), key.At(1)) == 0;
                                    }),
                      1)
                << c.line << ": one line of the key\n"
                << text;
        }
    }
    // The user list and the sound settings outlast the scratch directory, so they are put back for
    // later tests.
    NoCurrentUser();
    UserChangeName(0, "");
    Sound_ResetSettings();
}

// Both kinds' VideoMode lines in either order: this build reads its own, and saving leaves the DOS
// program's line and one line of its own, the mode in force, in place of every old one of its form.
TEST(UserConfigFile, OwnVideoModeReadAndSavedWhicheverLineComesFirst) {
    struct Case {
        std::vector<std::string> old;
        std::vector<std::string> saved;
    };
    // dos has a value in another form; mine and stale have this build's form. saved equals mine in
    // text because mode 1, put in force below, is 640x480.
    const std::string dos = "graphics VideoMode            VESA2_640x480";
    const std::string mine = "graphics VideoMode            640x480";
    const std::string stale = "graphics VideoMode            800x600";
    const std::string saved = "graphics VideoMode            640x480";
    // The saved line takes the place of the first line in this build's form: {stale, dos, mine}
    // becomes {saved, dos}, with mine gone and dos kept.
    const Case cases[] = {
        {{dos, mine}, {dos, saved}},  {{mine, dos}, {saved, dos}},        {{stale, dos}, {saved, dos}},
        {{dos, stale}, {dos, saved}}, {{stale, dos, mine}, {saved, dos}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::string text;
        for (const std::string& line : c.old) {
            text += line + "\r\n";
        }
        dir.Write("user1.cfg", text);
        LoadDefaultConfig();
        // Minus 1 is no mode, so it shows whether a line was taken. 800x600 is not in the mode
        // list here and leaves it standing, as the DOS line does.
        UserCfg.VideoMode = -1;
        ASSERT_EQ(ReadConfig("user1.cfg"), 1);
        const bool ownThere = std::find(c.old.begin(), c.old.end(), mine) != c.old.end();
        EXPECT_EQ(UserCfg.VideoMode, ownThere ? 1 : -1) << text;
        UserCfg.VideoMode = 1;
        ASSERT_EQ(WriteConfig("user1.cfg"), 1);
        std::vector<std::string> modes;
        for (const std::string& line : SplitCrLf(AsText(dir.Read("user1.cfg")))) {
            if (line.rfind("graphics VideoMode", 0) == 0) {
                modes.push_back(line);
            }
        }
        EXPECT_EQ(modes, c.saved) << text;
    }
}

// A player's settings taken during a battle or a demo (a player chosen in the user list comes into
// force at once there) switch the video mode as the video-mode screen does: the view's height scale
// has the water's floor again at once, not only after the camera's next step. Over the menus there
// is no water to follow.
TEST(UserConfigFile, AModeSwitchedDuringAGameKeepsTheWatersFloorInTheView) {
    struct Case {
        int gameState;
        int32_t water;
        int32_t scalerLevel; // after the switch, -1: none yet
    };
    constexpr int32_t kLevel = 40;
    // Both conditions count: the menus with water and a battle without it leave the level at -1.
    const Case cases[] = {{GS_BATTLE, 3 << 16, kLevel},
                          {GS_DEMO, 3 << 16, kLevel},
                          {GS_MENUS, 3 << 16, -1},
                          {GS_BATTLE, 0, -1}};
    for (const Case& c : cases) {
        // Rebuilds the mode list for the row: entry 1 is 640x480, entry 2 the heading of the added
        // size and entry 3 is 800x600.
        UseWindowMode(640, 480, false);
        V_Window = VideoWindow{800, 600, 16};
        V_AddWindowMode("");
        constexpr int kSecondMode = 3; // after its own heading row
        // Starts in mode 1, so asking for mode 3 below is a real change and goes through the
        // switch.
        ASSERT_EQ(InitScr(1), 1);
        GameState = c.gameState;
        Tide.level = c.water;
        Tide.levelIndex = kLevel;
        CamUnderWater = 0;
        UserCfg.VideoMode = kSecondMode;
        // Makes the switch as taking a player's settings would. No camera step is run here, so the
        // level checked below has to come from the switch itself.
        SynchronizeCfgWithCurrentState();
        EXPECT_EQ(GetVideoMode(), kSecondMode) << "state " << c.gameState;
        EXPECT_EQ(ScalerLevel, c.scalerLevel) << "state " << c.gameState << ", water " << c.water;
    }
    // Game state, water and mode list are global; other settings tests count on mode 1 being
    // 640x480.
    GameState = GS_MENUS;
    Tide = WaterTide{};
    UseWindowMode(640, 480, false);
    UserCfg.VideoMode = 1;
}

TEST(GlobalConfigFile, SavingKeepsWhatADosProgramSaved) {
    ScratchDir dir;
    // This section has the same key names as net, so a merge that looked at the key alone would
    // overwrite the tracker's port.
    const std::string tracker = "iGlasses ComPortNum         2\r\n"
                                "iGlasses ComPortAddr        0x2F8\r\n"
                                "iGlasses ComPortIRQ         3\r\n"
                                "iGlasses ComPortUse16550A   1\r\n";
    dir.Write("kuv.cfg", "net ComPortNum           2\r\n"
                         "net ComPortSpeed         34800\r\n"
                         "\r\n" +
                             tracker + "\r\n");
    LoadDefaultGlobalConfig();
    ASSERT_EQ(ReadGlobalConfig("kuv.cfg"), 1);
    ActionsAfterLoadingGlobalConfig();
    // 34800 lies 3600 from 38400 and 15600 from 19200, so the nearest-speed rule picks 38400.
    EXPECT_EQ(GlobalCfg.ComPortSpeed, 38400) << "the DOS programs' name of the speed of divisor 3";
    ASSERT_EQ(WriteGlobalConfig("kuv.cfg"), 1);
    const std::string text = AsText(dir.Read("kuv.cfg"));
    EXPECT_EQ(text.substr(0, 28), "net ComPortNum           2\r\n") << text;
    EXPECT_NE(text.find("\r\n\r\n" + tracker + "\r\n"), std::string::npos) << "the tracker's port is lost:\n"
                                                                           << text;
}

TEST(SettingsStartUp, ReadsGlobalFileUsersTracksAndSoulImage) {
    ScratchDir dir;
    ASSERT_EQ(SFS_Begin(), 0);
    // An 8-byte header and 4096 picture bytes, filled so that a shift shows: picture byte 0 is 8 *
    // 7 = 56, and without the skip it would be 0. The last one is 4103 * 7 = 28721, which is 49
    // when cut to 8 bits.
    std::vector<uint8_t> soul(8 + 4096);
    for (size_t i = 0; i < soul.size(); i++) {
        soul[i] = uint8_t(i * 7);
    }
    dir.Write("Soul.pip", soul);
    dir.Write("CDtracks.txt", Mk_BlockedText({{"Sng01", {"6"}}}));
    // The file gives the port number alone, so the address and IRQ checked below must be derived
    // from it.
    dir.Write("kuv.cfg", "net ComPortNum 2\r\n");
    dir.Write("Video_R.txt", Mk_VideoText());
    dir.Write("MisNet_R.txt", Mk_NetMissionList());
    dir.Write("MisSng_R.txt", Mk_CampaignList());
    dir.Write("MisBtl_R.txt", Mk_BattleList());
    dir.Write("Help_R.txt", Mk_HelpText());
    dir.Write("Credit_R.txt", Mk_CreditsText());
    // A leftover user in memory, which the start-up has to clear, as there is no users.dat to
    // read.
    UserChangeName(1, "Stale");
    InitWithDefaultConfiguration();
    EXPECT_EQ(CurUser(), -1);
    EXPECT_EQ(GlobalCfg.ComPortNum, 2);
    EXPECT_EQ(GlobalCfg.ComPortAddr, 0x2F8) << "the address of the port read from kuv.cfg";
    EXPECT_EQ(GlobalCfg.ComPortIRQ, 3);
    EXPECT_TRUE(UserIsEmpty(1)) << "no users.dat: an empty list";
    EXPECT_EQ(GetRedbookCDTrackNumForMiss("Sng01"), 6);
    EXPECT_EQ(UserCfg.VideoMode, 1);
    EXPECT_EQ(UserCfg.AlwaysRun, 1);
    EXPECT_EQ(SoulImage[0], uint8_t(8 * 7)) << "the picture starts after the 8-byte header";
    EXPECT_EQ(SoulImage[4095], uint8_t(4103 * 7));
    // The first start-up has passed, so the missing picture is the one file taken away before the
    // second, and the report has to name it.
    std::filesystem::remove(dir.Path() / "Soul.pip");
    try {
        InitWithDefaultConfiguration();
        ADD_FAILURE() << "no report";
    } catch (const FatalReport& r) {
        EXPECT_EQ(r.text, "RD: Can't find Soul.pip");
    }
    SFS_End();
}
