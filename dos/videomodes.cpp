// The video-mode registry of the DOS builds: the list of modes built once from what the machine
// offers (VGA, unchained VGA, VESA 2.0, VESA 1.x and five stereo or head-mounted devices), the
// current mode, and every drawing request passed to the current mode's driver.
#include "dos/videomodes.h"

#include "base/error.h"
#include "base/files.h"
#include "base/textread.h"
#include "common/text.h"
#include "dos/vbios.h"
#include "dos/videodrv.h"
#include "dos/videosvc.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/vdos.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kTextBlocksMax = 1000;
constexpr int kTextStringsMax = 1000;
constexpr int kVesa2Capacity = 30;
constexpr uint32_t kVgaWindow = 0xA0000;
// 64000 is 320 x 200 at one byte a pixel, the whole picture of BIOS mode 13h.
constexpr uint32_t kVgaScreenBytes = 64000;
constexpr uint16_t kStereoBiosPresent = 0x3344;
constexpr int kWaitMs = 1000;

// The settings screens of the device modes.
enum : int {
    SCREEN_SIMULEYES = 24,
    SCREEN_3DSET = 25,
    SCREEN_VFX1_MONO = 26,
    SCREEN_VFX1_STEREO = 27,
    SCREEN_IGLASSES_MONO = 28,
    SCREEN_IGLASSES_STEREO = 29,
    SCREEN_EYEFX = 30,
};

// Only the first count records of modes are valid, and current is either -1 (no mode) or an index
// into them. The two words, like the help of each record, are pointers obtained from texts, so
// V_Done resets the words together with it. modeIsSet is separate from current: V_CloseMode leaves
// it alone.
struct Registry {
    std::array<VideoMode, VIDEO_MODES_MAX> modes{};
    int count = 0;
    int current = -1;
    int modeIsSet = 0;
    std::array<uint8_t, PALETTE_BYTES> lastPalette{};
    BlockedTextFile texts;
    const char* stereoWord = "";
    const char* monoWord = "";
};
Registry g_reg;

[[noreturn]] void Fail(const char* what) {
    InternalERROR("Video: %s", what);
}

// With count at 0, before V_Init or after V_Done, this rejects every index.
bool InList(int index) {
    return index >= 0 && index < g_reg.count;
}

const char* Text(const char* key) {
    return GetStrFromBlock(g_reg.texts, FindBlockByIndex(g_reg.texts, key), 0);
}

// Adding 15 and dropping the low four bits goes up to the next multiple of 16: 72001 gives 72016,
// while 72000 stays as it is.
int RoundUp16(int bytes) {
    return (bytes + 15) & ~15;
}

// The ID stays empty, and that is what makes V_GetModeType report the entry as a heading.
VideoMode* Heading(const char* text) {
    VideoMode* m = AddAVideoMode();
    StrCopyN(m->name, text, sizeof m->name);
    return m;
}

// The ID "!" marks the entry as a note: it can be listed and has a help text, but
// CheckedSelectable and V_FindModeByID refuse it.
void Note(const char* titleKey, const char* helpKey) {
    VideoMode* m = AddAVideoMode();
    StrCopyN(m->ID, "!", sizeof m->ID);
    StrCopyN(m->name, Text(titleKey), sizeof m->name);
    m->help = Text(helpKey);
}

// A selectable mode of width x height with buffer rows, its ID and its routines.
VideoMode* Mode(const char* id, int width, int height, int rows, const VideoModeOps& ops) {
    VideoMode* m = AddAVideoMode();
    StrCopyN(m->ID, id, sizeof m->ID);
    m->width = width;
    m->height = height;
    m->bufferRows = rows;
    // The size comes from the buffer rows, not the height. A stereo mode of height 200 with 400
    // rows gets 320 x 400 = 128000 bytes.
    m->bufferBytes = RoundUp16(width * rows);
    // This is only the default: the unchained and VESA 2.0 modes replace it with their own line
    // length afterwards.
    m->lineWidth = width;
    m->ops = ops;
    return m;
}

// The register tables and repeat of an unchained picture of width x height.
void Unchained(VideoMode* m, int repeat) {
    // A 360-pixel picture is kept in lines of 368, so code that steps from row to row must use
    // lineWidth, not width.
    m->lineWidth = m->width == 360 ? 368 : 320;
    m->hTable = m->width == 360 ? &VTab_Width360 : &VTab_Width320;
    // The vertical table is chosen by scan lines, not picture rows: 200 rows shown twice need the
    // 400-line table, 240 shown twice the 480-line one, and 360 shown once the 360-line one. Any
    // other product falls to the 400-line table.
    int lines = m->height * repeat;
    m->vTable = lines == 480 ? &VTab_Lines480 : lines == 360 ? &VTab_Lines360 : &VTab_Lines400;
    // modeWord has a different meaning for each driver: here the line repeat, in the VESA modes
    // the mode number, and in the stereo VFX1 mode a list index.
    m->modeWord = repeat;
}

void AddVga() {
    Heading("VGA");
    char id[VIDEO_ID_BYTES];
    std::snprintf(id, sizeof id, "VGA_%ix%i", 320, 200);
    VideoMode* m = Mode(id, 320, 200, 200, VDrv_VGA);
    std::snprintf(m->name, sizeof m->name, "VGA %ix%i", 320, 200);
}

void AddXModes() {
    Heading("VGA X-Modes");
    struct Size {
        int width, height, repeat;
    };
    static constexpr Size kSizes[] = {{320, 200, 2}, {360, 200, 2}, {320, 240, 2}, {360, 240, 2},
                                      {320, 360, 1}, {360, 360, 1}, {320, 400, 1}, {360, 400, 1},
                                      {320, 480, 1}, {360, 480, 1}};
    static_assert(std::size(kSizes) == 10, "ten X-mode sizes");
    for (const Size& s : kSizes) {
        char id[VIDEO_ID_BYTES];
        std::snprintf(id, sizeof id, "VGAX_%ix%i", s.width, s.height);
        VideoMode* m = Mode(id, s.width, s.height, s.height, VDrv_Unchained);
        std::snprintf(m->name, sizeof m->name, "VGA-X %ix%i", s.width, s.height);
        Unchained(m, s.repeat);
    }
}

// Returns the list index of its first 640 x 480 mode, -1 for none.
int AddVesa2() {
    Heading("VESA 2.0");
    std::array<Vesa2Mode, kVesa2Capacity> found{};
    // When the services rule VESA 2.0 out, the mode query is not made at all, and the zero count
    // leads to the note below.
    int n = DosVideo_Services().NoVESA2()
                ? 0
                : VESA2_ListModes(found.data(), kVesa2Capacity, 320, 260, 800, 600, 480000);
    int mode640 = -1;
    for (int i = 0; i < n; i++) {
        const Vesa2Mode& e = found[size_t(i)];
        char id[VIDEO_ID_BYTES];
        std::snprintf(id, sizeof id, "VESA2_%ix%i", e.width, e.height);
        VideoMode* m = Mode(id, e.width, e.height, e.height, VDrv_VESA2);
        std::snprintf(m->name, sizeof m->name, "VESA2 %ix%i", e.width, e.height);
        m->modeWord = e.mode;
        m->lineWidth = e.bytesPerLine;
        if (mode640 < 0 && e.width == 640 && e.height == 480) {
            // Mode() has just appended the record, so its index is count - 1. The test for a
            // negative mode640 keeps the first match.
            mode640 = g_reg.count - 1;
        }
    }
    if (n == 0) {
        Note("VESA2_no_Ttl", "VESA2_no_Hlp");
    }
    return mode640;
}

// Takes the 640 x 480 index found by AddVesa2 and passes it on unchanged unless it is -1, so a
// VESA 2.0 mode is preferred over a VESA 1.x one.
int AddVesa1(int mode640) {
    Heading("VESA 1.0");
    struct Size {
        int width, height;
    };
    static constexpr Size kSizes[] = {{640, 350}, {640, 400}, {640, 480}, {800, 600}};
    bool any = false;
    for (const Size& s : kSizes) {
        if (!VESA1_FindMode(s.width, s.height)) {
            continue;
        }
        // The state is read right after the search that found this size and copied into the
        // record, because the next size goes through the same search.
        const Vesa1State& v = VESA1_State();
        char id[VIDEO_ID_BYTES];
        std::snprintf(id, sizeof id, "VESA1_%ix%i", s.width, s.height);
        VideoMode* m = Mode(id, s.width, s.height, s.height, VDrv_VESA1);
        std::snprintf(m->name, sizeof m->name, "VESA1 %ix%i", s.width, s.height);
        m->help = Text("VESA1_Hlp");
        m->modeWord = v.mode;
        m->windowNumber = v.window;
        m->windowBase = v.windowBase;
        m->windowSize = v.windowSize;
        m->granularity = v.granularity;
        if (mode640 < 0 && s.width == 640 && s.height == 480) {
            mode640 = g_reg.count - 1;
        }
        any = true;
    }
    if (!any) {
        Note("VESA1_no_Ttl", "VESA1_no_Hlp");
    }
    return mode640;
}

// A device mode named with its format from the language's word, 320 and the height.
VideoMode* DeviceMode(const char* id, const char* format, const char* word, int height, int rows,
                      const VideoModeOps& ops, const char* helpKey, int screen) {
    VideoMode* m = Mode(id, 320, height, rows, ops);
    // The format must take one string and two integers, in that order. The name shows the height
    // of one picture, not the buffer rows, so an interleaved mode reads 320x200 although it has
    // 400 rows.
    std::snprintf(m->name, sizeof m->name, format, word, 320, height);
    m->help = Text(helpKey);
    m->configScreen = screen;
    return m;
}

// The line-interleaved stereo form: two pictures on unchained 320 x 400.
void Interleaved(VideoMode* m) {
    // The record needs height 200 and 400 buffer rows from DeviceMode, which gives each eye 200
    // rows. The repeat of 1 goes with the 400-line table, since all 400 rows are distinct.
    m->stereo = 1;
    m->lineWidth = 320;
    m->modeWord = 1;
    m->hTable = &VTab_Width320;
    m->vTable = &VTab_Lines400;
}

void AddSimulEyes() {
    Heading("SimulEyes(tm) VR");
    VideoMode* m = DeviceMode("SimulEyesVR", "SimulEyes %s %ix%i", g_reg.stereoWord, 200, 200, VDrv_SimulEyes,
                              "SimulEyes_Hlp", SCREEN_SIMULEYES);
    // Stereo is flagged here without Interleaved(): the buffer has 200 rows and the record gets no
    // unchained register tables.
    m->stereo = 1;
}

// Asks through BIOS interrupt 10h and compares only the low 16 bits of EDX, since the answer is a
// 16-bit register value.
bool StereoBiosPresent() {
    VBiosRegs r;
    r.eax = 0x4ED0;
    VBios_Int10(r);
    return (r.edx & 0xFFFF) == kStereoBiosPresent;
}

void Add3DSet() {
    Heading("3D Stereo Set(tm)");
    if (!StereoBiosPresent()) {
        Note("3DBIOS_no_Ttl", "3DBIOS_no_Hlp");
        return;
    }
    Interleaved(DeviceMode("3DSET", "3D Stereo Set %s %ix%i", g_reg.stereoWord, 200, 400, VDrv_3DSet,
                           "3DBIOS_Hlp", SCREEN_3DSET));
}

// Adds either one note, when there is no display, or the mono mode followed by the stereo mode or
// a note. The stereo mode depends on a 640 x 480 VESA mode, so both VESA lists must be built
// first.
void AddVfx1(int mode640) {
    Heading("VFX1 HEADGEAR VR System");
    const DosVideoServices& svc = DosVideo_Services();
    if (!svc.VFX1_HasDisplay()) {
        if (svc.VFX1_Present()) {
            Note("VFX1_noHMS_Ttl", "VFX1_noHMS_Hlp");
        } else {
            Note("VFX1_noDtd_Ttl", "VFX1_noDtd_Hlp");
        }
        return;
    }
    VideoMode* mono = DeviceMode("VFX1Mono", "VFX1 %s %ix%i", g_reg.monoWord, 200, 200, VDrv_VFX1Mono,
                                 "VFX1_mono_Hlp", SCREEN_VFX1_MONO);
    mono->modeWord = -1;
    if (mode640 < 0) {
        Note("VFX1_no640_Ttl", "VFX1_no640_Hlp");
        return;
    }
    VideoMode* stereo = DeviceMode("VFX1Stereo", "VFX1 %s %ix%i", g_reg.stereoWord, 240, 240, VDrv_VFX1Stereo,
                                   "VFX1_stereo_Hlp", SCREEN_VFX1_STEREO);
    // This is the list index of another record, so entries must not be moved or removed once the
    // list is built.
    stereo->modeWord = mode640;
    stereo->stereo = 1;
}

// Both modes are added without any detection, unlike those of the 3D Stereo Set and the VFX1.
void AddIGlasses() {
    Heading("i-glasses!(tm)");
    DeviceMode("iGlassesMono", "i-glasses! %s %ix%i", g_reg.monoWord, 200, 200, VDrv_iGlassesMono,
               "i-glasses_mono_Hlp", SCREEN_IGLASSES_MONO);
    Interleaved(DeviceMode("iGlassesStereo", "i-glasses! %s %ix%i", g_reg.stereoWord, 200, 400,
                           VDrv_iGlassesStereo, "i-glasses_stereo_Hlp", SCREEN_IGLASSES_STEREO));
}

void AddEyeFx() {
    Heading("EyeFx(tm)");
    Interleaved(DeviceMode("EyeFx", "EyeFx %s %ix%i", g_reg.stereoWord, 200, 400, VDrv_EyeFx, "EyeFx_Hlp",
                           SCREEN_EYEFX));
}

// Fail does not return, so callers get a reference to a real, selectable record. The what text is
// the error message shown.
VideoMode& CheckedSelectable(int index, const char* what) {
    if (!InList(index) || V_GetModeType(index) != VMODE_SELECTABLE) {
        Fail(what);
    }
    return g_reg.modes[size_t(index)];
}

// Only -1 needs testing here, because whatever sets current has already checked the index against
// the list.
VideoMode& Current(const char* what) {
    if (g_reg.current < 0) {
        Fail(what);
    }
    return g_reg.modes[size_t(g_reg.current)];
}

// What every successful switch ends with.
void Settle() {
    // Both calls go through Current(), so current must already name the new mode. With the palette
    // loaded first, old screen memory shows black, apart from pixels of value 255, until it is
    // cleared.
    V_SetBlackPal();
    V_ClearScrBlack();
    const VideoMode& m = V_CurrentRecord();
    DosVideo_Services().SetSoft2D();
    DosVideo_Services().Set2DScreenSize(m.width, m.height);
}

// Loads the palette of the plain VGA mode without a record: black but entry 255.
void VgaBlackPalette() {
    // V_RunInVGAMode needs this because it runs with current at -1, where V_SetBlackPal would end
    // in Fail.
    std::array<uint8_t, PALETTE_BYTES> black{};
    std::fill_n(black.end() - 3, 3, uint8_t(255));
    VDrv_VGA.Palette(black);
}

} // namespace

// Builds the list from scratch, so it can be called again. The texts must be loaded before the Add
// functions, which look up names and help in them, and the 640 x 480 index passes from AddVesa2
// through AddVesa1 to AddVfx1.
void V_Init() {
    g_reg.count = 0;
    g_reg.current = -1;
    LoadBlockedTextFile(g_reg.texts, LanguagedFileName("Video_%c.txt"), 1, kTextBlocksMax, 0,
                        kTextStringsMax);
    g_reg.stereoWord = Text("Stereo");
    g_reg.monoWord = Text("Mono");
    AddVga();
    AddXModes();
    int mode640 = AddVesa2();
    mode640 = AddVesa1(mode640);
    AddSimulEyes();
    Add3DSet();
    AddVfx1(mode640);
    AddIGlasses();
    AddEyeFx();
    g_reg.current = -1;
}

// The Close routine of the current mode is not called here, so a mode that needs it must be ended
// with V_CloseMode first.
void V_Done() {
    g_reg.count = 0;
    g_reg.current = -1;
    g_reg.modeIsSet = 0;
    g_reg.lastPalette.fill(0);
    g_reg.texts = BlockedTextFile{};
    g_reg.stereoWord = g_reg.monoWord = "";
    VideoDrv_Done();
    VBios_Done();
}

// The record is reset, so nothing remains from an earlier list. The array does not grow or move,
// so the returned pointer stays good while more modes are added; a full list is a fatal error.
VideoMode* AddAVideoMode() {
    if (g_reg.count >= VIDEO_MODES_MAX) {
        Fail("video modes");
    }
    VideoMode& m = g_reg.modes[size_t(g_reg.count++)];
    m = VideoMode{};
    return &m;
}

int V_GetNVideoModes() {
    return g_reg.count;
}

// An index outside the list counts as a heading rather than an error, so callers that need a real
// entry check InList as well.
int V_GetModeType(int index) {
    if (!InList(index) || g_reg.modes[size_t(index)].ID[0] == 0) {
        return VMODE_HEADING;
    }
    return g_reg.modes[size_t(index)].ID[0] == '!' ? VMODE_NOTE : VMODE_SELECTABLE;
}

// Works for headings and notes too, since a menu has to show them; kind may be null.
const char* V_GetVideoModeName(int index, int* kind) {
    if (!InList(index)) {
        Fail("bad mode # (name)");
    }
    if (kind) {
        *kind = V_GetModeType(index);
    }
    return g_reg.modes[size_t(index)].name;
}

const char* V_GetVideoModeID(int index) {
    return CheckedSelectable(index, "bad mode # (ID)").ID;
}

// Notes are allowed here, unlike in V_GetVideoModeID, because their help text is what they exist
// to show.
const char* V_GetVideoModeHelp(int index) {
    if (!InList(index) || V_GetModeType(index) == VMODE_HEADING) {
        Fail("bad mode # (help)");
    }
    return g_reg.modes[size_t(index)].help;
}

int V_MenuToConfigureMode(int index) {
    return CheckedSelectable(index, "bad mode # (config menu)").configScreen;
}

// Each output may be null when the caller does not want it. bufferBytes can exceed width x height,
// as in the interleaved stereo modes.
void V_GetVideoModeInfo(int index, int* width, int* height, int* bufferBytes) {
    const VideoMode& m = CheckedSelectable(index, "bad mode # (info)");
    if (width) {
        *width = m.width;
    }
    if (height) {
        *height = m.height;
    }
    if (bufferBytes) {
        *bufferBytes = m.bufferBytes;
    }
}

// Returns the first match, or -1 for a null, empty or unknown ID. Skipping the other kinds keeps
// "!" from matching a note.
int V_FindModeByID(const char* id) {
    if (!id || id[0] == 0) {
        return -1;
    }
    for (int i = 0; i < g_reg.count; i++) {
        if (V_GetModeType(i) == VMODE_SELECTABLE && StrIEq(g_reg.modes[size_t(i)].ID, id)) {
            return i;
        }
    }
    return -1;
}

int V_SetVideoMode(int index) {
    if (!InList(index)) {
        Fail("bad mode # (set)");
    }
    if (V_GetModeType(index) != VMODE_SELECTABLE) {
        Fail("bad mode type (set)");
    }
    // Asking for the current mode succeeds without touching the screen or palette. To force a
    // fresh switch, call V_CloseMode first.
    if (index == g_reg.current) {
        return 1;
    }
    // Saved now because V_CloseMode sets current to -1.
    int previous = g_reg.current;
    V_CloseMode();
    // current is set before Set() runs, so V_CurrentRecord already gives the new mode's record
    // during the switch.
    g_reg.current = index;
    if (g_reg.modes[size_t(index)].ops.Set()) {
        Settle();
        return 1;
    }
    // The switch failed: the screen goes back to the mode the program was in, when it can.
    g_reg.current = -1;
    if (previous >= 0) {
        g_reg.current = previous;
        if (g_reg.modes[size_t(previous)].ops.Set()) {
            Settle();
        } else {
            g_reg.current = -1;
        }
    }
    // The result is 0 even when the previous mode came back; V_GetCurrentMode tells whether it did
    // or no mode is left.
    return 0;
}

int V_GetCurrentMode() {
    return g_reg.current;
}

// Close is optional in a driver's table. With no current mode this does nothing, so it may be
// called twice.
void V_CloseMode() {
    if (g_reg.current >= 0 && g_reg.modes[size_t(g_reg.current)].ops.Close) {
        g_reg.modes[size_t(g_reg.current)].ops.Close();
    }
    g_reg.current = -1;
}

// Function 0 of interrupt 10h with mode 3 selects 80 x 25 text. The driver's Close is not run, but
// modeIsSet is cleared, which V_CloseMode does not do.
void V_TextMode() {
    VBiosRegs r;
    r.eax = 0x0003;
    VBios_Int10(r);
    g_reg.current = -1;
    g_reg.modeIsSet = 0;
}

void V_SetPalBytes(VideoPalette palette) {
    Current("NOMODE palette").ops.Palette(palette);
}

void V_ReSetPal() {
    VideoMode& m = Current("NOMODE re-palette");
    // The driver gets a copy, so if it stores into V_LastPalette() while loading, it does not
    // write over its own input.
    std::array<uint8_t, PALETTE_BYTES> last = g_reg.lastPalette;
    m.ops.Palette(last);
}

void V_SetBlackPal() {
    VideoMode& m = Current("NOMODE black palette");
    std::array<uint8_t, PALETTE_BYTES> black{};
    // The last three bytes are entry 255, which stays at full value while all others are black.
    std::fill_n(black.end() - 3, 3, uint8_t(255));
    m.ops.Palette(black);
}

void V_ClearScrBlack() {
    Current("NOMODE clear").ops.Clear();
}

void V_PutScr(uint8_t* buffer) {
    VideoMode& m = Current("NOMODE put");
    // A driver may leave Put empty; asking such a mode to put a buffer is a fatal error.
    if (!m.ops.Put) {
        Fail("NO PUT");
    }
    m.ops.Put(buffer);
}

void V_CameraShow(VideoCamera* camera) {
    Current("NOMODE camerashow").ops.CameraShow(camera);
}

// While routine runs there is no current mode, so it must draw to the VGA itself: V_PutScr,
// V_SetPalBytes and the like would end in Fail. Its return value is ignored. The result is 1 only
// when an earlier mode was set again, and 0 when there was none or its Set() failed.
int V_RunInVGAMode(const char* argument, int (*routine)(const char* argument)) {
    int remembered = g_reg.current;
    V_CloseMode();
    VBiosRegs r;
    // Mode 13h is 320 x 200 in 256 colours, with its picture at A0000h.
    r.eax = 0x0013;
    VBios_Int10(r);
    VgaBlackPalette();
    vdos::MemFill(kVgaWindow, 0, kVgaScreenBytes);
    vdos::DelayMs(kWaitMs);
    if (routine) {
        routine(argument);
    }
    VgaBlackPalette();
    vdos::MemFill(kVgaWindow, 0, kVgaScreenBytes);
    if (remembered < 0) {
        return 0;
    }
    // The mode is set directly, not through V_SetVideoMode, so the 2D setup calls of Settle() are
    // not repeated.
    g_reg.current = remembered;
    if (!g_reg.modes[size_t(remembered)].ops.Set()) {
        g_reg.current = -1;
        return 0;
    }
    V_SetBlackPal();
    V_ClearScrBlack();
    vdos::DelayMs(kWaitMs);
    return 1;
}

VideoMode& V_Record(int index) {
    if (!InList(index)) {
        Fail("bad mode # (record)");
    }
    return g_reg.modes[size_t(index)];
}

VideoMode& V_CurrentRecord() {
    return Current("NOMODE record");
}

// Changes only which record counts as current: neither Set nor Close runs, and the screen stays as
// it is. -1 is accepted and means no mode.
void V_MakeCurrent(int index) {
    if (index != -1 && !InList(index)) {
        Fail("bad mode # (record)");
    }
    g_reg.current = index;
}

int V_ModeIsSet() {
    return g_reg.modeIsSet;
}

void V_MarkModeSet() {
    g_reg.modeIsSet = 1;
}

// Returns the stored palette itself, so whatever is written through it is what V_ReSetPal loads
// next.
std::array<uint8_t, PALETTE_BYTES>& V_LastPalette() {
    return g_reg.lastPalette;
}
