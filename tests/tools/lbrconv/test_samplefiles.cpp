// mkdata's own files while it runs: another user who puts a symbolic link to a private file in the
// set's folder, at the archive the picture converter reads or at the library it makes, gets no byte
// of that file into the folder, where he could read it; the run ends with a line naming the link.
#include "base/lbrformat.h"
#include "tests/base/sfs_fixture.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The converter's lines as mkdata shows them: the first time they hold the cue, act runs, before
// the converter goes on, so that a test acts at a known moment of mkdata's run.
struct Cue {
    std::string cue;
    std::function<void()> act;
    std::string text = {};
    bool acted = false;
};

ssize_t CueWrite(void* cookie, const char* data, size_t size) {
    Cue& c = *static_cast<Cue*>(cookie);
    c.text.append(data, size);
    if (!c.acted && c.text.find(c.cue) != std::string::npos) {
        c.acted = true;
        c.act();
    }
    return ssize_t(size);
}

// An unbuffered stream into the cue: each line reaches it as it is printed.
std::FILE* CueStream(Cue& cue) {
    std::FILE* f = fopencookie(&cue, "w", cookie_io_functions_t{nullptr, CueWrite, nullptr, nullptr});
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

Bytes FileBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Holds(const Bytes& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The plain files in folder (links not followed) that hold text.
std::vector<std::string> FilesHolding(const fs::path& folder, const std::string& text) {
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_symlink() && e.is_regular_file() && Holds(FileBytes(e.path()), text)) {
            found.push_back(e.path().string());
        }
    }
    return found;
}

} // namespace

// The link put at KUV0.SFS after mkdata saved it and before the converter reads it, to an archive
// holding a picture library (what the converter would copy out whole); the link put at kuvgl.lbr
// after the converter made the library and before mkdata saves it. The private file stays shut to
// others and as it was.
TEST(SampleFiles, ALinkPutInTheFolderWhileMkdataRunsBringsNothingIn) {
    const std::string secret = "the player's own notes, shut to every other user";
    const Bytes notes(secret.begin(), secret.end());
    const Bytes privateArchive =
        ArchiveOf({SfsFile{"kuv.lbr", Mk_LbrBuild({{"NOTES", notes}, {"S_PICS", {}}, {"E_PICS", {}}}), 0}});
    struct Case {
        const char* name;
        const char* cue;
        const Bytes& privateFile;
        std::string error; // after the folder's path; empty: the run ends well
        std::string line;  // on stderr, after the folder's path
    };
    const Case cases[] = {
        {"KUV0.SFS", "LbrConv  v1.0", privateArchive,
         ": KUV0.SFS: a symbolic link in the archive's place, not followed", ""},
        {"kuvgl.lbr", "Done!", notes, "",
         "/kuvgl.lbr: a symbolic link stood in the file's place, replaced by the file\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const fs::path game = dir.Path() / "game", own = dir.Path() / "private" / "notes";
        dir.Write("private/notes", c.privateFile);
        fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
        Cue cue{.cue = c.cue, .act = [&] {
                    fs::remove(game / c.name);
                    fs::create_symlink(own, game / c.name);
                }};
        std::FILE* details = CueStream(cue);
        std::string error;
        testing::internal::CaptureStderr();
        try {
            Mk_Run(
                game.string(), [](const std::string&) {}, details);
        } catch (const std::exception& e) {
            error = e.what();
        }
        const std::string lines = testing::internal::GetCapturedStderr();
        std::fclose(details);
        ASSERT_TRUE(cue.acted) << c.name << ": no \"" << c.cue << "\" among the converter's lines";
        EXPECT_EQ(FilesHolding(game, secret), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(error, c.error.empty() ? "" : "the picture converter in " + game.string() + c.error)
            << c.name;
        EXPECT_EQ(lines, c.line.empty() ? "" : game.string() + c.line) << c.name;
        EXPECT_TRUE(FileBytes(own) == c.privateFile) << c.name;
        EXPECT_EQ(fs::status(own).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << c.name;
        if (c.error.empty()) {
            const Bytes library = FileBytes(game / c.name);
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(game / c.name))) << c.name;
            ASSERT_GE(library.size(), size_t(LBR_HEADER_SIZE)) << c.name;
            EXPECT_EQ(Lbr_GetHeader(library.data()).count, Lbr_GetHeader(Mk_PictureLibrary().data()).count)
                << c.name << ": not the converted sample library";
        }
    }
}
