// Saving a settings file over the old one: the saver's lines replace the old lines of their section
// and key, every other old line stays byte for byte in its place, new lines join their section.
#include "base/cfgcommon.h"
#include "base/cfgline.h"
#include "common/text.h"
#include "tests/support/kuvtest.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The kept keys of the cases below: sound keys whose name starts with "Rate".
bool RateKey(const CfgWords& w) {
    return StrIEq(w.At(0), "sound") && std::strncmp(w.At(1), "Rate", 4) == 0;
}

struct MergeCase {
    const char* what;
    std::string old;
    std::vector<std::string> saved;
    std::string merged;
    CfgForeignLine foreign = nullptr;
    CfgKeptKey kept = nullptr;
    std::vector<std::string> taken = {};
};

const std::string kLong(200, 'z');

// The permission bits of a file as they are.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The lines a reader was handed.
std::vector<std::string> g_readLines;
void KeepLine(const CfgWords&, const char* line) {
    g_readLines.emplace_back(line);
}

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
        {"a kept key's line as the saver wrote it when it took the file leaves the old line in its place; "
         "another key's line replaces the old one though it did not change either",
         "sound RateA    48000\r\n"
         "sound Volume 9\r\n",
         {"sound RateA 44100", "sound Volume 15"},
         "sound RateA    48000\r\n"
         "sound Volume 15\r\n",
         nullptr,
         RateKey,
         {"sound RateA 44100", "sound Volume 15"}},
        {"a kept key's line that changed since the saver took the file replaces the old line",
         "sound RateA 48000\r\n"
         "sound RateB 24\r\n",
         {"sound RateA 22050", "sound RateB 16"},
         "sound RateA 22050\r\n"
         "sound RateB 24\r\n",
         nullptr,
         RateKey,
         {"sound RateA 44100", "sound RateB 16"}},
        {"a kept key the old file lacks is saved",
         "sound Volume 9\r\n",
         {"sound Volume 9", "sound RateA 44100"},
         "sound Volume 9\r\n"
         "sound RateA 44100\r\n",
         nullptr,
         RateKey,
         {"sound RateA 44100"}},
        {"nothing taken: a kept key's line replaces the old one",
         "sound RateA 48000\r\n",
         {"sound RateA 44100"},
         "sound RateA 44100\r\n",
         nullptr,
         RateKey},
    };
}

} // namespace

TEST(SettingsFileSaving, MergesTheSavedLinesIntoTheOldFile) {
    for (const MergeCase& c : MergeCases()) {
        const std::string merged = Cfg_MergeLines(c.old, c.saved, c.foreign, c.kept, c.taken);
        EXPECT_EQ(merged, c.merged) << c.what;
        // saved again over itself nothing moves: a file does not grow from start to start
        EXPECT_EQ(Cfg_MergeLines(merged, c.saved, c.foreign, c.kept, c.taken), merged)
            << c.what << " (saved twice)";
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
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "huge.cfg").empty());

    // nor one that is there but cannot be read: a file every user may write and none may read, saved
    // by another user (root, running the tests, could read it)
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    dir.Write("shut.cfg", std::string("net A 0\r\n"));
    ASSERT_EQ(::chmod((dir.Path() / "shut.cfg").c_str(), 0222), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunAsAnotherUser([] { return CreateFile("shut.cfg"); }), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "shut.cfg: the settings were not saved: the file cannot be read\n");
    ASSERT_EQ(::chmod((dir.Path() / "shut.cfg").c_str(), 0644), 0);
    EXPECT_EQ(AsText(dir.Read("shut.cfg")), "net A 0\r\n");
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "shut.cfg").empty());
}

// A symbolic link in the settings file's place, which another user of a shared game folder may have
// put there, to the player's own file shut to the others, to a missing name or to itself: none of
// what it names is read into the saved file, which takes the link's place as a plain file of the
// user's permissions; one line names the file, and what the link named is left as it was (or not
// there).
TEST(SettingsFileSaving, ALinkInTheFilesPlaceKeepsNoneOfItsLines) {
    ScratchDir dir;
    const std::string secret = "secret Key private\r\nnet A 0\r\nnet Phone 5\r\n";
    dir.Write("private.key", secret);
    ASSERT_EQ(::chmod((dir.Path() / "private.key").c_str(), 0600), 0);
    const struct {
        const char* link; // made at the name
        const char* to;
        const char* name; // given to CreateFile
    } cases[] = {
        {"user1.cfg", "private.key", "user1.cfg"},
        {"kuv.cfg", "missing.cfg", "kuv.cfg"},
        {"loop.cfg", "loop.cfg", "loop.cfg"},
        {"user2.cfg", "private.key", "USER2.CFG"},
    };
    const mode_t was = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const std::filesystem::path at = dir.Path() / c.link;
        std::filesystem::create_symlink(c.to, at);
        testing::internal::CaptureStderr();
        const int created = CreateFile(c.name);
        WriteCfgStr("net A 1");
        const int closed = CloseFile();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(c.link) +
                      ": a symbolic link in the file's place, not followed: none of its lines kept\n");
        EXPECT_EQ(created, 1);
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(std::filesystem::is_symlink(at));
        EXPECT_EQ(AsText(dir.Read(c.link)), "net A 1\r\n");
        EXPECT_EQ(ModeOf(at), mode_t(0644)) << "a new file of the user";
    }
    ::umask(was);
    EXPECT_EQ(AsText(dir.Read("private.key")), secret);
    EXPECT_EQ(ModeOf(dir.Path() / "private.key"), mode_t(0600));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.Path() / "missing.cfg")));
}

// A settings file is read as the player's own, and its values are saved again into the game folder:
// through a link at its name another user would have whatever it names (the player's private file)
// taken in and saved where he can read it. A link is passed over as a missing file, none of its lines
// handed to the reader, with one line naming the file; a plain file there is read.
TEST(SettingsFileSaving, ALinkInTheFilesPlaceIsNeverRead) {
    ScratchDir dir;
    const std::filesystem::path home = dir.Path() / "home";
    std::filesystem::create_directory(home);
    const std::string secret = "net PlayerName \"Secret\"\r\nnet ModemInitStr \"ATZ-secret\"\r\n";
    dir.Write("home/private.cfg", secret);
    ASSERT_EQ(::chmod((home / "private.cfg").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    const struct {
        const char* link;
        const char* to;
        const char* name; // read
    } cases[] = {
        {"user2.cfg", "home/private.cfg", "user2.cfg"},
        {"kuv.cfg", "home/private.cfg", "KUV.CFG"},
        {"user3.cfg", "home/missing.cfg", "user3.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::create_symlink(c.to, dir.Path() / c.link);
        g_readLines.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Cfg_ReadLines(c.name, CFG_USER_WORDS, KeepLine), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(c.link) +
                      ": a symbolic link in the file's place, not followed: passed over as a missing file\n");
        EXPECT_TRUE(g_readLines.empty());
        std::filesystem::remove(dir.Path() / c.link);
        dir.Write(c.link, "net A 1"); // the last line counts without a line end
        g_readLines.clear();
        EXPECT_EQ(Cfg_ReadLines(c.name, CFG_USER_WORDS, KeepLine), 1);
        EXPECT_EQ(g_readLines, std::vector<std::string>{"net A 1"});
    }
    EXPECT_EQ(AsText(dir.Read("home/private.cfg")), secret);
    EXPECT_EQ(ModeOf(home / "private.cfg"), mode_t(0600));
    EXPECT_FALSE(std::filesystem::exists(home / "missing.cfg"));
}

// A settings file the player shut to the others is saved and stays shut; one he made read-only is
// not replaced (the rule holds for root too: a mode without any write permission), and says so.
TEST(SettingsFileSaving, ASavedFileKeepsItsModeAndAReadOnlyOneIsKept) {
    ScratchDir dir;
    const std::string old = "net A 0\r\nsound X 1\r\n";
    dir.Write("user1.cfg", old);
    dir.Write("user2.cfg", old);
    ASSERT_EQ(::chmod((dir.Path() / "user1.cfg").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((dir.Path() / "user2.cfg").c_str(), 0444), 0);
    const mode_t was = ::umask(022);
    testing::internal::CaptureStderr();
    const int created = CreateFile("user1.cfg");
    WriteCfgStr("net A 1");
    const int closed = CloseFile();
    const int refused = CreateFile("user2.cfg");
    WriteCfgStr("net A 1");
    CloseFile();
    const std::string said = testing::internal::GetCapturedStderr();
    ::umask(was);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(AsText(dir.Read("user1.cfg")), "net A 1\r\nsound X 1\r\n");
    EXPECT_EQ(ModeOf(dir.Path() / "user1.cfg"), mode_t(0600));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(said, "user2.cfg: not writable, not saved\n");
    EXPECT_EQ(AsText(dir.Read("user2.cfg")), old);
    EXPECT_EQ(ModeOf(dir.Path() / "user2.cfg"), mode_t(0444));
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "user2.cfg").empty());
}

// A file of 1 MB is merged; one larger is no settings file: it is kept whole, the save fails, and
// stderr names the file and says its settings were not saved (else the player's changes would be
// lost without a word).
TEST(SettingsFileSaving, AFileLargerThanOneMegabyteIsKeptAndTheSaveSaysSo) {
    ScratchDir dir;
    constexpr size_t kMegabyte = size_t(1) << 20;
    const std::string head = "net A 0\r\n";
    const std::string told = "big.cfg: the settings were not saved: the file is larger than 1 MB\n";
    for (const size_t size : {kMegabyte, kMegabyte + 1}) {
        const std::string old = head + std::string(size - head.size(), '#');
        dir.Write("big.cfg", old);
        testing::internal::CaptureStderr();
        const int created = CreateFile("big.cfg");
        WriteCfgStr("net A 1");
        const int closed = CloseFile();
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string now = AsText(dir.Read("big.cfg"));
        EXPECT_TRUE(SaveTemporaries(dir.Path(), "big.cfg").empty()) << size;
        if (size <= kMegabyte) {
            EXPECT_EQ(created, 1) << size;
            EXPECT_EQ(closed, 1) << size;
            EXPECT_EQ(now, "net A 1\r\n" + old.substr(head.size())) << "merged at " << size;
            EXPECT_EQ(said, "") << size;
        } else {
            EXPECT_EQ(created, 0) << size;
            EXPECT_EQ(now, old) << "kept whole at " << size;
            EXPECT_EQ(said, told) << size;
        }
    }
}

// A save that cannot be made says so in one line and leaves what stands there: a folder or a pipe in
// the file's place, and a write the disk refuses (here the process's file-size limit, whose EFBIG comes as a
// full disk's ENOSPC does).
TEST(SettingsFileSaving, ASaveThatCannotBeMadeSaysSoInOneLineAndKeepsTheFile) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "a.cfg");
    ASSERT_EQ(::mkfifo((dir.Path() / "p.cfg").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string told;
    } cases[] = {
        {"a.cfg", "a.cfg: not a plain file, not written\n"},
        {"p.cfg", "p.cfg: not a plain file, not written\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(CreateFile(c.name), 0) << c.name;
        WriteCfgStr("net A 1");
        CloseFile();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "a.cfg"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Path() / "p.cfg"));

    constexpr rlim_t kLimit = 4096;
    dir.Write("full.cfg", std::string("net A 0\r\n"));
    const auto sizeSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit limited = was;
    limited.rlim_cur = kLimit;
    testing::internal::CaptureStderr();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int created = CreateFile("full.cfg");
    for (int i = 0; i < int(kLimit); i += 8) {
        WriteCfgStr("net Line 1");
    }
    const int closed = CloseFile();
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, sizeSignal);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("full.cfg: not saved: ") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(created, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(AsText(dir.Read("full.cfg")), "net A 0\r\n");
    EXPECT_TRUE(SaveTemporaries(dir.Path(), "full.cfg").empty());
}

TEST(SettingsFileSaving, VideoModeIdsOfTheWindowsFormAreTheWindowsSize) {
    const std::pair<const char*, bool> cases[] = {
        {"640x480", true},        {"800X600", true},       {"1024x768", true},
        {"VGA_320x200", false},   {"VGAX_320x240", false}, {"VESA2_640x480", false},
        {"VESA1_800x600", false}, {"3DSET", false},        {"SimulEyesVR", false},
        {"VFX1Stereo", false},    {"x480", false},         {"640x", false},
        {"640x480x16", false},    {"640 x480", false},     {"", false},
    };
    for (const auto& [id, windows] : cases) {
        EXPECT_EQ(Cfg_WindowModeId(id), windows) << "'" << id << "'";
    }
}

// A player's file with each kind's VideoMode lines in either order, saved by a program of each
// kind: the other kind's line stays where it was; the saver's own lines, whether this machine has
// their mode or not, give way to its one line of the mode in force.
TEST(SettingsFileSaving, APlayersFileKeepsTheOtherKindsVideoModeAndOneOfItsOwn) {
    struct Case {
        CfgModeIds saver;
        const char* saved;
        std::string old;
        std::string merged;
    };
    const std::string screen = "graphics ScreenSize          3\r\n";
    const Case cases[] = {
        {CFG_WINDOW_MODE_IDS, "graphics VideoMode           800x600",
         "graphics VideoMode           VGAX_320x240\r\n"
         "graphics VideoMode           640x480\r\n" +
             screen,
         "graphics VideoMode           VGAX_320x240\r\n"
         "graphics VideoMode           800x600\r\n" +
             screen},
        {CFG_WINDOW_MODE_IDS, "graphics VideoMode           800x600",
         "graphics VideoMode           640x480\r\n"
         "graphics VideoMode           VGAX_320x240\r\n" +
             screen,
         "graphics VideoMode           800x600\r\n"
         "graphics VideoMode           VGAX_320x240\r\n" +
             screen},
        {CFG_WINDOW_MODE_IDS, "graphics VideoMode           800x600",
         "graphics VideoMode           640x480\r\n"
         "graphics VideoMode           VGAX_320x240\r\n"
         "graphics VideoMode           512x384\r\n" +
             screen,
         "graphics VideoMode           800x600\r\n"
         "graphics VideoMode           VGAX_320x240\r\n" +
             screen},
        {CFG_DOS_MODE_IDS, "graphics VideoMode            VGA_320x200",
         "graphics VideoMode           640x480\r\n"
         "graphics VideoMode            VESA2_800x600\r\n" +
             screen,
         "graphics VideoMode           640x480\r\n"
         "graphics VideoMode            VGA_320x200\r\n" +
             screen},
        {CFG_DOS_MODE_IDS, "graphics VideoMode            VGA_320x200",
         "graphics VideoMode            VESA2_800x600\r\n"
         "graphics VideoMode           640x480\r\n" +
             screen,
         "graphics VideoMode            VGA_320x200\r\n"
         "graphics VideoMode           640x480\r\n" +
             screen},
        {CFG_DOS_MODE_IDS, "graphics VideoMode            3DSET",
         "graphics VideoMode           640x480\r\n" + screen,
         "graphics VideoMode           640x480\r\n"
         "graphics VideoMode            3DSET\r\n" +
             screen},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.Write("user1.cfg", c.old);
        ASSERT_EQ(Cfg_CreateUserFile("user1.cfg", c.saver), 1);
        WriteCfgStr(c.saved);
        ASSERT_EQ(CloseFile(), 1);
        EXPECT_EQ(AsText(dir.Read("user1.cfg")), c.merged) << c.old;
    }
}

namespace {

// The values in force of a program saving a player's file with the keys both kinds write.
struct InForce {
    int joystick = 0;
    int rate = 44100;
    int bits = 16;
    int stereo = 1;
    int cd = 15;
    int fx = 15;
};
InForce g_inForce;

std::string Line(const char* section, const char* key, int value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %-20s %6i", section, key, value);
    return text;
}

int WriteInForce(const char* name) {
    if (!Cfg_CreateUserFile(name, CFG_DOS_MODE_IDS)) {
        return 0;
    }
    const InForce& v = g_inForce;
    WriteCfgStr(Line("controls", "JoystickEnabled", v.joystick).c_str());
    WriteCfgStr("");
    WriteCfgStr(Line("sound", "SamplingRate", v.rate).c_str());
    WriteCfgStr(Line("sound", "BitsPerSample", v.bits).c_str());
    WriteCfgStr(Line("sound", "UseStereo", v.stereo).c_str());
    WriteCfgStr(Line("sound", "VolumeCD", v.cd).c_str());
    WriteCfgStr(Line("sound", "VolumeFX", v.fx).c_str());
    WriteCfgStr("");
    return CloseFile();
}

// The lines of the file of the key (words 0 and 1) that line has, joined by "|".
std::string KeyLines(const std::vector<uint8_t>& bytes, const std::string& line) {
    const CfgWords key = Cfg_SplitWords(line.c_str(), 2);
    std::string found;
    const std::string text = AsText(bytes);
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string one = text.substr(at, end - at);
        const CfgWords w = Cfg_SplitWords(one.c_str(), 2);
        if (StrIEq(w.At(0), key.At(0)) && StrIEq(w.At(1), key.At(1))) {
            found += (found.empty() ? "" : "|") + one;
        }
    }
    return found;
}

} // namespace

// The keys both kinds write that a program adjusts to itself: the other kind's value survives this
// program's save while this program has not changed the value it made of it; a value changed here
// is saved, and so is a change back after a save. VolumeFX, which neither adjusts, is always this
// program's.
TEST(SettingsFileSaving, TheOtherKindsValueOfAnAdjustedKeyStaysUnlessChangedHere) {
    struct Case {
        std::string old;     // the other kind's line
        std::string taken;   // what this program made of it
        std::string changed; // after the player's change here
        void (*change)(InForce& v);
        bool kept;
    };
    const Case cases[] = {
        {"controls JoystickEnabled 1", Line("controls", "JoystickEnabled", 0),
         Line("controls", "JoystickEnabled", 1), [](InForce& v) { v.joystick = 1; }, true},
        {"sound SamplingRate 48000", Line("sound", "SamplingRate", 44100),
         Line("sound", "SamplingRate", 22050), [](InForce& v) { v.rate = 22050; }, true},
        {"sound BitsPerSample 24", Line("sound", "BitsPerSample", 16), Line("sound", "BitsPerSample", 8),
         [](InForce& v) { v.bits = 8; }, true},
        {"sound UseStereo 2", Line("sound", "UseStereo", 1), Line("sound", "UseStereo", 0),
         [](InForce& v) { v.stereo = 0; }, true},
        {"sound VolumeCD -1", Line("sound", "VolumeCD", 15), Line("sound", "VolumeCD", 7),
         [](InForce& v) { v.cd = 7; }, true},
        {"sound VolumeFX 99", Line("sound", "VolumeFX", 15), Line("sound", "VolumeFX", 12),
         [](InForce& v) { v.fx = 12; }, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.Write("user1.cfg", c.old + "\r\n");
        g_inForce = InForce{};
        // what the program made of the file: its values in force once it took the file
        ASSERT_EQ(Cfg_NoteTaken("user1.cfg", WriteInForce), 1);
        EXPECT_EQ(AsText(dir.Read("user1.cfg")), c.old + "\r\n") << "noting saves nothing";
        ASSERT_EQ(WriteInForce("user1.cfg"), 1);
        const std::vector<uint8_t> saved = dir.Read("user1.cfg");
        EXPECT_EQ(KeyLines(saved, c.old), c.kept ? c.old : c.taken) << AsText(saved);
        ASSERT_EQ(WriteInForce("user1.cfg"), 1);
        EXPECT_EQ(dir.Read("user1.cfg"), saved) << c.old << ": saved again, nothing moves";

        c.change(g_inForce);
        ASSERT_EQ(WriteInForce("user1.cfg"), 1);
        EXPECT_EQ(KeyLines(dir.Read("user1.cfg"), c.old), c.changed) << c.old << ": changed here";
        g_inForce = InForce{};
        ASSERT_EQ(WriteInForce("user1.cfg"), 1);
        EXPECT_EQ(KeyLines(dir.Read("user1.cfg"), c.old), c.taken) << c.old << ": changed back";
    }
}

// What a program noted it made of one file holds for that file only, and only until the file is
// read anew.
TEST(SettingsFileSaving, WhatWasTakenHoldsForItsFileUntilItIsReadAgain) {
    ScratchDir dir;
    const std::string windows = "sound SamplingRate 48000\r\n";
    g_inForce = InForce{};
    ASSERT_EQ(Cfg_NoteTaken("user1.cfg", WriteInForce), 1);
    dir.Write("user2.cfg", windows);
    ASSERT_EQ(WriteInForce("user2.cfg"), 1);
    EXPECT_EQ(KeyLines(dir.Read("user2.cfg"), windows), Line("sound", "SamplingRate", 44100))
        << "noted for another file";

    dir.Write("user1.cfg", windows);
    ASSERT_EQ(Cfg_NoteTaken("user1.cfg", WriteInForce), 1);
    ASSERT_EQ(Cfg_ReadUserFile("user1.cfg", [](const CfgWords&, const char*) {}), 1);
    ASSERT_EQ(WriteInForce("user1.cfg"), 1);
    EXPECT_EQ(KeyLines(dir.Read("user1.cfg"), windows), Line("sound", "SamplingRate", 44100)) << "read anew";
}
