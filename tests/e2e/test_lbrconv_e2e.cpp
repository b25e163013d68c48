// LbrConv run as a user runs it on the sample archive, and the game reading what it wrote.
#include "base/files.h"
#include "base/sfs.h"
#include "common/bytes.h"
#include "render/sprites.h"
#include "shell/shared/library.h"
#include "shell/shared/services.h"
#include "tests/base/sfs_fixture.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/mkdata.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct ProgramRun {
    int exitCode;
    std::string output;
};

// The program in folder, its output and exit code taken by the shell; under a file-size limit of
// that many blocks (ulimit -f) when one is given, with SIGXFSZ at its default as a shell hands it on.
ProgramRun RunLbrConv(const fs::path& folder, const std::string& args, int limitBlocks = 0) {
    const std::string limit =
        limitBlocks > 0 ? "ulimit -f " + std::to_string(limitBlocks) + " && env --default-signal=XFSZ " : "";
    std::string cmd = "cd '" + folder.string() + "' && " + limit + "'" LBRCONV_PATH "' " + args +
                      " > out.txt 2>&1; echo $? > rc.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return ProgramRun{std::atoi(ReadText(folder / "rc.txt").c_str()), ReadText(folder / "out.txt")};
}

std::string ExpectedOutput(const std::vector<uint8_t>& plain) {
    std::string text =
        "LbrConv  v1.0  .LBR convertor to GL-required format\n\nUsage:\n"
        "   LbrConv [<source .SFS file>]\nRead kuv.lbr...\nCreate kuvgl.lbr...\nConverting...\n";
    LibHeader h = Lbr_GetHeader(plain.data());
    for (int32_t i = 0; i < h.count; i++) {
        LibDirEntry e = Lbr_GetDirEntry(plain.data() + h.dirOffset + size_t(i) * LBR_DIRENTRY_SIZE);
        char line[64];
        int pm = i * 1000 / h.count;
        std::snprintf(line, sizeof line, "%s %5i (%3i.%i%%)\n", Lbr_NameText(e.name).c_str(), i, pm / 10,
                      pm % 10);
        text += line;
    }
    return text + "Closing...\n\nDone!\n";
}

} // namespace

TEST(LbrConvProgram, ConvertsTheSampleArchiveForTheGame) {
    ScratchDir dir;
    Mk_Run((dir.Path() / "sample").string(), [](const std::string&) {});
    const fs::path run = dir.Path() / "run";
    fs::create_directories(run);
    fs::copy_file(dir.Path() / "sample" / "KUV0.SFS", run / "KUV0.SFS");

    const std::vector<uint8_t> plain = Mk_PictureLibrary();
    ProgramRun r = RunLbrConv(run, "KUV0.SFS");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, ExpectedOutput(plain));
    EXPECT_EQ(ReadText(run / "kuvgl.lbr"), ReadText(dir.Path() / "sample" / "kuvgl.lbr"))
        << "the sample set's library is the program's own output";

    // The game opens "KUVGL.LBR" beside it and registers every phase of the library.
    fs::current_path(run);
    Services_Start();
    SFS_Begin();
    PicLoad_Reset();
    gzSpriteRegistration_Reset();
    ASSERT_EQ(LibPrepareToWork(), 1);
    int phFirst = 0, phLast = 0, picFirst = 0, picLast = 0;
    LibPhasesRange(&phFirst, &phLast);
    LibPicsRange(&picFirst, &picLast);
    std::set<int> kinds;
    for (int i = phFirst; i <= phLast; i++) {
        AddObjectPhaseByName(Lbr_NameText(LibEntry(i).name).c_str());
    }
    PhasesLoadUsedPhases();
    for (int p = 0; p < GetFirstFreeObjectPhase(); p++) {
        kinds.insert(ObjectPhaseItem(p)[0]);
    }
    EXPECT_EQ(kinds.size(), size_t(PHASE_KINDS)) << "every layout kind is in the sample";
    // every picture slot of every phase now refers to a registered picture of the converted library
    int registered = 0;
    for (int p = 0; p < GetFirstFreeObjectPhase(); p++) {
        const uint8_t* item = ObjectPhaseItem(p);
        const PhaseKind& k = kPhaseKinds[item[0]];
        for (int i = 0; i < k.names; i++) {
            const int32_t ref = GetI32(item + k.firstName + size_t(i) * LBR_NAME_SIZE);
            if (ref == 0) {
                continue;
            }
            const SpritePicture* pic = gzPicture(ref);
            ASSERT_NE(pic, nullptr) << "phase " << p << " slot " << i;
            EXPECT_EQ(pic->width & (pic->width - 1), 0) << "phase " << p << " slot " << i;
            registered++;
        }
    }
    EXPECT_GT(registered, 0);
    EXPECT_GT(gzSpriteCount(), 20) << "the sample's pictures, each registered once";

    LibHeader ph = Lbr_GetHeader(plain.data());
    std::map<std::string, std::vector<uint8_t>> palettes;
    bool translucentSeen = false;
    for (int index = picFirst; index <= picLast; index++) {
        const std::string name = Lbr_NameText(LibEntry(index).name);
        const LibItem& item = LibEntry(index);
        ASSERT_GE(item.size, PIC_GL_EXTRA) << name;
        std::vector<uint8_t> bytes(item.size);
        LibRead(item.offset, bytes.data(), item.size);
        PicHeader h = Pic_GetHeader(bytes.data());
        EXPECT_TRUE(h.width >= 1 && h.width <= 128 && (h.width & (h.width - 1)) == 0)
            << name << " " << h.width;
        EXPECT_TRUE(h.height >= 1 && h.height <= 128 && (h.height & (h.height - 1)) == 0) << name;
        LibDirEntry src = Lbr_GetDirEntry(plain.data() + ph.dirOffset + size_t(index) * LBR_DIRENTRY_SIZE);
        PicHeader sh = Pic_GetHeader(plain.data() + src.offset);
        PicGlHeader gh = Pic_GetGlHeader(bytes.data());
        EXPECT_EQ(gh.unscaledWidth, uint32_t(sh.width)) << name;
        EXPECT_EQ(gh.unscaledHeight, uint32_t(sh.height)) << name;
        EXPECT_EQ(Sprite_Check(std::span(bytes.data() + 32, item.size - PIC_GL_EXTRA), h.width, h.height),
                  SpriteError::None)
            << name;
        std::vector<uint8_t> palette(bytes.end() - PIC_PALETTE_SIZE, bytes.end());
        translucentSeen |= palette[0] == PIC_TRANSLUCENT_MARK;
        auto [at, fresh] = palettes.emplace(name.substr(0, PIC_FAMILY_CHARS), palette);
        EXPECT_TRUE(fresh || at->second == palette) << name << " shares its family's palette";
    }
    EXPECT_TRUE(translucentSeen);
    EXPECT_GE(palettes.size(), 5u) << "several families";
    PhasesEmptyUsedList();
    LibDoneWork();
    FreeTempLoads();
    SFS_End();
}

TEST(LbrConvProgram, FailuresExitWithOne) {
    ScratchDir dir;
    ProgramRun r = RunLbrConv(dir.Path(), "NOPE.SFS");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("\n** ERROR: **\nCan't find NOPE.SFS\n"), std::string::npos) << r.output;
    r = RunLbrConv(dir.Path(), "-x");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("\n** ERROR: **\nCan't find -x\n"), std::string::npos) << r.output;
}

// Asked for help, the program shows its usage and ends with status 0.
TEST(LbrConvProgram, HelpExitsWithZero) {
    ScratchDir dir;
    for (const char* option : {"-h", "--help", "-help", "'/?'"}) {
        ProgramRun r = RunLbrConv(dir.Path(), option);
        EXPECT_EQ(r.exitCode, 0) << option << "\n" << r.output;
        EXPECT_EQ(r.output, "LbrConv  v1.0  .LBR convertor to GL-required format\n\nUsage:\n"
                            "   LbrConv [<source .SFS file>]\n")
            << option;
    }
}

// A run that fails keeps the old library whole and leaves no temporary, however it ends: on a write
// past the file-size limit (the program goes on to its error, where the limit's signal would end it
// at once), and on a fatal report, which ends the program without unwinding. A link at the library's
// name is never written through.
TEST(LbrConvProgram, AFailedRunKeepsTheOldLibrary) {
    ScratchDir dir;
    Mk_Run((dir.Path() / "sample").string(), [](const std::string&) {});
    const std::string old = ReadText(dir.Path() / "sample" / "kuvgl.lbr");
    // a picture the converter refuses after the item before it was written
    std::vector<uint8_t> tooTall(PIC_HEADER_SIZE + 4 * 511 + PIC_PALETTE_SIZE, 0);
    Pic_PutHeader(tooTall.data(), PicHeader{1, 511, 0, 0});
    const std::vector<uint8_t> damaged =
        Mk_LbrBuild({{"DATA", MixedBytes(100000, 3)}, {"S_PICS", {}}, {"P", tooTall}, {"E_PICS", {}}});
    constexpr int kLimitBlocks = 64; // far below the sample library, far above the lines said
    struct Case {
        const char* what;
        bool link;       // kuvgl.lbr a link to the old library elsewhere, else the old library itself
        bool damagedLbr; // the damaged library in place of the sample's
        int limitBlocks;
        std::vector<std::string> lines;
    };
    // the save's own line stands on a line of its own, between two lines of the progress
    const std::string notSaved = std::string("kuvgl.lbr: not saved: ") + std::strerror(EFBIG) + "\n";
    const std::vector<std::string> writeFailed = {"\n*ERROR* File: Error writing file kuvgl.lbr\n",
                                                  "\n" + notSaved};
    const std::string progress = ExpectedOutput(Mk_PictureLibrary());
    const Case cases[] = {
        {"a file-size limit, a link at the library", true, false, kLimitBlocks, writeFailed},
        {"a file-size limit", false, false, kLimitBlocks, writeFailed},
        {"a damaged picture, a link at the library", true, true, 0, {"\n** ERROR: **\nToo tall sprite\n"}},
        {"a damaged picture", false, true, 0, {"\n** ERROR: **\nToo tall sprite\n"}},
    };
    for (const Case& c : cases) {
        const fs::path run = dir.Path() / "run";
        fs::remove_all(run);
        fs::create_directories(run);
        if (c.damagedLbr) {
            dir.Write("run/KUV0.SFS", ArchiveOf({SfsFile{"kuv.lbr", damaged, 0}}));
        } else {
            fs::copy_file(dir.Path() / "sample" / "KUV0.SFS", run / "KUV0.SFS");
        }
        const fs::path held = c.link ? dir.Path() / "old.lbr" : run / "kuvgl.lbr";
        fs::copy_file(dir.Path() / "sample" / "kuvgl.lbr", held, fs::copy_options::overwrite_existing);
        if (c.link) {
            fs::create_symlink(held, run / "kuvgl.lbr");
        }
        ProgramRun r = RunLbrConv(run, "KUV0.SFS", c.limitBlocks);
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.output;
        for (const std::string& line : c.lines) {
            EXPECT_NE(r.output.find(line), std::string::npos) << c.what << ": no line " << line << "\n"
                                                              << r.output;
        }
        EXPECT_EQ(r.output.find("Done!"), std::string::npos) << c.what;
        if (c.limitBlocks > 0) {
            // without the save's line, the output up to the error is the progress, line for line
            std::string shown = r.output;
            if (const size_t at = shown.find(notSaved); at != std::string::npos) {
                shown.erase(at, notSaved.size());
            }
            shown = shown.substr(0, shown.find("\n*ERROR*"));
            EXPECT_EQ(shown, progress.substr(0, shown.size())) << c.what << ": the progress was broken";
        }
        EXPECT_TRUE(ReadText(held) == old) << c.what << ": the old library was not kept whole";
        EXPECT_EQ(fs::is_symlink(run / "kuvgl.lbr"), c.link) << c.what;
        EXPECT_TRUE(SaveTemporaries(run, "kuvgl.lbr").empty()) << c.what << ": a temporary left";
    }
}
