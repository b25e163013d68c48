// The DOS video-mode registry and its drivers on a fully equipped virtual machine: the mode
// list, every selectable mode set, given a palette and a picture and read back from the
// adapter's scan-out (each eye for the stereo modes), the failing switch, the fatal misuse, the
// stereo devices' switches and the run in plain VGA mode.
#include "base/sfs.h"
#include "common/cp866.h"
#include "dos/vfx1.h"
#include "dos/videodrv.h"
#include "dos/videomodes.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/simuleyes.h"
#include "platform/vdos/vdostest.h"
#include "tests/dos/vesa_fixture.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/screens.h"
#include "tools/mkdata/texts.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// --- the rest of the game, as the tests play it ---------------------------------------------

struct Game {
    int gameState = 0;
    // Level 11 gives the factor 20 + 4 x 11 = 64, and a factor of 64 in 64 leaves a palette
    // unchanged. With these defaults DacOf can therefore be compared directly.
    int graphicsBrightness = 11;
    std::array<int, STEREO_DEVICES> deviceBrightness{11, 11, 11, 11, 11};
    int noVesa2 = 0;
    int vfx1Present = 1;
    int vfx1Display = 1;
    int vfx1CommandWorks = 1;
    int vfx1Tracking = 1;
    int iglassesTracking = 1;
    int iglassesStarts = 1;
    // What CamShow returns for the right eye; 0 tells the caller that this eye got no picture of
    // its own.
    int rightEyeOwn = 1;
    int hiRefresh = 1;
    // The picture CamShow draws: eyeWidth x eyeHeight into the camera's screen buffer.
    int eyeWidth = 320;
    int eyeHeight = 200;
    // Service calls in the order they were made. Tests compare the whole list, so an extra,
    // missing or swapped call fails; they clear it first to drop what an earlier step logged.
    std::vector<std::string> calls;
    int width2D = 0, height2D = 0;
};
Game g_game;
VideoCamera g_camera{nullptr};

// The test picture of an eye: 0 mono, 1 left, 2 right.
uint8_t Pattern(int x, int y, int eye) {
    // The eye term shifts every pixel by 101 or 202, so the three pictures differ at each position
    // and a swapped or shared eye cannot pass. Pixel (1, 0) is 4 in mono, 105 for the left eye and
    // 206 for the right.
    return uint8_t((x * 3 + y * 7 + eye * 101 + (x ^ y)) & 0xFF);
}

// Rows are packed without padding, the form that Rows also produces, so the two can be compared as
// plain vectors.
std::vector<uint8_t> Picture(int width, int height, int eye) {
    std::vector<uint8_t> p(size_t(width) * size_t(height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            p[size_t(y) * size_t(width) + size_t(x)] = Pattern(x, y, eye);
        }
    }
    return p;
}

void Call(const std::string& what) {
    g_game.calls.push_back(what);
}

int CamShow(int eye) {
    Call("CamShow " + std::to_string(eye));
    // The caller numbers the eyes -1, 0 and 1 for left, mono and right; Pattern wants 1, 0 and 2.
    int e = eye == 0 ? 0 : eye < 0 ? 1 : 2;
    std::vector<uint8_t> p = Picture(g_game.eyeWidth, g_game.eyeHeight, e);
    // The copy goes wherever the camera's screen points at the moment of the call and is not
    // bounded here. That buffer must hold eyeWidth x eyeHeight bytes, so a test sets both sizes to
    // the mode's before it shows a view.
    std::copy(p.begin(), p.end(), g_camera.screen);
    return eye == 1 ? g_game.rightEyeOwn : 1;
}

// The answers are read from g_game at the time of each call, so a test can change the game's state
// after the table is installed. Services whose order matters also log themselves; plain queries do
// not.
const DosVideoServices kGame = {
    .CamShow = CamShow,
    .CameraRegisterPalette = [] { Call("RegisterPalette"); },
    .GameState = [] { return g_game.gameState; },
    .SetSoft2D = [] { Call("Soft2D"); },
    .Set2DScreenSize =
        [](int w, int h) {
            g_game.width2D = w;
            g_game.height2D = h;
        },
    .NoVESA2 = [] { return g_game.noVesa2; },
    .GraphicsBrightness = [] { return g_game.graphicsBrightness; },
    .DeviceBrightness = [](int device) { return g_game.deviceBrightness[size_t(device)]; },
    .Stereo =
        [](int device) {
            // The device number is built into the values, so a test can tell whose set was loaded:
            // 1000 + device can only come from that device.
            return StereoValues{.interaxial = 1000 + device, .convergence = device, .weapon = -1};
        },
    .SimulEyesHiRefresh = [] { return g_game.hiRefresh; },
    .VFX1_Present = [] { return g_game.vfx1Present; },
    .VFX1_HasDisplay = [] { return g_game.vfx1Display; },
    // The helmet shows the even rows' halves to the two eyes in its pass-through form.
    .VFX1_DisplayCommand =
        [](int argument) {
            Call("VFX1 command " + std::to_string(argument));
            vdos::SetDisplayStereo(argument == 1 ? vdos::StereoLayout::HalvesOfEvenRows
                                                 : vdos::StereoLayout::None);
            return g_game.vfx1CommandWorks;
        },
    .VFX1_DisplayControl =
        [](int flag) {
            Call("VFX1 control " + std::to_string(flag));
            return 1;
        },
    .VFX1_SetHeadTracking = [](int) { return g_game.vfx1Tracking; },
    .VFX1_HeadTrackOn = [] { Call("VFX1 tracking on"); },
    .VFX1_HeadTrackOff = [] { Call("VFX1 tracking off"); },
    .VFX1_SetModeActive =
        [](int on) {
            Call("VFX1 mode " + std::to_string(on));
            if (!on) {
                vdos::SetDisplayStereo(vdos::StereoLayout::None); // the helmet's display is let go
            }
        },
    .iGlasses_SetHeadTracking =
        [](int code) {
            // A negative code only asks for the state, so it neither changes nor logs anything.
            // Zero or more stores the new state and is logged.
            if (code >= 0) {
                g_game.iglassesTracking = code;
                Call("iGlasses tracking " + std::to_string(code));
            }
            return g_game.iglassesTracking;
        },
    .iGlasses_On =
        [] {
            Call("iGlasses on");
            return g_game.iglassesStarts;
        },
    .iGlasses_Off = [] { Call("iGlasses off"); },
    .iGlasses_SetModeActive = [](int on) { Call("iGlasses mode " + std::to_string(on)); },
};

// Every key of the video text file: titles and help texts read "T:" and the key.
const char* const kTextKeys[] = {
    "VESA1_Hlp",      "SimulEyes_Hlp",        "3DBIOS_Hlp",         "VFX1_stereo_Hlp",
    "VFX1_mono_Hlp",  "i-glasses_stereo_Hlp", "i-glasses_mono_Hlp", "EyeFx_Hlp",
    "VESA2_no_Ttl",   "VESA2_no_Hlp",         "VESA1_no_Ttl",       "VESA1_no_Hlp",
    "3DBIOS_no_Ttl",  "3DBIOS_no_Hlp",        "VFX1_no640_Ttl",     "VFX1_no640_Hlp",
    "VFX1_noHMS_Ttl", "VFX1_noHMS_Hlp",       "VFX1_noDtd_Ttl",     "VFX1_noDtd_Hlp"};

// Each text carries its own key, so a title or help text taken from the wrong block shows up as a
// mismatch.
std::string KeyText(const char* key) {
    return std::string("T:") + key;
}

// Both words are kept as code page 866 bytes, the form they take in the text file and in mode
// names, so names compare byte for byte.
const std::string kStereo = CP866("Стерео");
const std::string kMono = CP866("Моно");

// The machine with everything: a VESA 2.0 BIOS whose windows step in 4 KB, the 3D stereo BIOS,
// the SimulEyes glasses and line-interleaved glasses.
vdos::VideoConfig FullMachine() {
    vdos::VideoConfig v;
    // The order matters: the failing-switch test picks 640 x 480 as entry 1. 1024 x 768 is offered
    // by the BIOS but is over the registry's limits, so FullList leaves it out.
    v.vbeModes = {Mode8(0x100, 640, 400, 4), Mode8(0x101, 640, 480, 4), Mode8(0x103, 800, 600, 4),
                  Mode8(0x105, 1024, 768, 4)};
    v.stereoBios = true;
    v.simulEyes = true;
    v.lineGlasses = true;
    return v;
}

class Registry : public VideoMachine {
  protected:
    // The text file has to be written before Start, because building the mode list takes its
    // titles and help texts from it. A test that wants other texts overwrites the file and then
    // calls Start.
    void SetUp() override {
        g_game = Game{};
        DosVideo_SetServices(&kGame);
        ASSERT_EQ(SFS_Begin(), 0);
        std::vector<MkTextBlock> blocks = {{"Stereo", {kStereo}}, {"Mono", {kMono}}};
        for (const char* key : kTextKeys) {
            blocks.push_back({key, {KeyText(key)}});
        }
        dir.Write("Video_R.txt", Mk_BlockedText(blocks));
    }
    void TearDown() override {
        // The machine is taken down before the file system is closed, the reverse of the order in
        // which a test brings them up.
        VideoMachine::TearDown();
        SFS_End();
    }
    void Start(const vdos::VideoConfig& video, const vdos::HelmetConfig& helmet = {}) {
        // The machine must be booted before V_Init, which asks the BIOS and the devices what they
        // offer. 0x0100 is DPMI 1.00.
        Boot(video, 0x0100, helmet);
        V_Init();
    }
    static int Index(const char* id) {
        int m = V_FindModeByID(id);
        // An unknown ID is recorded as a failure but does not stop the test; the caller then goes
        // on with the -1 it gets.
        EXPECT_GE(m, 0) << id;
        return m;
    }
    // The scan-out's rows (or an eye's) as one picture.
    static std::vector<uint8_t> Rows(const uint8_t* p, int width, int height, int pitch) {
        // The pitch is separate from the width because an eye's rows need not follow one another:
        // for the helmet an eye's pitch is twice the screen's, which steps over the odd rows.
        std::vector<uint8_t> out;
        for (int y = 0; y < height; y++) {
            out.insert(out.end(), p + size_t(y) * size_t(pitch), p + size_t(y) * size_t(pitch) + width);
        }
        return out;
    }
    // Runs a call that is expected to end the program and returns the text of its report. A call
    // that returns normally gives "no report", which matches no expected text, so the comparison
    // fails.
    static std::string Fatal(const std::function<void()>& f) {
        try {
            f();
        } catch (const FatalReport& r) {
            return r.text;
        }
        return "no report";
    }
    ScratchDir dir;
};

// --- the list ------------------------------------------------------------------------------

struct Line {
    // One expected line of the mode list. Headings leave the numbers at 0. The rows are those of
    // the buffer, not of the picture: a mode of height 200 can need 400 rows when its buffer has
    // room for two pictures.
    int kind;
    std::string id, name, help;
    int screen = 0, width = 0, height = 0, rows = 0, bytes = 0;
};

std::vector<Line> FullList() {
    std::vector<Line> l;
    auto heading = [&](const char* name) { l.push_back(Line{0, "", name, ""}); };
    auto mode = [&](std::string id, std::string name, std::string help, int screen, int w, int h, int rows) {
        // The byte count follows the buffer rows and is rounded up to a multiple of 16. For 3DSET
        // it is 320 x 400 = 128000, already a multiple, though the mode's height is 200.
        l.push_back(Line{2, id, name, help, screen, w, h, rows, (w * rows + 15) / 16 * 16});
    };
    heading("VGA");
    mode("VGA_320x200", "VGA 320x200", "", 0, 320, 200, 200);
    heading("VGA X-Modes");
    for (auto [w, h] : {std::pair{320, 200},
                        {360, 200},
                        {320, 240},
                        {360, 240},
                        {320, 360},
                        {360, 360},
                        {320, 400},
                        {360, 400},
                        {320, 480},
                        {360, 480}}) {
        std::string size = std::to_string(w) + "x" + std::to_string(h);
        mode("VGAX_" + size, "VGA-X " + size, "", 0, w, h, h);
    }
    heading("VESA 2.0");
    for (const char* size : {"640x400", "640x480", "800x600"}) {
        // stoi stops at the "x", and substr(4) skips the width and the "x". This works because the
        // widths in this list all have three digits.
        int w = std::stoi(size), h = std::stoi(std::string(size).substr(4));
        mode(std::string("VESA2_") + size, std::string("VESA2 ") + size, "", 0, w, h, h);
    }
    heading("VESA 1.0");
    for (const char* size : {"640x400", "640x480", "800x600"}) {
        int w = std::stoi(size), h = std::stoi(std::string(size).substr(4));
        mode(std::string("VESA1_") + size, std::string("VESA1 ") + size, KeyText("VESA1_Hlp"), 0, w, h, h);
    }
    heading("SimulEyes(tm) VR");
    mode("SimulEyesVR", "SimulEyes " + kStereo + " 320x200", KeyText("SimulEyes_Hlp"), 24, 320, 200, 200);
    heading("3D Stereo Set(tm)");
    mode("3DSET", "3D Stereo Set " + kStereo + " 320x200", KeyText("3DBIOS_Hlp"), 25, 320, 200, 400);
    heading("VFX1 HEADGEAR VR System");
    mode("VFX1Mono", "VFX1 " + kMono + " 320x200", KeyText("VFX1_mono_Hlp"), 26, 320, 200, 200);
    mode("VFX1Stereo", "VFX1 " + kStereo + " 320x240", KeyText("VFX1_stereo_Hlp"), 27, 320, 240, 240);
    heading("i-glasses!(tm)");
    mode("iGlassesMono", "i-glasses! " + kMono + " 320x200", KeyText("i-glasses_mono_Hlp"), 28, 320, 200,
         200);
    mode("iGlassesStereo", "i-glasses! " + kStereo + " 320x200", KeyText("i-glasses_stereo_Hlp"), 29, 320,
         200, 400);
    heading("EyeFx(tm)");
    mode("EyeFx", "EyeFx " + kStereo + " 320x200", KeyText("EyeFx_Hlp"), 30, 320, 200, 400);
    return l;
}

// Compares the registry with the expected lines through its public queries. The length is asserted
// first, because asking for an index past the end is fatal.
void ExpectList(const std::vector<Line>& want) {
    ASSERT_EQ(V_GetNVideoModes(), int(want.size()));
    for (int i = 0; i < int(want.size()); i++) {
        const Line& w = want[size_t(i)];
        int kind = -1;
        EXPECT_EQ(V_GetVideoModeName(i, &kind), w.name) << "line " << i;
        EXPECT_EQ(kind, w.kind) << "line " << i << " " << w.name;
        EXPECT_EQ(V_GetModeType(i), w.kind) << "line " << i;
        if (w.kind == VMODE_NOTE) {
            EXPECT_EQ(V_GetVideoModeHelp(i), w.help) << "line " << i;
        }
        // Headings and notes stop here: the queries below are for selectable modes, and asking for
        // the ID or the help of a heading ends the program with a report.
        if (w.kind != VMODE_SELECTABLE) {
            continue;
        }
        EXPECT_EQ(V_GetVideoModeID(i), w.id) << "line " << i;
        const char* help = V_GetVideoModeHelp(i);
        // A mode without help may return a null pointer, which counts as an empty text here.
        EXPECT_EQ(help ? help : "", w.help) << w.id;
        EXPECT_EQ(V_MenuToConfigureMode(i), w.screen) << w.id;
        int width = 0, height = 0, bytes = 0;
        V_GetVideoModeInfo(i, &width, &height, &bytes);
        EXPECT_EQ(width, w.width) << w.id;
        EXPECT_EQ(height, w.height) << w.id;
        EXPECT_EQ(bytes, w.bytes) << w.id;
        EXPECT_EQ(V_Record(i).bufferRows, w.rows) << w.id;
    }
}

TEST_F(Registry, AFullyEquippedMachineListsEveryMode) {
    Start(FullMachine());
    ExpectList(FullList());
    EXPECT_EQ(V_GetCurrentMode(), -1);
    // The records' driver values.
    EXPECT_EQ(V_Record(Index("VFX1Stereo")).modeWord, Index("VESA2_640x480"))
        << "the first 640 x 480 frame buffer";
    EXPECT_EQ(V_Record(Index("VFX1Mono")).modeWord, -1);
    EXPECT_EQ(V_Record(Index("VESA2_800x600")).modeWord, 0x103);
    const VideoMode& x = V_Record(Index("VGAX_360x240"));
    // A 360-pixel row is stored as a line of 368 pixels, so the line width and the picture width
    // must not be mixed up in this mode.
    EXPECT_EQ(x.lineWidth, 368);
    EXPECT_EQ(x.modeWord, 2);
    EXPECT_EQ(x.hTable, &VTab_Width360);
    // 240 rows use the 480-line timing table, as 200 rows use the 400-line one; 360 rows have a
    // table of their own.
    EXPECT_EQ(x.vTable, &VTab_Lines480);
    EXPECT_EQ(V_Record(Index("VGAX_320x360")).vTable, &VTab_Lines360);
    EXPECT_EQ(V_Record(Index("VGAX_320x200")).vTable, &VTab_Lines400);
    const VideoMode& v1 = V_Record(Index("VESA1_800x600"));
    // A windowed mode also records its bank geometry, as found on this BIOS: banks that step by
    // 4096 bytes under a window of 65536.
    EXPECT_EQ(v1.modeWord, 0x103);
    EXPECT_EQ(v1.granularity, 4096);
    EXPECT_EQ(v1.windowSize, 65536);
    EXPECT_EQ(v1.windowBase, 0xA0000u);
    EXPECT_EQ(V_Record(Index("3DSET")).stereo, 1);
    EXPECT_EQ(V_Record(Index("VGA_320x200")).stereo, 0);
}

TEST_F(Registry, NotesTakeThePlaceOfWhatTheMachineLacks) {
    struct Case {
        const char* what;
        std::function<void(vdos::VideoConfig&)> machine;
        int noVesa2, vfx1Present, vfx1Display;
        // The lines from the VESA 2.0 heading on, by name (notes by title).
        std::vector<std::string> tail;
    };
    // Lines from the VESA 2.0 heading on: the VESA sections, the devices of a machine without the
    // stereo BIOS, the helmet's lines, the glasses.
    auto tail = [&](std::vector<std::string> vesa, std::vector<std::string> vfx1) {
        std::vector<std::string> t = vesa;
        for (const std::string& line : {std::string("SimulEyes(tm) VR"), "SimulEyes " + kStereo + " 320x200",
                                        std::string("3D Stereo Set(tm)"), KeyText("3DBIOS_no_Ttl"),
                                        std::string("VFX1 HEADGEAR VR System")}) {
            t.push_back(line);
        }
        t.insert(t.end(), vfx1.begin(), vfx1.end());
        for (const std::string& line : {std::string("i-glasses!(tm)"), "i-glasses! " + kMono + " 320x200",
                                        "i-glasses! " + kStereo + " 320x200", std::string("EyeFx(tm)"),
                                        "EyeFx " + kStereo + " 320x200"}) {
            t.push_back(line);
        }
        return t;
    };
    const std::vector<std::string> vfx1Both = {"VFX1 " + kMono + " 320x200", "VFX1 " + kStereo + " 320x240"};
    // A missing driver or a missing display leaves a single note in place of both helmet modes.
    // Without any VESA BIOS only the stereo mode is lost, since it needs 640 x 480 and the mono
    // mode does not.
    const Case cases[] = {
        {"NoVESA2: the helmet draws through VESA 1", [](vdos::VideoConfig&) {}, 1, 1, 1,
         tail({"VESA 2.0", KeyText("VESA2_no_Ttl"), "VESA 1.0", "VESA1 640x400", "VESA1 640x480",
               "VESA1 800x600"},
              vfx1Both)},
        {"a VESA 1.2 BIOS", [](vdos::VideoConfig& v) { v.vbeVersion = vdos::VBE_1_2; }, 0, 1, 0,
         tail({"VESA 2.0", KeyText("VESA2_no_Ttl"), "VESA 1.0", "VESA1 640x400", "VESA1 640x480",
               "VESA1 800x600"},
              {KeyText("VFX1_noHMS_Ttl")})},
        {"no VESA BIOS", [](vdos::VideoConfig& v) { v.vbeVersion = vdos::VBE_NONE; }, 0, 1, 1,
         tail({"VESA 2.0", KeyText("VESA2_no_Ttl"), "VESA 1.0", KeyText("VESA1_no_Ttl")},
              {"VFX1 " + kMono + " 320x200", KeyText("VFX1_no640_Ttl")})},
        {"no helmet driver", [](vdos::VideoConfig& v) { v.vbeModes = {Mode8(0x101, 640, 480)}; }, 0, 0, 0,
         tail({"VESA 2.0", "VESA2 640x480", "VESA 1.0", "VESA1 640x480"}, {KeyText("VFX1_noDtd_Ttl")})},
    };
    for (const Case& c : cases) {
        vdos::VideoConfig v;
        c.machine(v);
        // These answers must be in place before Start, because the list is built there.
        g_game.noVesa2 = c.noVesa2;
        g_game.vfx1Present = c.vfx1Present;
        g_game.vfx1Display = c.vfx1Display;
        Start(v);
        std::vector<std::string> shown;
        // The first thirteen lines are the same in these cases: the VGA heading and its mode, the
        // X-modes heading and its ten sizes.
        for (int i = 13; i < V_GetNVideoModes(); i++) {
            int kind = 0;
            shown.emplace_back(V_GetVideoModeName(i, &kind));
        }
        EXPECT_EQ(shown, c.tail) << c.what;
        if (c.noVesa2) {
            // Without frame-buffer modes the helmet's stereo mode falls back on the windowed 640 x
            // 480 mode.
            EXPECT_EQ(V_Record(Index("VFX1Stereo")).modeWord, Index("VESA1_640x480")) << c.what;
        }
        int note = V_FindModeByID("!");
        EXPECT_EQ(note, -1) << "notes are never found by ID";
        V_Done();
    }
}

TEST_F(Registry, TheSampleTextFileHoldsEveryKeyAndLongTitlesAreCut) {
    // Replaces the file from SetUp with the sample one. A key missing there would leave a name or
    // a note without its text.
    dir.Write("Video_R.txt", Mk_VideoText());
    Start(FullMachine());
    EXPECT_EQ(V_GetVideoModeName(Index("EyeFx"), nullptr), "EyeFx " + kStereo + " 320x200");

    std::vector<MkTextBlock> blocks = {{"Stereo", {kStereo}}, {"Mono", {kMono}}};
    for (const char* key : kTextKeys) {
        // A title of 60 characters is longer than a name can hold, so the list must cut it to
        // VIDEO_NAME_BYTES - 1 and keep one byte for the terminator.
        blocks.push_back({key, {std::string(key) == "3DBIOS_no_Ttl" ? std::string(60, 'x') : KeyText(key)}});
    }
    dir.Write("Video_R.txt", Mk_BlockedText(blocks));
    // The default machine has no stereo BIOS, so the note with the long title is in the list.
    vdos::VideoConfig plain;
    Start(plain);
    int note = -1;
    for (int i = 0; i < V_GetNVideoModes(); i++) {
        if (V_GetModeType(i) == VMODE_NOTE) {
            note = i;
        }
    }
    ASSERT_GE(note, 0);
    EXPECT_EQ(V_GetVideoModeName(note, nullptr), std::string(VIDEO_NAME_BYTES - 1, 'x'));
}

TEST_F(Registry, ModesAreFoundByIdIgnoringCase) {
    Start(FullMachine());
    EXPECT_EQ(V_FindModeByID("vesa2_640x480"), Index("VESA2_640x480"));
    EXPECT_EQ(V_FindModeByID("VGAX_360X480"), Index("VGAX_360x480"));
    EXPECT_EQ(V_FindModeByID("VESA2_1024x768"), -1) << "over the limits, never listed";
    EXPECT_EQ(V_FindModeByID(""), -1);
    EXPECT_EQ(V_FindModeByID(nullptr), -1);
}

// --- every mode, set, painted and read back -----------------------------------------------

std::array<uint8_t, PALETTE_BYTES> Ramp() {
    std::array<uint8_t, PALETTE_BYTES> p{};
    for (int i = 0; i < 256; i++) {
        p[size_t(i) * 3] = uint8_t(i);
        p[size_t(i) * 3 + 1] = uint8_t(255 - i);
        p[size_t(i) * 3 + 2] = uint8_t((i * 5) & 0xFF);
    }
    return p;
}

// The DAC as the palette routine must leave it: 0 black, 255 white, the rest >> 2.
std::vector<uint8_t> DacOf(const std::array<uint8_t, PALETTE_BYTES>& p) {
    std::vector<uint8_t> d(PALETTE_BYTES);
    for (size_t i = 0; i < PALETTE_BYTES; i++) {
        // The DAC holds six bits a channel, so 200 becomes 50 and full white is 63. The ramp's
        // first and last colours are not black and white, which proves that those two entries are
        // forced and not merely copied.
        d[i] = i < 3 ? 0 : i >= PALETTE_BYTES - 3 ? 63 : uint8_t(p[i] >> 2);
    }
    return d;
}

std::vector<uint8_t> Dac() {
    vdos::Scanout s;
    EXPECT_TRUE(vdos::GetScanout(&s));
    // If the scan-out carries no DAC the result is empty, and the comparison fails instead of
    // reading through a null pointer.
    return s.dac ? std::vector<uint8_t>(s.dac, s.dac + PALETTE_BYTES) : std::vector<uint8_t>{};
}

// Takes each selectable mode through the same steps: set, palette, a 2D picture and, for stereo
// modes, a view for each eye. Modes follow one another without a close between them, so every
// switch also tests leaving the mode before.
TEST_F(Registry, EveryModeShowsItsPictureAndPalette) {
    Start(FullMachine());
    const std::array<uint8_t, PALETTE_BYTES> ramp = Ramp();
    int walked = 0;
    for (int m = 0; m < V_GetNVideoModes(); m++) {
        if (V_GetModeType(m) != VMODE_SELECTABLE) {
            continue;
        }
        const VideoMode& rec = V_Record(m);
        std::string id = rec.ID;
        SCOPED_TRACE(id);
        ASSERT_EQ(V_SetVideoMode(m), 1);
        EXPECT_EQ(V_GetCurrentMode(), m);
        EXPECT_EQ(g_game.width2D, rec.width);
        EXPECT_EQ(g_game.height2D, rec.height);
        // Black here still means white at colour 255, because DacOf forces the two ends even for
        // an all-zero palette.
        EXPECT_EQ(Dac(), DacOf(std::array<uint8_t, PALETTE_BYTES>{})) << "set leaves the black palette";
        V_SetPalBytes(ramp);
        EXPECT_EQ(Dac(), DacOf(ramp));

        // The buffer is sized by the record and not by width x height, since some stereo modes
        // need room for two pictures. The 2D picture fills only its first width x height bytes.
        std::vector<uint8_t> screen(size_t(rec.bufferBytes));
        std::vector<uint8_t> mono = Picture(rec.width, rec.height, 0);
        std::copy(mono.begin(), mono.end(), screen.begin());
        V_PutScr(screen.data());
        vdos::Scanout s;
        ASSERT_TRUE(vdos::GetScanout(&s));
        if (!rec.stereo) {
            EXPECT_EQ(s.width, rec.width);
            EXPECT_EQ(s.height, rec.height);
            EXPECT_EQ(Rows(s.pixels, s.width, s.height, s.pitch), mono);
            walked++;
            continue;
        }
        // A 2D picture reaches both eyes; the view reaches each eye its own.
        ASSERT_NE(s.eye[1], nullptr);
        EXPECT_EQ(s.eyeWidth, rec.width);
        EXPECT_EQ(s.eyeHeight, rec.height);
        EXPECT_EQ(Rows(s.eye[0], s.eyeWidth, s.eyeHeight, s.eyePitch), mono);
        EXPECT_EQ(Rows(s.eye[1], s.eyeWidth, s.eyeHeight, s.eyePitch), mono);
        // CamShow draws at the size held in g_game, so it has to follow the mode. The helmet's
        // stereo mode has 240 rows where the other stereo modes have 200.
        g_game.eyeWidth = rec.width;
        g_game.eyeHeight = rec.height;
        g_camera.screen = screen.data();
        g_game.calls.clear();
        V_CameraShow(&g_camera);
        EXPECT_EQ(g_camera.screen, screen.data()) << "the camera points at the buffer again";
        ASSERT_TRUE(vdos::GetScanout(&s));
        EXPECT_EQ(Rows(s.eye[0], s.eyeWidth, s.eyeHeight, s.eyePitch), Picture(rec.width, rec.height, 1));
        EXPECT_EQ(Rows(s.eye[1], s.eyeWidth, s.eyeHeight, s.eyePitch), Picture(rec.width, rec.height, 2));
        // The left eye is asked for before the right. In game state 0 no palette is registered
        // after the view; the mono test below uses state 3 and sees that call.
        EXPECT_EQ(g_game.calls, (std::vector<std::string>{"CamShow -1", "CamShow 1"})) << "game state 0";
        EXPECT_EQ(Dac(), DacOf(ramp));
        walked++;
    }
    // One VGA mode, ten X-modes, three frame-buffer and three windowed VESA modes and seven device
    // modes. The count guards against a walk that skips modes without failing.
    EXPECT_EQ(walked, 24);
    V_TextMode();
    vdos::Scanout s;
    EXPECT_FALSE(vdos::GetScanout(&s)) << "text mode shows no picture";
    EXPECT_EQ(V_ModeIsSet(), 0);
}

TEST_F(Registry, MonoViewsAreDrawnRegisteredAndPut) {
    Start(FullMachine());
    ASSERT_EQ(V_SetVideoMode(Index("VGAX_360x480")), 1);
    std::vector<uint8_t> screen(360 * 480);
    g_camera.screen = screen.data();
    g_game.eyeWidth = 360;
    g_game.eyeHeight = 480;
    // Outside game state 0 the view is followed by the registration of the palette, which the log
    // below must show after CamShow.
    g_game.gameState = 3;
    g_game.calls.clear();
    V_CameraShow(&g_camera);
    EXPECT_EQ(g_game.calls, (std::vector<std::string>{"CamShow 0", "RegisterPalette"}));
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(Rows(s.pixels, s.width, s.height, s.pitch), Picture(360, 480, 0));
    // 368-pixel lines: CRTC offset 46 (92 bytes a plane row), the 8 pixels past 360 are 0.
    outp(0x3D4, 0x13);
    // The CRTC offset counts units of 8 pixels in this layout: 46 x 8 = 368.
    EXPECT_EQ(inp(0x3D5), 46);
    outp(0x3CE, 4); // read map select
    for (int plane = 0; plane < 4; plane++) {
        outp(0x3CF, uint8_t(plane));
        // Each plane holds every fourth pixel, so byte 89 of plane p is pixel 89 x 4 + p = 356 +
        // p, the last four visible ones. Bytes 90 and 91 are pixels 360 to 367, and byte 92 is
        // pixel 368, where the next line starts.
        EXPECT_EQ(vdos::MemRead8(0xA0000 + 89), Pattern(356 + plane, 0, 0)) << "plane " << plane;
        EXPECT_EQ(vdos::MemRead8(0xA0000 + 90), 0) << "plane " << plane;
        EXPECT_EQ(vdos::MemRead8(0xA0000 + 91), 0) << "plane " << plane;
        EXPECT_EQ(vdos::MemRead8(0xA0000 + 92), Pattern(plane, 1, 0)) << "the next line, plane " << plane;
    }
}

TEST_F(Registry, PalettesKeepBlackAndWhiteAtEveryBrightness) {
    Start(FullMachine());
    const std::array<uint8_t, PALETTE_BYTES> ramp = Ramp();
    struct Case {
        const char* mode;
        int graphics, device, factor;
    };
    // Factor 20 + 4 x level; a device's factor is combined with the graphics one.
    const Case cases[] = {{"VGA_320x200", 0, 11, 20},
                          {"VGA_320x200", 5, 0, 40},
                          {"VESA1_640x480", 11, 0, 64},
                          {"EyeFx", 11, 0, 20},
                          {"EyeFx", 6, 3, (32 * 44 + 32) / 64},
                          {"VFX1Mono", 11, 11, 64},
                          {"iGlassesStereo", 2, 7, (48 * 28 + 32) / 64},
                          {"VFX1Mono", 1, 0, (20 * 24 + 32) / 64}};
    for (const Case& c : cases) {
        g_game.graphicsBrightness = c.graphics;
        // All devices get the same level, so the table need not know which index belongs to which
        // mode.
        g_game.deviceBrightness.fill(c.device);
        ASSERT_EQ(V_SetVideoMode(Index(c.mode)), 1) << c.mode;
        V_SetPalBytes(ramp);
        std::vector<uint8_t> want(PALETTE_BYTES);
        for (size_t i = 0; i < PALETTE_BYTES; i++) {
            // Adding 32 rounds to the nearest step. Factor 22 takes 200 to 4432 / 64 = 69, which
            // the DAC holds as 17. Black and white stay out of the scaling, so they are the same
            // at every brightness.
            int level = i < 3 ? 0 : i >= PALETTE_BYTES - 3 ? 255 : (c.factor * ramp[i] + 32) / 64;
            want[i] = uint8_t(level >> 2);
        }
        EXPECT_EQ(Dac(), want) << c.mode << " factor " << c.factor;
        // The palette is kept before brightness is applied. V_ReSetPal depends on this: rebuilding
        // from scaled values would darken the picture further each time.
        std::array<uint8_t, PALETTE_BYTES> last = V_LastPalette();
        EXPECT_EQ(last[0] + last[1] + last[2], 0) << "the last palette is kept with black and white";
        EXPECT_EQ(last[600], ramp[600]);
        g_game.graphicsBrightness = 11;
        g_game.deviceBrightness.fill(11);
        V_ReSetPal();
        EXPECT_EQ(Dac(), DacOf(ramp)) << "the same palette again at a new brightness";
    }
    V_SetBlackPal();
    EXPECT_EQ(Dac(), DacOf(std::array<uint8_t, PALETTE_BYTES>{}));
    // The black palette is remembered as well, with its white entry, so it replaces the ramp as
    // the last palette.
    EXPECT_EQ(V_LastPalette()[765], 255);
    EXPECT_EQ(V_LastPalette()[600], 0);
}

// --- switching -----------------------------------------------------------------------------

TEST_F(Registry, AFailingSwitchBringsBackThePreviousMode) {
    vdos::VideoConfig v = FullMachine();
    v.vbeModes[1].failsToSet = true; // 640 x 480 is listed but the BIOS refuses it
    Start(v);
    // A working mode with a picture on it comes first, so that the failed switch has something to
    // return to and the clearing can be seen.
    ASSERT_EQ(V_SetVideoMode(Index("VGAX_320x240")), 1);
    std::vector<uint8_t> screen = Picture(320, 240, 0);
    V_PutScr(screen.data());
    g_game.calls.clear();
    EXPECT_EQ(V_SetVideoMode(Index("VESA2_640x480")), 0);
    EXPECT_EQ(V_GetCurrentMode(), Index("VGAX_320x240"));
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240) << "the X-mode's registers are back";
    // The mode comes back but its picture does not, so a caller has to draw again even after a
    // switch that failed.
    EXPECT_EQ(Rows(s.pixels, 320, 240, s.pitch), std::vector<uint8_t>(320 * 240, 0))
        << "cleared as after a set";
    // The single call comes from leaving the X-mode; the mode that failed adds nothing to the log.
    EXPECT_EQ(g_game.calls, (std::vector<std::string>{"Soft2D"}));
    EXPECT_EQ(g_game.width2D, 320);
    EXPECT_EQ(V_SetVideoMode(Index("VESA1_640x480")), 0) << "the windowed form is the same BIOS mode";
    EXPECT_EQ(V_GetCurrentMode(), Index("VGAX_320x240"));

    // With the mode closed first, the same failure has no earlier mode to restore, and the
    // registry is left with none set. Drawing is then fatal, as the next check shows.
    V_CloseMode();
    EXPECT_EQ(V_SetVideoMode(Index("VESA2_640x480")), 0);
    EXPECT_EQ(V_GetCurrentMode(), -1) << "nothing to go back to";
    EXPECT_EQ(Fatal([] { V_ClearScrBlack(); }), "Video: NOMODE clear");

    ASSERT_EQ(V_SetVideoMode(Index("VESA2_800x600")), 1);
    EXPECT_EQ(V_SetVideoMode(Index("VFX1Stereo")), 0) << "the 640 x 480 mode it draws through fails";
    EXPECT_EQ(V_GetCurrentMode(), Index("VESA2_800x600"));
}

TEST_F(Registry, SettingTheCurrentModeAgainTouchesNothing) {
    Start(FullMachine());
    ASSERT_EQ(V_SetVideoMode(Index("VGA_320x200")), 1);
    std::vector<uint8_t> screen = Picture(320, 200, 0);
    V_PutScr(screen.data());
    g_game.calls.clear();
    // A repeated set reports success without closing or reopening the mode. The picture is still
    // there and no service is called, so callers cannot use it to clear the screen.
    EXPECT_EQ(V_SetVideoMode(Index("VGA_320x200")), 1);
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(Rows(s.pixels, 320, 200, s.pitch), screen) << "not cleared";
    EXPECT_TRUE(g_game.calls.empty());
}

TEST_F(Registry, MisuseEndsTheProgramWithItsReport) {
    Start(FullMachine());
    std::array<uint8_t, PALETTE_BYTES> pal{};
    uint8_t screen[16] = {};
    struct Case {
        std::function<void()> call;
        const char* report;
    };
    // Entry 0 is the VGA heading and entry 17 the VESA 1.0 heading, so both are valid indices of
    // lines that cannot be selected. No mode is set in this test, which the NOMODE reports rely
    // on.
    const Case cases[] = {
        {[] { V_SetVideoMode(V_GetNVideoModes()); }, "Video: bad mode # (set)"},
        {[] { V_SetVideoMode(0); }, "Video: bad mode type (set)"},
        {[] { V_GetVideoModeName(-1, nullptr); }, "Video: bad mode # (name)"},
        {[] { V_GetVideoModeID(0); }, "Video: bad mode # (ID)"},
        {[] { V_GetVideoModeHelp(0); }, "Video: bad mode # (help)"},
        {[] { V_MenuToConfigureMode(17); }, "Video: bad mode # (config menu)"},
        {[] { V_GetVideoModeInfo(99, nullptr, nullptr, nullptr); }, "Video: bad mode # (info)"},
        {[&] { V_SetPalBytes(pal); }, "Video: NOMODE palette"},
        {[] { V_ReSetPal(); }, "Video: NOMODE re-palette"},
        {[] { V_SetBlackPal(); }, "Video: NOMODE black palette"},
        {[] { V_ClearScrBlack(); }, "Video: NOMODE clear"},
        {[&] { V_PutScr(screen); }, "Video: NOMODE put"},
        {[] { V_CameraShow(&g_camera); }, "Video: NOMODE camerashow"},
        {[] {
             // The loop makes one call more than there are free places, so the last one must
             // report. It stands last in the table because it fills the list that the other cases
             // use.
             for (int i = V_GetNVideoModes(); i <= VIDEO_MODES_MAX; i++) {
                 AddAVideoMode();
             }
         },
         "Video: video modes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fatal(c.call), c.report);
    }
    // The call that reported must not have counted its entry: the list stops at its maximum.
    EXPECT_EQ(V_GetNVideoModes(), VIDEO_MODES_MAX);
    int kind = -1;
    V_GetVideoModeName(0, &kind);
    EXPECT_EQ(kind, VMODE_HEADING) << "headings can be shown";
}

// --- stereo devices ------------------------------------------------------------------------

TEST_F(Registry, TheStereoSetSwapsItsLinesAndASetClearsTheSwap) {
    Start(FullMachine());
    ASSERT_EQ(V_SetVideoMode(Index("3DSET")), 1);
    // 320 x 400 bytes, the buffer size the registry gives for this mode.
    std::vector<uint8_t> screen(128000);
    g_camera.screen = screen.data();
    // The swap is toggled after the mode is set, because setting the mode clears it, as the end of
    // this test checks.
    Stereo3D_ToggleEyeSwap();
    V_CameraShow(&g_camera);
    EXPECT_EQ(VideoStereo.interaxial, 1000 + STEREO_3DSET) << "the device's values are loaded";
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(Rows(s.eye[0], 320, 200, s.eyePitch), Picture(320, 200, 2))
        << "the even lines carry the right eye";
    EXPECT_EQ(Rows(s.eye[1], 320, 200, s.eyePitch), Picture(320, 200, 1));

    // CamShow now answers 0 for the right eye, and the left picture must then reach both. The swap
    // is still on but makes no difference between two equal pictures.
    g_game.rightEyeOwn = 0;
    V_CameraShow(&g_camera);
    ASSERT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(Rows(s.eye[0], 320, 200, s.eyePitch), Picture(320, 200, 1))
        << "no picture of its own: both alike";
    EXPECT_EQ(Rows(s.eye[1], 320, 200, s.eyePitch), Picture(320, 200, 1));

    ASSERT_EQ(V_SetVideoMode(Index("VGA_320x200")), 1);
    ASSERT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(s.eye[0], nullptr) << "closing the mode switches the stereo BIOS off";
    ASSERT_EQ(V_SetVideoMode(Index("3DSET")), 1);
    EXPECT_EQ(Stereo3D_EyeSwap(), 0);
}

TEST_F(Registry, SimulEyesKeepsItsDriverOpenUntilShutdown) {
    Start(FullMachine());
    // The game's refresh setting is handed to the glasses' driver when the mode is set, so it has
    // to be chosen before the switch.
    g_game.hiRefresh = 0;
    ASSERT_EQ(V_SetVideoMode(Index("SimulEyesVR")), 1);
    vdos::SvrSettings settings{};
    ASSERT_EQ(vdos::Svr_ReadSettings(&settings), 1);
    EXPECT_EQ(settings.hiRefresh, 0);
    ASSERT_EQ(V_SetVideoMode(Index("VGA_320x200")), 1);
    EXPECT_EQ(vdos::Svr_StereoState(), 0) << "closed: stereo off, plain VGA";
    EXPECT_EQ(vdos::Svr_ReadSettings(&settings), 1) << "the driver stays open";
    g_game.hiRefresh = 1;
    // The driver is still open from the first time, yet the new refresh setting has to reach it on
    // this second set.
    ASSERT_EQ(V_SetVideoMode(Index("SimulEyesVR")), 1);
    ASSERT_EQ(vdos::Svr_ReadSettings(&settings), 1);
    EXPECT_EQ(settings.hiRefresh, 1);
    SimulEyes_Shutdown();
    EXPECT_EQ(vdos::Svr_StereoState(), 0);
    EXPECT_EQ(vdos::Svr_ReadSettings(&settings), 0) << "closed at shutdown";

    // The default machine has no glasses. The mode is listed without looking for them, so their
    // absence is found only when it is set.
    Start(vdos::VideoConfig{});
    EXPECT_EQ(V_SetVideoMode(Index("SimulEyesVR")), 0) << "listed, but no glasses";
}

TEST_F(Registry, HeadMountedDisplaysStartAndStopTheirTrackers) {
    Start(FullMachine());
    // The glasses' tracker fails to start. The mode must still be set, with tracking turned off
    // instead: "iGlasses tracking 0" follows "iGlasses on" in the log.
    g_game.iglassesStarts = 0;
    g_game.calls.clear();
    ASSERT_EQ(V_SetVideoMode(Index("iGlassesStereo")), 1);
    ASSERT_EQ(V_SetVideoMode(Index("VFX1Mono")), 1);
    // With tracking refused, "VFX1 tracking on" is missing from the second helmet mode, but
    // closing that mode still logs "VFX1 tracking off".
    g_game.vfx1Tracking = 0;
    ASSERT_EQ(V_SetVideoMode(Index("VFX1Stereo")), 1);
    V_CloseMode();
    // Each mode is closed in the same order, back to soft 2D, tracker off, then mode inactive, and
    // this is finished before the next device gets its first call.
    std::vector<std::string> want = {"iGlasses mode 1", "iGlasses on",       "iGlasses tracking 0",
                                     "Soft2D",          "iGlasses off",      "iGlasses mode 0",
                                     "VFX1 command 0",  "VFX1 mode 1",       "VFX1 tracking on",
                                     "Soft2D",          "VFX1 tracking off", "VFX1 mode 0",
                                     "VFX1 command 1",  "VFX1 control 0",    "VFX1 mode 1",
                                     "Soft2D",          "VFX1 tracking off", "VFX1 mode 0"};
    EXPECT_EQ(g_game.calls, want);
    // The display is taken away after the list was built. The mode is still listed, so the check
    // has to be made again when the mode is set.
    g_game.vfx1Display = 0;
    EXPECT_EQ(V_SetVideoMode(Index("VFX1Mono")), 0) << "the helmet's display is gone";
}

TEST_F(Registry, TheHelmetShowsAPictureToBothEyesOnTheEvenRows) {
    Start(FullMachine());
    ASSERT_EQ(V_SetVideoMode(Index("VFX1Stereo")), 1);
    std::vector<uint8_t> screen = Picture(320, 240, 0);
    V_PutScr(screen.data());
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 480);
    for (int y = 1; y < 480; y += 2) {
        ASSERT_EQ(Rows(s.pixels + size_t(y) * s.pitch, 640, 1, s.pitch), std::vector<uint8_t>(640, 0))
            << "odd row " << y << " keeps the clear";
    }
    EXPECT_EQ(Rows(s.eye[1], 320, 240, s.eyePitch), screen);
}

// The helmet's own driver on the machine's helmet: its stereo form shows the even rows' halves
// to the two eyes, its plain form the picture whole.
TEST_F(Registry, TheHelmetDriverSwitchesItsDisplayToTwoEyes) {
    DosVideoServices game = kGame;
    game.VFX1_Present = VFX1_Present;
    game.VFX1_HasDisplay = VFX1_HasDisplay;
    game.VFX1_DisplayCommand = VFX1_DisplayCommand;
    game.VFX1_DisplayControl = VFX1_DisplayControl;
    game.VFX1_SetHeadTracking = [](int) { return 0; };
    game.VFX1_SetModeActive = VFX1_SetModeActive;
    DosVideo_SetServices(&game);
    // Start cannot be used here. VFX1_Init needs the booted machine and has to run before V_Init,
    // which asks the helmet driver whether it is present when it builds the list.
    Boot(FullMachine(), 0x0100, vdos::HelmetConfig{.present = true});
    ASSERT_EQ(VFX1_Init(), 1);
    V_Init();
    ASSERT_EQ(V_SetVideoMode(Index("VFX1Stereo")), 1);
    EXPECT_TRUE(vdos::HelmetShowsTwoEyes());
    EXPECT_EQ(vdos::HelmetControl(), 1) << "the control register's stereo value";
    std::vector<uint8_t> screen = Picture(320, 240, 0);
    V_PutScr(screen.data());
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 480);
    EXPECT_EQ(s.eye[0], s.pixels);
    // The right eye starts half a line in, at pixel 320. Twice the pitch skips the odd rows, so
    // 480 lines give 240 rows for each eye.
    EXPECT_EQ(s.eye[1], s.pixels + 320);
    EXPECT_EQ(s.eyePitch, 2 * s.pitch);
    EXPECT_EQ(s.eyeWidth, 320);
    EXPECT_EQ(s.eyeHeight, 240);
    EXPECT_EQ(Rows(s.eye[1], 320, 240, s.eyePitch), screen);

    ASSERT_EQ(V_SetVideoMode(Index("VFX1Mono")), 1);
    EXPECT_FALSE(vdos::HelmetShowsTwoEyes());
    ASSERT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.eye[0], nullptr) << "one picture for both eyes";
    // The mode is closed before the driver is reset, because closing it still calls the helmet's
    // VFX1_SetModeActive.
    V_CloseMode();
    VFX1_Reset();
}

// --- plain VGA for a while -----------------------------------------------------------------

int g_runs = 0;
// Runs inside V_RunInVGAMode and checks the state a routine finds there: a 320 x 200 picture,
// colour 200 black, colour 255 white, and no current mode in the registry.
int ShowInVga(const char* argument) {
    g_runs++;
    vdos::Scanout s;
    EXPECT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 200);
    EXPECT_EQ(s.dac[765], 63) << "black palette but white";
    EXPECT_EQ(s.dac[600], 0);
    EXPECT_EQ(V_GetCurrentMode(), -1);
    EXPECT_STREQ(argument, "INTRO.AVF");
    return 1;
}
int BreakHelmet(const char*) {
    // The routine itself succeeds but breaks the helmet's display command, so the mode that was
    // set before cannot be set again afterwards.
    g_game.vfx1CommandWorks = 0;
    return 1;
}

TEST_F(Registry, ARoutineRunsInPlainVgaAndTheGameModeComesBack) {
    Start(FullMachine());
    int mode = Index("VESA2_800x600");
    ASSERT_EQ(V_SetVideoMode(mode), 1);
    uint64_t before = vdos::NowUs();
    EXPECT_EQ(V_RunInVGAMode("INTRO.AVF", ShowInVga), 1);
    EXPECT_EQ(g_runs, 1);
    // The clock is the virtual machine's, so the two waits can be compared exactly, without a
    // tolerance.
    EXPECT_EQ(vdos::NowUs() - before, 2000000u) << "a second's wait before and after";
    EXPECT_EQ(V_GetCurrentMode(), mode);
    vdos::Scanout s;
    ASSERT_TRUE(vdos::GetScanout(&s));
    EXPECT_EQ(s.width, 800);

    ASSERT_EQ(V_SetVideoMode(Index("VFX1Mono")), 1);
    // The result is 0 although the routine returned 1: failing to bring the game's mode back
    // counts as a failure, and no mode is left set.
    EXPECT_EQ(V_RunInVGAMode("INTRO.AVF", BreakHelmet), 0);
    EXPECT_EQ(V_GetCurrentMode(), -1);
}

} // namespace
