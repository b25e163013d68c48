// File names, the game's archives at start and end, checked reads, temporary loads.
#include "base/files.h"
#include "base/sfs.h"
#include "common/text.h"
#include "platform/sys/sysfile.h"
#include "tests/base/sfs_fixture.h"
#include "tools/mkdata/mkdata.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The four archives the game needs, each holding one note, plus what a test adds.
class GameArchives : public ::testing::Test {
  protected:
    void WriteMain() {
        for (const char* name : {"KUV0.SFS", "KUV1.SFS", "KUV2.SFS", "KUVR.SFS"}) {
            dir.Write(name,
                      ArchiveOf({TextFile("which.txt", name), TextFile(std::string(name) + ".own", name)}));
        }
    }
    void TearDown() override {
        FS_Done();
        FreeTempLoads();
    }
    std::string ReadText(const char* name) {
        char buf[64] = {};
        int32_t n = LoadAFile(name, buf, 0, sizeof buf - 1);
        return std::string(buf, size_t(n));
    }
    ScratchDir dir;
};

std::string ReportOf(void (*f)()) {
    try {
        f();
    } catch (const FatalReport& r) {
        return std::string(Error_Caption(r.kind)) + ": " + r.text;
    }
    return "no report";
}

} // namespace

TEST(FileNames, BuildAndLanguage) {
    char* first = BuildFileName("KUV_U%c.SFS", '2');
    EXPECT_STREQ(first, "KUV_U2.SFS");
    EXPECT_STREQ(LanguagedFileName("MisSng_%c.txt"), "MisSng_R.txt");
    EXPECT_STREQ(first, "MisSng_R.txt") << "one shared buffer";
    EXPECT_EQ(first, SpaceForFileName());
    std::string longName(100, 'x');
    EXPECT_EQ(std::strlen(BuildFileName("%s", longName.c_str())), 63u);
    EXPECT_EQ(ReportOf([] { GetSFSFileNameWithPath('X'); }), "INTERNAL ERROR: Unknown archive");
}

TEST_F(GameArchives, MountOrderAndOverrides) {
    WriteMain();
    dir.Write("KUV_U1.SFS", ArchiveOf({TextFile("addon.txt", "U1"), TextFile("KUV0.SFS.own", "U1 wins")}));
    FS_Init();
    EXPECT_EQ(FS_Started(), 1);
    EXPECT_EQ(ReadText("which.txt"), "KUVR.SFS") << "the language archive overrides the main ones";
    EXPECT_EQ(ReadText("KUV1.SFS.own"), "KUV1.SFS");
    EXPECT_EQ(ReadText("KUV0.SFS.own"), "U1 wins") << "an add-on is mounted last";
    EXPECT_EQ(ReadText("addon.txt"), "U1");
    EXPECT_STREQ(GetSFSFileNameWithPath('L'), "KUVR.SFS");
    EXPECT_STREQ(GetSFSFileNameWithPath('2'), "KUV2.SFS");
    EXPECT_STREQ(GetIntroMovieFileName(), "INTRO"
                                          "R");
    EXPECT_EQ(FileExistsSFS("addon.txt"), 1);
    EXPECT_EQ(FileExistsSFS("nothing.txt"), 0);
    EXPECT_EQ(FileExists("addon.txt"), 0) << "plain files only";
    FS_Done();
    EXPECT_EQ(FS_Started(), 0);
}

TEST_F(GameArchives, StartFailures) {
    EXPECT_EQ(ReportOf([] { FS_Init(); }), "ERROR: Can't find file KUV1.SFS");
    WriteMain();
    // a damaged archive is named, so that the player knows which file to replace
    for (const char* name : {"KUV2.SFS", "KUV0.SFS", "KUVR.SFS"}) {
        WriteMain();
        dir.Write(name, std::string(300, 'x'));
        EXPECT_EQ(ReportOf([] { FS_Init(); }),
                  std::string("ERROR: Can't mount file subsystem (main): ") + name);
    }
    WriteMain();
    dir.Write("KUV_U3.SFS", std::string(300, 'x'));
    EXPECT_EQ(ReportOf([] { FS_Init(); }), "ERROR: Can't mount file subsystem (add): KUV_U3.SFS");
}

// A folder or a pipe standing as an archive the game needs is not found as that archive, and the
// line before the report says why, naming what the player finds there; a missing archive gets the
// report alone.
TEST_F(GameArchives, AnArchiveThatIsNoPlainFileIsPassedOverWithItsReason) {
    struct Case {
        const char* what;
        const char* archive; // the game's name of the archive
        const char* onDisk;  // what stands there, by its name on the disk; null: nothing
        bool pipe;           // a pipe, else a folder
        const char* line;
    };
    const Case cases[] = {
        {"a pipe as KUV1.SFS", "KUV1.SFS", "KUV1.SFS", true, "KUV1.SFS: not a plain file, ignored\n"},
        {"a folder as KUV1.SFS", "KUV1.SFS", "KUV1.SFS", false, "KUV1.SFS: not a plain file, ignored\n"},
        {"a folder as kuv1.sfs", "KUV1.SFS", "kuv1.sfs", false, "kuv1.sfs: not a plain file, ignored\n"},
        {"a pipe as KUVR.SFS", "KUVR.SFS", "KUVR.SFS", true, "KUVR.SFS: not a plain file, ignored\n"},
        {"KUV0.SFS missing", "KUV0.SFS", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        WriteMain();
        std::filesystem::remove(dir.Path() / c.archive);
        if (c.onDisk && c.pipe) {
            ASSERT_EQ(::mkfifo((dir.Path() / c.onDisk).c_str(), 0600), 0) << c.what;
        } else if (c.onDisk) {
            std::filesystem::create_directory(dir.Path() / c.onDisk);
        }
        testing::internal::CaptureStderr();
        const std::string report = ReportOf([] { FS_Init(); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
        EXPECT_EQ(report, std::string("ERROR: Can't find file ") + c.archive) << c.what;
        if (c.onDisk) {
            std::filesystem::remove(dir.Path() / c.onDisk);
        }
    }
}

TEST_F(GameArchives, CheckedReads) {
    WriteMain();
    dir.Write("ten.bin", "0123456789");
    dir.Write("srl.bin", std::vector<uint8_t>{'a', 0, 'b', 0});
    dir.Write("nosrl.bin", "ab");
    FS_Init();
    char buf[16] = {};
    ReadDataFromFile("ten.bin", buf, -4, 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    char a[3] = {}, b[2] = {};
    ReadData2FromFile("ten.bin", 2, a, 3, b, 2);
    EXPECT_EQ(std::string(a, 3) + std::string(b, 2), "23456");
    EXPECT_EQ(LoadSRL("srl.bin", buf, 16), 4);

    EXPECT_EQ(ReportOf([] {
                  char x[16];
                  LoadAFile("ten.bin", x, 2, 8);
              }),
              "ERROR: Error in ten.bin");
    EXPECT_EQ(ReportOf([] {
                  char x[16];
                  LoadAFile("none.bin", x, 0, 8);
              }),
              "ERROR: Can't load none.bin");
    EXPECT_EQ(ReportOf([] {
                  char x[16];
                  LoadSRL("nosrl.bin", x, 16);
              }),
              "ERROR: Error in nosrl.bin");
    EXPECT_EQ(ReportOf([] {
                  char x[16];
                  ReadDataFromFile("none.bin", x, 0, 1);
              }),
              "ERROR: RD: Can't find none.bin");
    EXPECT_EQ(ReportOf([] {
                  char x[16];
                  ReadDataFromFile("ten.bin", x, 8, 4);
              }),
              "ERROR: Error in ten.bin");
    EXPECT_EQ(ReportOf([] {
                  char x[16];
                  ReadDataFromFile("ten.bin", x, -11, 1);
              }),
              "ERROR: Error in ten.bin");
    EXPECT_EQ(ReportOf([] {
                  char x[16];
                  ReadData2FromFile("none", 0, x, 1, x, 1);
              }),
              "ERROR: RD2: Can't find none");
}

TEST_F(GameArchives, TemporaryLoads) {
    void* p = AllocTempLoad(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(AddTempLoad(std::malloc(10)), 2);
    EXPECT_EQ(TempLoadSave(), 1);
    EXPECT_EQ(TempLoadRestore(), 1);
    FreeTempLoads();
    EXPECT_EQ(TempLoadCount(), 0);

    static char dummy;
    for (size_t i = 0; i < TEMP_LOADS_MAX; i++) {
        AddTempLoad(nullptr);
    }
    EXPECT_EQ(ReportOf([] { AddTempLoad(&dummy); }), "NOT ENOUGH MEMORY: LOT temp");
    EXPECT_EQ(size_t(TempLoadCount()), TEMP_LOADS_MAX) << "nothing pushed past the limit";
    FreeTempLoads();
}

TEST(SampleData, EveryArchiveMountsAndReads) {
    ScratchDir dir;
    std::vector<std::string> lines;
    Mk_Run(dir.Path().string(), [&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(lines.empty());
    FS_Init();
    for (const char* name : {"KUV0.SFS", "KUV1.SFS", "KUV2.SFS", "KUVR.SFS"}) {
        std::string file = std::string("data\\") + name + ".txt";
        char buf[128] = {};
        int32_t n = LoadAFile(file.c_str(), buf, 1, sizeof buf - 1);
        EXPECT_NE(std::string(buf, size_t(n)).find(name), std::string::npos) << file;
    }
    // The soul picture as the game reads it at start: codes of the translucent lightening rows
    // 80..95 over transparent 0, nothing else.
    std::array<uint8_t, 4096> soul{};
    ReadDataFromFile("Soul.pip", soul.data(), 8, uint32_t(soul.size()));
    std::array<int, 256> count{};
    for (uint8_t b : soul) {
        count[b]++;
    }
    EXPECT_GT(count[0], 0) << "transparent around the picture";
    int lightening = 0;
    for (int code = 1; code < 256; code++) {
        if (code >= 80 && code <= 95) {
            lightening += count[size_t(code)];
        } else {
            EXPECT_EQ(count[size_t(code)], 0) << "code " << code << " is no lightening row";
        }
    }
    EXPECT_GT(lightening, 400);
    FS_Done();
}

// Memory files stand in for disk files of the same name: an archive mounts from one, plain
// reads, seeks and sizes behave as on the disk, and removing one uncovers the disk again.
TEST(MemoryFiles, ReadLikeDiskFilesAndShadowThem) {
    ScratchDir dir;
    const std::vector<uint8_t> big = MixedBytes(3 * 32768 + 99, 3);
    const std::vector<uint8_t> arc =
        ArchiveOf({SfsFile{"Data\\Big.bin", big, 0}, TextFile("a.txt", "hello")});
    dir.Write("PLAIN.TXT", std::string("on the disk"));
    const std::string plain = "in memory";
    Sys_SetMemoryFile("data\\mem.sfs", arc.data(), arc.size());
    Sys_SetMemoryFile("plain.txt", plain.data(), plain.size());
    EXPECT_EQ(Sys_Readable("DATA/MEM.SFS"), 1);

    ASSERT_EQ(SFS_Begin(), 0);
    SFS_SetCacheSize(0, 65536); // reads through the page cache as well
    ASSERT_EQ(SFS_Mount("DATA/MEM.SFS", 0), 0) << SFS_Error();
    SFSFile f = SFS_open("data\\big.bin", 0);
    ASSERT_GE(f, 0);
    std::vector<uint8_t> back(big.size() + 10);
    EXPECT_EQ(SFS_read(f, back.data(), uint32_t(back.size())), int32_t(big.size()));
    back.resize(big.size());
    EXPECT_EQ(back, big);
    SFS_close(f);

    char text[32] = {};
    f = SFS_open("Plain.txt", 0);
    ASSERT_GE(f, 0);
    EXPECT_EQ(SFS_lseek(f, 0, 2), int32_t(plain.size()));
    EXPECT_EQ(SFS_lseek(f, 3, 0), 3);
    EXPECT_EQ(SFS_read(f, text, sizeof text), int32_t(plain.size() - 3));
    EXPECT_STREQ(text, "memory");
    EXPECT_EQ(SFS_lseek(f, -20, 1), -1); // before the start
    SFS_close(f);
    SFS_End();

    int fd = Sys_Open("plain.txt", SYS_O_RDWR);
    EXPECT_EQ(fd, -1); // memory files are read-only
    EXPECT_EQ(Sys_LastError(), EACCES);
    fd = Sys_Open("plain.txt", 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Sys_FileSize(fd), int64_t(plain.size()));
    EXPECT_EQ(Sys_ReadAt(fd, 6, text, 10), 3);
    EXPECT_EQ(Sys_ReadAt(fd, 100, text, 10), 0);
    Sys_SetMemoryFile("plain.txt", nullptr, 0);
    EXPECT_EQ(Sys_Read(fd, text, 10), -1); // the file went away under its handle
    EXPECT_EQ(Sys_Close(fd), 0);
    EXPECT_EQ(Sys_Close(fd), -1);

    fd = Sys_Open("plain.txt", 0);
    ASSERT_GE(fd, 0);
    std::memset(text, 0, sizeof text);
    EXPECT_EQ(Sys_Read(fd, text, sizeof text), 11);
    EXPECT_STREQ(text, "on the disk");
    Sys_Close(fd);
    Sys_ClearMemoryFiles();
    EXPECT_EQ(Sys_Readable("data/mem.sfs"), 0);
}

// A name written to two archives hides one of them from the game: the sample set has none.
TEST(SampleData, NoNameIsInTwoArchives) {
    ScratchDir dir; // steps may write what a later step reads
    MkData data;
    data.dir = dir.Path().string();
    for (const MkStep& step : Mk_Steps()) {
        step.Make(data);
    }
    std::map<std::string, std::string> seen;
    for (const auto& [archive, contents] : data.archives) {
        for (const SfsFile& f : contents.files) {
            std::string key = f.name;
            for (char& c : key) {
                c = AsciiUpper(c);
            }
            auto [at, fresh] = seen.emplace(key, archive);
            EXPECT_TRUE(fresh) << f.name << " is in " << at->second << " and " << archive;
        }
    }
}

// The program's folder: the folder it was started from when the four archives the game needs lie
// there, else its real file's folder when they all lie there, else the first (whose start then
// names what is missing). Data copied from other systems may differ in letter case.
TEST(ProgramFolder, TheFolderWithAllTheDataWins) {
    ScratchDir dir;
    const std::array<std::string, 4> needed = {"KUV0.SFS", "KUV1.SFS", "KUV2.SFS", "KUVR.SFS"};
    int made = 0;
    // A new folder holding the needed archives except one ("": none missing), or nothing at all.
    auto folder = [&](bool data, const std::string& missing = "") {
        const std::string name = "f" + std::to_string(made++);
        std::filesystem::create_directory(dir.Path() / name);
        for (const std::string& archive : needed) {
            if (data && archive != missing) {
                dir.Write(name + "/" + archive, std::string("x"));
            }
        }
        return name;
    };
    struct Case {
        std::string started, real;
        bool wantReal;
    };
    std::vector<Case> cases = {
        {folder(true), folder(true), false},
        {folder(false), folder(true), true},
        {folder(false), folder(false), false},
        {folder(false), "", false}, // the real file's folder unknown
        {folder(true, "KUV1.SFS"), folder(true, "KUV2.SFS"), false},
    };
    for (const std::string& missing : needed) {
        cases.push_back({folder(true, missing), folder(true), true});
    }
    for (const Case& c : cases) {
        const char* chosen = FS_ChooseProgramFolder(c.started.c_str(), c.real.c_str());
        EXPECT_STREQ(chosen, c.wantReal ? c.real.c_str() : c.started.c_str())
            << "started from " << c.started << ", real file in '" << c.real << "'";
    }

    std::filesystem::create_directories(dir.Path() / "Game" / "Data");
    for (std::string archive : needed) {
        for (char& c : archive) {
            c = AsciiLower(c);
        }
        dir.Write("Game/Data/" + archive, std::string("x"));
    }
    const std::string windowsForm = (dir.Path() / "GAME").string() + "\\DATA";
    const std::string empty = folder(false);
    EXPECT_STREQ(FS_ChooseProgramFolder(empty.c_str(), windowsForm.c_str()), windowsForm.c_str());
}
