// Arbitrary bytes as one of the briefing's files: the first byte chooses the screen size (and so
// the stored size whose screen parts are read) and which file the rest stands for: the briefing
// text, its palette, its inline picture, one of the eight screen parts or the teleport picture.
// The other files are the sample set's. The briefing is laid out, scrolled to its end and shown,
// as the briefing screen does before its first key. Fatal reports are the expected way out of
// bad input; whatever is accepted must keep its window and scroll position in range.
#include "base/error.h"
#include "base/sfs.h"
#include "menus/shared/briefing.h"
#include "platform/sys/sysfile.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/modetable.h"
#include "render/2d/screen.h"
#include "render/2d/stretch.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tests/render/2d/font_fixture.h"
#include "tools/mkdata/briefings.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The largest file read: an inline picture as wide as the widest window and 1000 rows high. The
// largest frame (640 x 480) and the longest text (100 KiB) fit in it.
constexpr size_t kMaxInput = 1 + 8 + 640 * 1000;

struct Fatal {};
void ThrowFatal(FatalKind, const char*) {
    throw Fatal{};
}

// Screen sizes whose best stored sizes are 320 x 200, 320 x 240 and 640 x 480.
struct ScreenSize {
    int width, height;
};
constexpr std::array<ScreenSize, 3> kScreens = {{{320, 200}, {320, 240}, {640, 480}}};

constexpr std::array<const char*, 8> kParts = {"BrFrame.pi_", "BrBUpOn.pi_", "BrBUpOf.pi_", "BrBUpNo.pi_",
                                               "BrBDnOn.pi_", "BrBDnOf.pi_", "BrBDnNo.pi_", "BrHelp.pi_"};
// The mission whose briefing has the inline picture.
constexpr const char* kMission = "Sng01";
constexpr int kFileKinds = 3 + int(kParts.size()) + 1;

std::vector<std::pair<std::string, std::vector<uint8_t>>> g_sample;
int g_screen = -1;

// Puts back the sample's file of that name (or none, when the sample has no such file).
void UseSampleFile(const std::string& name) {
    for (const auto& [sampleName, bytes] : g_sample) {
        if (sampleName == name) {
            Sys_SetMemoryFile(name.c_str(), bytes.data(), bytes.size());
            return;
        }
    }
    Sys_SetMemoryFile(name.c_str(), nullptr, 0);
}

void UseScreen(int which) {
    const ScreenSize s = kScreens[size_t(which)];
    if (which != g_screen) {
        V_Done();
        V_Window = VideoWindow{s.width, s.height, 16};
        V_AddWindowMode("");
        V_SetVideoMode(1);
        g_screen = which;
    }
    Scr.width = s.width;
    Scr.height = s.height;
    _2D_SetScrSize(s.width, s.height);
}

// The file name the input stands for, at the stored size's prefix.
std::string ChosenFile(int kind, const char* prefix) {
    switch (kind) {
    case 0:
        return std::string("BRIEF\\") + kMission + ".brf";
    case 1:
        return std::string("BRIEF\\") + kMission + ".pal";
    case 2:
        return "BRIEF\\Isle.pip";
    case kFileKinds - 1:
        return std::string(prefix) + "Descent.pip";
    default:
        return std::string(prefix) + kParts[size_t(kind - 3)];
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Error_SetHandler(ThrowFatal);
    InstallSampleFonts();
    MkData data;
    Mk_Briefings(data);
    for (const auto& [archive, files] : data.archives) {
        for (const SfsFile& f : files.files) {
            g_sample.emplace_back(f.name, f.data);
        }
    }
    // The sample's files stay in place for the whole search; an input stands in for one of them
    // and puts it back when done.
    for (const auto& [name, bytes] : g_sample) {
        Sys_SetMemoryFile(name.c_str(), bytes.data(), bytes.size());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) {
        return -1;
    }
    const int screen = data[0] % int(kScreens.size());
    const int kind = (data[0] / int(kScreens.size())) % kFileKinds;
    UseScreen(screen);
    int sx = 0, sy = 0, pw = 0, ph = 0;
    const std::string chosen = ChosenFile(kind, SelectBestStretch(Scr.width, Scr.height, sx, sy, pw, ph));
    // an empty input is a file of no bytes, not a missing one
    static const uint8_t kNothing = 0;
    Sys_SetMemoryFile(chosen.c_str(), size > 1 ? data + 1 : &kNothing, size - 1);
    SFS_Begin(); // no archive: every file is read as a plain one
    Brief = BriefState{};
    try {
        Brief_Prepare(kMission);
        if (Brief.winWidth < 100 || Brief.winWidth > 640 || Brief.winHeight < 50 || Brief.winHeight > 480 ||
            Brief.canvasRows * Brief.winWidth > BRIEF_CANVAS || Brief.contentHeight < 1 ||
            Brief.contentHeight > Brief.canvasRows || Brief.position != 0) {
            __builtin_trap();
        }
        Brief_Scroll(100000);
        if (Brief.position != std::max(0, Brief.contentHeight - Brief.winHeight)) {
            __builtin_trap();
        }
        Brief_Show();
        Brief_Scroll(-Brief.winHeight / 2);
        Brief_Show();
        ShowFullScreen("Descent", -1, 0, -1);
    } catch (const Fatal&) {
    }
    Brief_Finish();
    SFS_End();
    UseSampleFile(chosen);
    return 0;
}
