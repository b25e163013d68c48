// The shared library as the game loads it: only its API is exported, and its own archive
// reader never touches the program's archives.
#include "tests/support/kuvtest.h"
#include "tools/mkdata/sfswriter.h"

#include "base/sfs.h"
#include "sfx/sfx.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Checks the built sound library from the outside. The first test asks nm for the library's
// dynamic symbols and compares them in both directions with the union of the two name sets below.
// The second mounts an archive with the reader linked into the test, starts and stops the library
// in the same process, and then reads from that archive, so reader state shared between the two
// would show as a failed open.
const std::set<std::string> kGameImports = {
    "ClearGlobalLoopFX",  "CreateSoundObject",  "DeleteAllSoundObjects", "DeleteSoundObject",
    "GetHardwareCaps",    "GetSoundOptions",    "GetVolumeControl",      "LoadGlobalSoundFX",
    "LoadSoundFX",        "PauseSoundObjects",  "PlaySoundFX",           "ResetSoundHardware",
    "ResumeSoundObjects", "SetExternalHandler", "SetSoundListener",      "SetSoundOptions",
    "SetSpecialFX",       "SetVolumeControl",   "Sound_Shutdown",        "Sound_Startup",
    "Sounds_Off",         "Sounds_On"};
const std::set<std::string> kOtherExports = {
    "GetBankDirectory",   "GetPlaybackFormat",        "GetSFXStat",        "GetSoundCaps",
    "PauseSoundDriver",   "RemDebugHandler",          "ResumeSoundDriver", "SaveAllSoundFX",
    "SetBankDirectory",   "SetDebugHandler",          "SetLibraryPath",    "Sound_CreateStream",
    "Sound_DeleteStream", "Sound_GetStreamFreeSpace", "Sound_UploadStream"};

TEST(SfxLibrary, ExportsOnlyItsApi) {
    // A set drops duplicates, so a name typed twice above would lower the count and fail here.
    ASSERT_EQ(kGameImports.size(), 22u);
    std::string command = std::string("nm -D --defined-only '") + SFX_SO_PATH + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s = line;
        // A line such as "0000000000001139 T Sound_Startup" leaves the text after its last space.
        // Where a search finds nothing, npos + 1 wraps to 0, which is still a valid position.
        s.erase(s.find_last_not_of("\r\n") + 1);
        exported.insert(s.substr(s.find_last_of(' ') + 1));
    }
    // A failing nm would leave the set empty, so its exit status is checked before the names are
    // compared.
    ASSERT_EQ(pclose(pipe), 0);
    std::set<std::string> expected = kGameImports;
    expected.insert(kOtherExports.begin(), kOtherExports.end());
    for (const std::string& name : exported) {
        EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
    }
    for (const std::string& name : expected) {
        EXPECT_TRUE(exported.count(name)) << "missing export " << name;
    }
}

TEST(SfxLibrary, NeverTouchesTheProgramsArchives) {
    ScratchDir dir;
    setenv("KUV_SOUND_SINK", "null", 1);
    SfsArchive game;
    Sfs_AddText(game, "Data\\game.txt", "the game's own file");
    Sfs_Write(game, "GAME.SFS");
    Sfs_Write(game, "KUV2W.SFS"); // the library mounts and ends its own copy
    ASSERT_EQ(SFS_Begin(), 0);
    ASSERT_EQ(SFS_Mount("GAME.SFS", 0), 0);

    // RTLD_NOW resolves the function references here, so a missing one fails the load and not a
    // later call.
    void* lib = dlopen(SFX_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // A lookup through this handle covers the library and what it depends on, not the test
    // program's own reader.
    EXPECT_EQ(dlsym(lib, "SFS_Begin"), nullptr);
    EXPECT_EQ(dlsym(lib, "SFS_End"), nullptr);
    using Startup = decltype(&Sound_Startup);
    using Shutdown = decltype(&Sound_Shutdown);
    using Options = decltype(&GetSoundOptions);
    auto startup = reinterpret_cast<Startup>(dlsym(lib, "Sound_Startup"));
    auto shutdown = reinterpret_cast<Shutdown>(dlsym(lib, "Sound_Shutdown"));
    auto options = reinterpret_cast<Options>(dlsym(lib, "GetSoundOptions"));
    ASSERT_TRUE(startup && shutdown && options);
    EXPECT_EQ(options(6), -1);
    startup(nullptr, 0);
    shutdown(); // ends the library's reader: SFS_End there must not reach ours
    dlclose(lib);

    SFSFile f = SFS_open("Data\\game.txt", 0);
    ASSERT_GE(f, 0) << "the program's archive is still mounted";
    char text[64] = {};
    EXPECT_EQ(SFS_read(f, text, sizeof text - 1), 19);
    EXPECT_STREQ(text, "the game's own file");
    SFS_close(f);
    SFS_End();
    unsetenv("KUV_SOUND_SINK");
}

} // namespace
