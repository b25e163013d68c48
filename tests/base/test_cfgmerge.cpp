// Saving a settings file over the old one: the saver's lines replace the old lines of their section
// and key, every other old line stays byte for byte in its place, new lines join their section.
#include "base/cfgcommon.h"
#include "base/cfgline.h"
#include "common/text.h"
#include "tests/support/kuvtest.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Another program's video modes in the cases below: a value that starts with "dos".
bool DosValue(const CfgWords& w) {
    return std::strncmp(w.At(2), "dos", 3) == 0;
}

// The video-mode lines a program of each kind cannot read.
bool DosMode(const CfgWords& w) {
    return StrIEq(w.At(1), "VideoMode") && DosValue(w);
}
bool WindowsMode(const CfgWords& w) {
    return StrIEq(w.At(1), "VideoMode") && !DosValue(w);
}

struct MergeCase {
    const char* what;
    std::string old;
    std::vector<std::string> saved;
    std::string merged;
    CfgForeignLine foreign = nullptr;
};

const std::string kLong(200, 'z');

std::vector<MergeCase> MergeCases() {
    return {
        {"a missing file: the saved lines as the saver laid them out",
         "",
         {"net A 1", "net B 2", "", "sound X 3", ""},
         "net A 1\r\nnet B 2\r\n\r\nsound X 3\r\n\r\n"},
        {"comments, blank lines and LF lines stay; a key in any case, after a tab, is replaced in place",
         "# my comment\n"
         "net A 0\r\n"
         "net Phone 2\r\n"
         "\r\n"
         "\tnet  b  9\n"
         "VFX1 Brightness 7\r\n",
         {"net A 1", "net B 2", ""},
         "# my comment\n"
         "net A 1\r\n"
         "net Phone 2\r\n"
         "\r\n"
         "net B 2\r\n"
         "VFX1 Brightness 7\r\n"},
        {"another program's key inside a shared section stays; a new key follows the saver's one before it",
         "net A 0\r\n"
         "net Phone 2\r\n"
         "net C 5\r\n"
         "\r\n"
         "graphics V x\r\n"
         "\r\n",
         {"net A 1", "net B 2", "net C 3", "", "graphics V y", ""},
         "net A 1\r\n"
         "net B 2\r\n"
         "net Phone 2\r\n"
         "net C 3\r\n"
         "\r\n"
         "graphics V y\r\n"
         "\r\n"},
        {"a new key before the saver's first key the old file has goes before that one",
         "net C 5\r\nnet Phone 2\r\n",
         {"net A 1", "net B 2", "net C 3"},
         "net A 1\r\nnet B 2\r\nnet C 3\r\nnet Phone 2\r\n"},
        {"sections only another program has stay; the saver's new sections go at the end, after a blank line",
         "SimulEyes Interaxial 7\r\n"
         "net A 0\r\n"
         "iGlasses HeadTracking 1",
         {"net A 1", "", "sound X 3", "sound Y 4", "", "graphics G 5", ""},
         "SimulEyes Interaxial 7\r\n"
         "net A 1\r\n"
         "iGlasses HeadTracking 1\r\n"
         "\r\n"
         "sound X 3\r\n"
         "sound Y 4\r\n"
         "\r\n"
         "graphics G 5\r\n"
         "\r\n"},
        {"a last line without a line end stays so while it stays last",
         "net A 0\r\nVFX1 Brightness 7",
         {"net A 1", ""},
         "net A 1\r\nVFX1 Brightness 7"},
        {"a last line without a line end but with its CR gets the LF only",
         "VFX1 Brightness 7\r",
         {"net A 1"},
         "VFX1 Brightness 7\r\n\r\nnet A 1\r\n"},
        {"a later old line of a saved key goes: it would be read after the saved value",
         "net A 0\r\nx y\r\nNET a 7\r\n",
         {"net A 1"},
         "net A 1\r\nx y\r\n"},
        {"a new key of a section that has only another program's keys goes after its last line",
         "sound S3DMode Software\r\n"
         "sound Other 1\r\n"
         "\r\n"
         "net A 0\r\n",
         {"sound Volume 5", "", "net A 1"},
         "sound S3DMode Software\r\n"
         "sound Other 1\r\n"
         "sound Volume 5\r\n"
         "\r\n"
         "net A 1\r\n"},
        {"Ctrl-Z ends the old file",
         "net A 0\r\n\x1a"
         "junk 1\r\n",
         {"net A 1", "", "sound X 1"},
         "net A 1\r\n\r\nsound X 1\r\n"},
        {"lines longer than the reader keeps stay whole, and are replaced whole",
         "net Message1 \"" + kLong + "\"\r\nother " + kLong + "\r\n",
         {"net Message1 \"hi\""},
         "net Message1 \"hi\"\r\nother " + kLong + "\r\n"},
        {"another program's value of a saved key stays; the saver's own line of it is replaced",
         "graphics VideoMode dos_mode\r\n"
         "graphics ScreenSize 3\r\n"
         "graphics VideoMode win_old\r\n",
         {"graphics VideoMode win_new", "graphics Gamma 5"},
         "graphics VideoMode dos_mode\r\n"
         "graphics ScreenSize 3\r\n"
         "graphics VideoMode win_new\r\n"
         "graphics Gamma 5\r\n",
         DosValue},
        {"the saver's new line of a key goes after another program's line of that key",
         "graphics VideoMode dos_mode\r\n"
         "graphics ScreenSize 3\r\n",
         {"graphics VideoMode win_new", "graphics Gamma 5"},
         "graphics VideoMode dos_mode\r\n"
         "graphics VideoMode win_new\r\n"
         "graphics Gamma 5\r\n"
         "graphics ScreenSize 3\r\n",
         DosValue},
    };
}

} // namespace

TEST(SettingsFileSaving, MergesTheSavedLinesIntoTheOldFile) {
    for (const MergeCase& c : MergeCases()) {
        const std::string merged = Cfg_MergeLines(c.old, c.saved, c.foreign);
        EXPECT_EQ(merged, c.merged) << c.what;
        // saved again over itself nothing moves: a file does not grow from start to start
        EXPECT_EQ(Cfg_MergeLines(merged, c.saved, c.foreign), merged) << c.what << " (saved twice)";
    }
}

// Two programs with sections and keys of their own in one section saving in turn: each finds its
// own values and the other's untouched, whichever saved first.
TEST(SettingsFileSaving, TwoProgramsInTurnKeepEachOthersLines) {
    const std::vector<std::string> windows = {"net A 1",          "net B 2", "", "graphics VideoMode win",
                                              "graphics Gamma 7", ""};
    const std::vector<std::string> dos = {
        "net A 3", "net Phone 1",       "", "graphics VideoMode dos_vga", "graphics ScreenSize 4",
        "",        "VFX1 Brightness 9", ""};
    const auto foreignTo = [](bool forDos) { return forDos ? WindowsMode : DosMode; };
    for (bool dosFirst : {false, true}) {
        const auto& first = dosFirst ? dos : windows;
        const auto& second = dosFirst ? windows : dos;
        const std::string once = Cfg_MergeLines("", first, foreignTo(dosFirst));
        const std::string both = Cfg_MergeLines(once, second, foreignTo(!dosFirst));
        const std::string again = Cfg_MergeLines(both, first, foreignTo(dosFirst));
        for (const char* line :
             {"net B 2\r\n", "graphics VideoMode win\r\n", "graphics Gamma 7\r\n", "net Phone 1\r\n",
              "graphics VideoMode dos_vga\r\n", "graphics ScreenSize 4\r\n", "VFX1 Brightness 9\r\n"}) {
            EXPECT_NE(again.find(line), std::string::npos)
                << line << (dosFirst ? "DOS first" : "Windows first") << ":\n"
                << again;
        }
        const std::string shared = dosFirst ? "net A 3\r\n" : "net A 1\r\n";
        EXPECT_NE(again.find(shared), std::string::npos) << "the key both have holds the last saver's value";
        EXPECT_EQ(again.find(dosFirst ? "net A 1" : "net A 3"), std::string::npos);
        EXPECT_EQ(Cfg_MergeLines(again, second, foreignTo(!dosFirst)), both) << "the second saver again";
    }
}

TEST(SettingsFileSaving, CreateFileSavesOverTheOldFile) {
    ScratchDir dir;
    ASSERT_EQ(CreateFile("new.cfg"), 1) << "a missing file is saved as written";
    WriteCfgStr("net A 1");
    WriteCfgFmt("net %-4s %i", "B", 2);
    ASSERT_EQ(CloseFile(), 1);
    EXPECT_EQ(AsText(dir.Read("new.cfg")), "net A 1\r\nnet B    2\r\n");

    dir.Write("user1.cfg", "iGlasses ComPortNum 2\nnet A 0\n");
    ASSERT_EQ(CreateFile("USER1.CFG"), 1);
    WriteCfgStr("net A 1");
    ASSERT_EQ(CloseFile(), 1);
    EXPECT_EQ(AsText(dir.Read("user1.cfg")), "iGlasses ComPortNum 2\nnet A 1\r\n")
        << "the old file of another letter case is the one merged and replaced";
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "USER1.CFG"));

    // an old file too large to be a settings file is not replaced: its lines would be lost
    const std::string huge = "x y\r\n" + std::string(size_t(2) << 20, '#');
    dir.Write("huge.cfg", huge);
    EXPECT_EQ(CreateFile("huge.cfg"), 0);
    EXPECT_EQ(AsText(dir.Read("huge.cfg")), huge);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "huge.cfg.tmp"));

    // nor one that is there but cannot be opened (a link to itself stands for a file of another
    // owner, which root, running the tests, could read)
    std::filesystem::create_symlink("loop.cfg", dir.Path() / "loop.cfg");
    EXPECT_EQ(CreateFile("loop.cfg"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "loop.cfg"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "loop.cfg.tmp"));
}

TEST(SettingsFileSaving, APlayersFileKeepsTheOtherBuildsVideoModes) {
    ScratchDir dir;
    dir.Write("user1.cfg", "graphics VideoMode           VGAX_320x240\r\n"
                           "graphics VideoMode           640x480\r\n"
                           "graphics ScreenSize          3\r\n");
    // this build has the mode 640x480 only
    const auto findMode = [](const char* id) {
        return StrIEq(id, "640x480") || StrIEq(id, "800x600") ? 1 : -1;
    };
    ASSERT_EQ(Cfg_CreateUserFile("user1.cfg", findMode), 1);
    WriteCfgStr("graphics VideoMode           800x600");
    ASSERT_EQ(CloseFile(), 1);
    EXPECT_EQ(AsText(dir.Read("user1.cfg")), "graphics VideoMode           VGAX_320x240\r\n"
                                             "graphics VideoMode           800x600\r\n"
                                             "graphics ScreenSize          3\r\n");
}
