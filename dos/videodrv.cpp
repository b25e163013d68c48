// The DOS video-mode drivers: set, close, palette, clear, put, put rows and camera show for
// plain VGA, unchained VGA, the VESA 2.0 frame buffer, VESA 1.x windows, and the modes of the
// SimulEyes glasses, the 3D Stereo Set, the EyeFx, the i-glasses! and the VR helmet.
#include "dos/videodrv.h"

#include "dos/vbios.h"
#include "platform/vdos/dos_compat.h"
#include "platform/vdos/memory.h"
#include "platform/vdos/simuleyes.h"

#include <algorithm>
#include <cstring>

// Fills the operations tables through which a video mode is driven. Routines that need sizes or
// register tables read them from the current mode record, so a mode has to be made current before
// its routines run. A camera show lets the game draw through CamShow, once for a flat picture or
// once per eye (-1 left, then 1 right), and copies the buffer to the screen. The stereo ones set
// VideoStereo first, so that it is in place while the eyes are drawn. g_drv holds what no record
// has: the eye swap and the SimulEyes driver's state.
StereoValues VideoStereo = {};

namespace {

constexpr uint32_t kVgaWindow = 0xA0000;
constexpr uint32_t kVgaScreenBytes = 64000;
constexpr uint32_t kPlanarClearBytes = 65536;
// The line-interleaved stereo modes: two 320 x 200 pictures, one after the other.
constexpr int kEyeWidth = 320;
constexpr int kEyeHeight = 200;
// Also the distance from the first eye's picture to the second's in a stereo buffer: 64000 bytes.
constexpr size_t kEyeBytes = size_t(kEyeWidth) * kEyeHeight;
// The VR helmet's stereo picture: 240 rows of 320, on the even rows of a 640 x 480 mode.
constexpr int kHelmetRows = 240;
constexpr int kHelmetWidth = 320;
// The VGA ports.
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kSeqData = 0x3C5;
constexpr uint16_t kMiscWrite = 0x3C2;
constexpr uint16_t kMiscRead = 0x3CC;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kRetrace = 0x08;
// A retrace that never comes (no VGA at all) must not hang the palette.
constexpr int kRetracePolls = 1000000;
// The 3D stereo BIOS requests around its mode.
constexpr uint16_t kStereoFrame = 0x3D01;
constexpr uint16_t kStereoOff = 0x3D02;
constexpr uint16_t kStereoOn = 0x3D03;
// The SimulEyes SDK's set-up values, passed as the SDK expects them.
constexpr int kSvrSetupFirst = 0;
constexpr int kSvrSetupSecond = 255;

struct DriverState {
    bool eyeSwap = false;       // 3D Stereo Set: the left eye on the odd lines
    bool simulEyesOpen = false; // the SDK's driver stays open across mode changes
    vdos::SvrSettings simulEyes{};
};
DriverState g_drv;

const DosVideoServices& Svc() {
    return DosVideo_Services();
}

// --- palettes ------------------------------------------------------------------------------

int LevelFactor(int level) {
    // In 64ths: level 0 gives 20, level 11 gives 64, which leaves a palette unchanged.
    return 20 + 4 * std::clamp(level, 0, 11);
}

int GraphicsFactor() {
    return LevelFactor(Svc().GraphicsBrightness());
}

int DeviceFactor(int device) {
    // Both factors are 64ths, so the product is rounded back to 64ths: 20 and 64 give 20, 20 and
    // 20 give 6.
    return (LevelFactor(Svc().DeviceBrightness(device)) * GraphicsFactor() + 32) / 64;
}

void WaitRetraceEnd() {
    for (int n = 0; n < kRetracePolls && (inp(kInputStatus) & kRetrace) == 0; n++) {
    }
    for (int n = 0; n < kRetracePolls && (inp(kInputStatus) & kRetrace) != 0; n++) {
    }
}

// Keeps the palette as the last one (0 black, 255 white), scales entries 1..254 by factor/64
// and loads the DAC's six-bit levels once a retrace has ended.
void LoadPalette(VideoPalette palette, int factor) {
    // The stored copy stays unscaled; only levels is dimmed, so the brightness factor never feeds
    // back into the kept palette.
    std::array<uint8_t, PALETTE_BYTES>& last = V_LastPalette();
    std::copy(palette.begin(), palette.end(), last.begin());
    std::fill_n(last.begin(), 3, uint8_t(0));
    std::fill_n(last.end() - 3, 3, uint8_t(255));
    std::array<uint8_t, PALETTE_BYTES> levels = last;
    if (factor < 64) {
        // The three bytes at either end are left out, so black and white keep their full levels.
        // With factor 20 a level of 200 becomes 63 and reaches the DAC as 15.
        for (size_t i = 3; i < PALETTE_BYTES - 3; i++) {
            levels[i] = uint8_t((factor * levels[i] + 32) / 64);
        }
    }
    WaitRetraceEnd();
    // The DAC steps to the next entry after three data writes, so one index serves the whole
    // palette.
    outp(kDacWriteIndex, 0);
    for (uint8_t level : levels) {
        outp(kDacData, uint8_t(level >> 2));
    }
}

void PaletteGraphics(VideoPalette palette) {
    LoadPalette(palette, GraphicsFactor());
}
void PaletteVFX1(VideoPalette palette) {
    LoadPalette(palette, DeviceFactor(STEREO_VFX1));
}
void PaletteIGlasses(VideoPalette palette) {
    LoadPalette(palette, DeviceFactor(STEREO_IGLASSES));
}
void PaletteEyeFx(VideoPalette palette) {
    LoadPalette(palette, DeviceFactor(STEREO_EYEFX));
}

// --- BIOS calls ----------------------------------------------------------------------------

void BiosMode(uint32_t ax) {
    VBiosRegs r;
    r.eax = ax;
    VBios_Int10(r);
}

void StereoBios(uint16_t request) {
    VBiosRegs r;
    r.eax = 0x4FD0;
    r.ebx = request;
    VBios_Int10(r);
}

// --- plain VGA -----------------------------------------------------------------------------

int VgaSet() {
    BiosMode(0x0013);
    V_MarkModeSet();
    return 1;
}

void VgaClear() {
    vdos::MemFill(kVgaWindow, 0, kVgaScreenBytes);
}

void VgaPut(uint8_t* buffer) {
    if (buffer) {
        vdos::MemWrite(kVgaWindow, buffer, kVgaScreenBytes);
    }
}

void MonoCameraShow(VideoCamera* camera) {
    Svc().CamShow(0);
    if (Svc().GameState() != 0) {
        Svc().CameraRegisterPalette();
    }
    V_PutScr(camera ? camera->screen : nullptr);
}

// --- unchained VGA -------------------------------------------------------------------------

void CrtcWords(const VgaRegTable* table) {
    // Each word has the register number in its low byte and the value in its high byte; 0 ends the
    // list, so a table cannot set register 0 to 0.
    for (const uint16_t* w = table ? table->crtc : nullptr; w && *w != 0; w++) {
        outpw(kCrtcIndex, *w);
    }
}

int UnchainedSetWith(bool stereoBios) {
    const VideoMode& m = V_CurrentRecord();
    // Starts from BIOS mode 13h and changes only what differs, so registers the steps below leave
    // out keep that mode's values.
    BiosMode(0x0013);
    if (stereoBios) {
        StereoBios(kStereoFrame);
    }
    outpw(kSeqIndex, 0x0604); // chain-4 off
    // 0x23 is the part common to the modes (colour port addresses, display memory enabled); width
    // 360 with 480 lines gives 0x04 | 0xC0 | 0x23 = 0xE7.
    uint8_t misc = uint8_t((m.hTable ? m.hTable->misc : 0) | (m.vTable ? m.vTable->misc : 0) | 0x23);
    if (misc != inp(kMiscRead)) {
        outpw(kSeqIndex, 0x0100); // synchronous reset while the clock changes
        outp(kMiscWrite, misc);
        outpw(kSeqIndex, 0x0300);
    }
    outp(kCrtcIndex, 0x11);
    outp(kCrtcData, uint8_t(inp(kCrtcData) & 0x7F)); // CRTC 0..7 writable
    outpw(kCrtcIndex, 0x0014);                       // underline location 0: no doubleword mode
    outpw(kCrtcIndex, 0xE317);                       // byte mode
    // Width before lines: the width table writes registers 0 to 5, and the line tables that set
    // register 0x11 turn its lock bit on again.
    CrtcWords(m.hTable);
    CrtcWords(m.vTable);
    outpw(kSeqIndex, 0x0F02);
    vdos::MemFill(kVgaWindow, 0, kPlanarClearBytes);
    // The offset register counts two-byte steps per plane: a line of 320 pixels gives 40, that is
    // 80 bytes in each plane.
    outpw(kCrtcIndex, uint16_t(((m.lineWidth / 8) & 0xFF) << 8 | 0x13));
    outp(kCrtcIndex, 0x09);
    uint8_t maxScan = inp(kCrtcData);
    // Here modeWord is the number of scan lines per pixel row: 2 stores 1 and shows every row
    // twice. The upper three bits belong to other settings and are kept.
    outp(kCrtcData, uint8_t((maxScan & 0xE0) | ((m.modeWord - 1) & 0x1F)));
    V_MarkModeSet();
    return 1;
}

int UnchainedSet() {
    return UnchainedSetWith(false);
}

void UnchainedClear() {
    const VideoMode& m = V_CurrentRecord();
    outpw(kSeqIndex, 0x0F02);
    // Bytes per plane, as the mask writes all four at once: 400 rows of 320 make 8000 words, 32000
    // bytes.
    vdos::MemFill(kVgaWindow, 0, uint32_t(m.bufferRows * m.lineWidth / 16) * 4);
}

// One plane of a row as 32-bit words: a word per 16 pixels, holding the pixels at plane,
// plane + 4, plane + 8, plane + 12 of its group; pixels past the width are 0.
void PutPlaneRow(const uint8_t* row, int width, int plane, uint32_t address) {
    // Rounded up to whole groups: width 360 takes 23 words, the last one half zeros.
    int words = (width + 15) / 16;
    for (int k = 0; k < words; k++) {
        uint32_t word = 0;
        for (int j = 0; j < 4; j++) {
            // For group 1, plane 2 and j = 3 this is 30. The lowest byte of the word goes to the
            // lowest address, so pixels run left to right.
            int x = k * 16 + plane + 4 * j;
            word |= uint32_t(x < width ? row[x] : 0) << (8 * j);
        }
        vdos::MemWrite32(address + uint32_t(k) * 4, word);
    }
}

// Two rows to two screen lines, plane by plane: the map mask changes once per plane (the
// sequencer index is left at 2 by the caller).
void PutRowPair(const uint8_t* a, int lineA, const uint8_t* b, int lineB, int width, int lineBytes) {
    for (int plane = 0; plane < 4; plane++) {
        outp(kSeqData, uint8_t(1u << plane));
        PutPlaneRow(a, width, plane, kVgaWindow + uint32_t(lineA * lineBytes));
        if (b) {
            PutPlaneRow(b, width, plane, kVgaWindow + uint32_t(lineB * lineBytes));
        }
    }
}

void UnchainedPut(uint8_t* buffer) {
    if (!buffer) {
        return;
    }
    const VideoMode& m = V_CurrentRecord();
    outp(kSeqIndex, 0x02);
    for (int y = 0; y < m.height; y += 2) {
        const uint8_t* a = buffer + size_t(y) * size_t(m.width);
        const uint8_t* b = y + 1 < m.height ? a + m.width : nullptr;
        PutRowPair(a, y, b, y + 1, m.width, m.lineWidth / 4);
    }
}

// --- line-interleaved stereo (3D Stereo Set, EyeFx, i-glasses!) ----------------------------

// The first picture on the even lines, the second on the odd lines of 320 x 400.
void InterleavedPut(const uint8_t* buffer) {
    outp(kSeqIndex, 0x02);
    for (int y = 0; y < kEyeHeight; y++) {
        const uint8_t* first = buffer + size_t(y) * kEyeWidth;
        PutRowPair(first, 2 * y, first + kEyeBytes, 2 * y + 1, kEyeWidth, kEyeWidth / 4);
    }
}

// A 2D picture (menus) is seen by both eyes.
void InterleavedPut2D(uint8_t* buffer) {
    if (!buffer) {
        return;
    }
    // The buffer needs room for two pictures, 128000 bytes: the second half is overwritten with
    // the menu picture.
    std::memcpy(buffer + kEyeBytes, buffer, kEyeBytes);
    InterleavedPut(buffer);
}

void StereoCameraShow(VideoCamera* camera, int device, bool swap) {
    if (!camera || !camera->screen) {
        return;
    }
    VideoStereo = Svc().Stereo(device);
    uint8_t* screen = camera->screen;
    // InterleavedPut shows the first half on the even lines, so swapping the halves swaps the
    // lines each eye gets.
    uint8_t* left = swap ? screen + kEyeBytes : screen;
    uint8_t* right = swap ? screen : screen + kEyeBytes;
    // CamShow draws to the camera's screen, so the pointer is moved to each eye's half in turn and
    // put back before anything else uses it.
    camera->screen = left;
    Svc().CamShow(-1);
    camera->screen = right;
    int ownRight = Svc().CamShow(1);
    camera->screen = screen;
    // 0 from the right eye's call means it has no picture of its own; the left one is then used
    // for both.
    if (ownRight == 0) {
        std::memcpy(right, left, kEyeBytes);
    }
    if (Svc().GameState() != 0) {
        Svc().CameraRegisterPalette();
    }
    InterleavedPut(screen);
}

// --- VESA 2.0 ------------------------------------------------------------------------------

int Vesa2Set() {
    BiosMode(0x0013);
    // modeWord depends on the driver: here the VESA mode number, in unchained modes the scan lines
    // per row, in the helmet's stereo mode the index of another record.
    if (!VESA2_SetMode(V_CurrentRecord().modeWord)) {
        return 0;
    }
    V_MarkModeSet();
    return 1;
}

void Vesa2Close() {
    VESA2_ReleaseFrameBuffer();
}

void Vesa2Clear() {
    const VideoMode& m = V_CurrentRecord();
    const Vesa2FrameBuffer& fb = VESA2_FrameBuffer();
    if (fb.selector < 0) {
        return;
    }
    for (int row = 0; row < m.height; row++) {
        vdos::SelFill(uint16_t(fb.selector), fb.offset + uint32_t(row * m.lineWidth), 0, uint32_t(m.width));
    }
}

void Vesa2Put(uint8_t* buffer) {
    const VideoMode& m = V_CurrentRecord();
    const Vesa2FrameBuffer& fb = VESA2_FrameBuffer();
    if (!buffer || fb.selector < 0) {
        return;
    }
    for (int row = 0; row < m.height; row++) {
        vdos::SelWrite(uint16_t(fb.selector), fb.offset + uint32_t(row * m.lineWidth),
                       buffer + size_t(row) * size_t(m.width), uint32_t(m.width));
    }
}

void Vesa2PutRows(int x, int row, int count, const uint8_t* source) {
    const Vesa2FrameBuffer& fb = VESA2_FrameBuffer();
    if (!source || fb.selector < 0 || x < 0 || row < 0 || count <= 0) {
        return;
    }
    // Summed in 64 bits, so that a position beyond 32 bits is dropped below rather than wrapped
    // round to a low offset.
    uint64_t at = uint64_t(fb.offset) + uint64_t(row) * uint64_t(V_CurrentRecord().lineWidth) + uint64_t(x);
    if (at <= UINT32_MAX) {
        vdos::SelWrite(uint16_t(fb.selector), uint32_t(at), source, uint32_t(count));
    }
}

// --- VESA 1.x ------------------------------------------------------------------------------

int Vesa1Set() {
    const VideoMode& m = V_CurrentRecord();
    Vesa1State& s = VESA1_State();
    // The bank state is shared and VESA1_FindMode overwrites it with each mode it finds, so the
    // record's values are loaded first. The mapped window is not among them: VESA1_SetMode marks
    // it as unknown.
    s.mode = m.modeWord;
    s.width = m.width;
    s.height = m.height;
    s.window = m.windowNumber;
    s.windowBase = m.windowBase;
    s.windowSize = m.windowSize;
    s.granularity = m.granularity;
    if (!VESA1_SetMode()) {
        return 0;
    }
    V_MarkModeSet();
    return 1;
}

void Vesa1Clear() {
    const VideoMode& m = V_CurrentRecord();
    // Rows lie without gaps, so the whole picture is one run; 640 x 480 is 307200 bytes, which
    // takes five windows of 64 KB.
    VESA1_FillBytes(0, 0, m.width * m.height, 0);
}

void Vesa1Put(uint8_t* buffer) {
    const VideoMode& m = V_CurrentRecord();
    VESA1_PutBytes(0, 0, m.width * m.height, buffer);
}

void Vesa1PutRows(int x, int row, int count, const uint8_t* source) {
    VESA1_PutBytes(x, row, count, source);
}

// --- SimulEyes VR --------------------------------------------------------------------------

int SimulEyesSet() {
    // Opening happens once; later sets reuse the open driver, and only SimulEyes_Shutdown closes
    // it.
    if (!g_drv.simulEyesOpen) {
        BiosMode(0x0013);
        if (vdos::Svr_Open() != 1) {
            return 0;
        }
        g_drv.simulEyesOpen = true;
    }
    vdos::SvrSettings& s = g_drv.simulEyes;
    // Read first so that fields not changed below go back as the SDK gave them.
    if (vdos::Svr_ReadSettings(&s) != 1) {
        return 0;
    }
    std::fill(std::begin(s.words), std::end(s.words), 0);
    s.hiRefresh = Svc().SimulEyesHiRefresh() ? 1 : 0;
    if (vdos::Svr_WriteSettings(&s) != 1) {
        return 0;
    }
    // From here on a failure returns the display to plain VGA before reporting 0.
    if (vdos::Svr_SetDisplayMode(vdos::SVR_MODE_STEREO) != 1) {
        vdos::Svr_SetDisplayMode(vdos::SVR_MODE_VGA);
        return 0;
    }
    vdos::Svr_Setup(kSvrSetupFirst);
    vdos::Svr_Setup(kSvrSetupSecond);
    vdos::Svr_StereoEnable(1);
    // Enabling is confirmed by asking for the state; otherwise the mode would count as set with no
    // stereo picture.
    if (vdos::Svr_StereoState() != 1) {
        vdos::Svr_SetDisplayMode(vdos::SVR_MODE_VGA);
        return 0;
    }
    vdos::Svr_PageClear();
    vdos::Svr_PageShow(0);
    V_MarkModeSet();
    return 1;
}

void SimulEyesClose() {
    vdos::Svr_PageClear();
    vdos::Svr_PageShow(0);
    if (vdos::Svr_StereoState() == 1) {
        vdos::Svr_StereoEnable(0);
    }
    vdos::Svr_SetDisplayMode(vdos::SVR_MODE_VGA);
}

void SimulEyesClear() {
    vdos::Svr_PageClear();
    vdos::Svr_PageShow(0);
}

void SimulEyesCopy(int eye, const uint8_t* buffer) {
    vdos::Svr_ImageCopy(eye, 0, 0, kEyeWidth, kEyeHeight, buffer);
}

void SimulEyesPut(uint8_t* buffer) {
    if (!buffer) {
        return;
    }
    SimulEyesCopy(0, buffer);
    SimulEyesCopy(1, buffer);
    vdos::Svr_PageShow(1);
}

void SimulEyesCameraShow(VideoCamera* camera) {
    if (!camera || !camera->screen) {
        return;
    }
    VideoStereo = Svc().Stereo(STEREO_SIMULEYES);
    Svc().CamShow(-1);
    // One buffer serves both eyes, so the left picture has to be copied away before the right one
    // is drawn over it.
    SimulEyesCopy(0, camera->screen);
    Svc().CamShow(1);
    SimulEyesCopy(1, camera->screen);
    if (Svc().GameState() != 0) {
        Svc().CameraRegisterPalette();
    }
    vdos::Svr_PageShow(1);
}

// --- 3D Stereo Set, EyeFx ------------------------------------------------------------------

int Stereo3DSet() {
    if (!UnchainedSetWith(true)) {
        return 0;
    }
    StereoBios(kStereoOn);
    g_drv.eyeSwap = false;
    return 1;
}

void Stereo3DClose() {
    StereoBios(kStereoOff);
}

void Stereo3DCameraShow(VideoCamera* camera) {
    StereoCameraShow(camera, STEREO_3DSET, g_drv.eyeSwap);
}

void EyeFxCameraShow(VideoCamera* camera) {
    StereoCameraShow(camera, STEREO_EYEFX, false);
}

// --- i-glasses! ----------------------------------------------------------------------------

// The tracker learns that its display is in use and starts when head tracking is on; a
// tracker that does not start switches the setting off.
void IGlassesStart() {
    Svc().iGlasses_SetModeActive(1);
    if (Svc().iGlasses_SetHeadTracking(-2) && !Svc().iGlasses_On()) {
        Svc().iGlasses_SetHeadTracking(0);
    }
}

int IGlassesMonoSet() {
    VgaSet();
    IGlassesStart();
    return 1;
}

int IGlassesStereoSet() {
    if (!UnchainedSet()) {
        return 0;
    }
    IGlassesStart();
    return 1;
}

void IGlassesClose() {
    Svc().iGlasses_Off();
    Svc().iGlasses_SetModeActive(0);
}

void IGlassesCameraShow(VideoCamera* camera) {
    StereoCameraShow(camera, STEREO_IGLASSES, false);
}

// --- VR helmet -----------------------------------------------------------------------------

// Runs fn with the record at index current for a moment (the helmet's stereo picture goes
// through the 640 x 480 mode's routines).
template <typename Fn> auto WithRecord(int index, Fn fn) {
    // The routines called by fn read V_CurrentRecord themselves, so passing them a record would
    // not be enough. The destructor of back restores the old index after fn's result has been
    // formed.
    int self = V_GetCurrentMode();
    V_MakeCurrent(index);
    struct Back {
        int self;
        ~Back() { V_MakeCurrent(self); }
    } back{self};
    return fn(V_CurrentRecord());
}

void Vfx1Started() {
    // Marked active first, as VFX1_HeadTrackOn in dos/vfx1.cpp returns without effect while the
    // mode is not in use.
    Svc().VFX1_SetModeActive(1);
    if (Svc().VFX1_SetHeadTracking(-2)) {
        Svc().VFX1_HeadTrackOn();
    }
}

int Vfx1MonoSet() {
    if (!Svc().VFX1_HasDisplay()) {
        return 0;
    }
    BiosMode(0x0013);
    V_MarkModeSet();
    if (!Svc().VFX1_DisplayCommand(0)) {
        return 0;
    }
    Vfx1Started();
    return 1;
}

int Vfx1StereoSet() {
    if (!Svc().VFX1_HasDisplay()) {
        return 0;
    }
    int set = WithRecord(V_CurrentRecord().modeWord, [](VideoMode& through) {
        if (!through.ops.Set || !through.ops.Set()) {
            return 0;
        }
        // The helmet's picture covers only even rows, so this clear is what keeps the odd ones
        // black.
        if (through.ops.Clear) {
            through.ops.Clear();
        }
        return 1;
    });
    if (!set || !Svc().VFX1_DisplayCommand(1)) {
        return 0;
    }
    Svc().VFX1_DisplayControl(0);
    Vfx1Started();
    return 1;
}

void Vfx1Stop() {
    Svc().VFX1_HeadTrackOff();
    Svc().VFX1_SetModeActive(0);
}

void Vfx1StereoClose() {
    WithRecord(V_CurrentRecord().modeWord, [](VideoMode& through) {
        if (through.ops.Close) {
            through.ops.Close();
        }
        return 0;
    });
    Vfx1Stop();
}

void Vfx1StereoClear() {
    WithRecord(V_CurrentRecord().modeWord, [](VideoMode& through) {
        if (through.ops.Clear) {
            through.ops.Clear();
        }
        return 0;
    });
}

// Buffer rows of 320 to x of the even screen rows through the 640 x 480 mode's row routine.
void HelmetRows(VideoMode& through, const uint8_t* buffer, int x) {
    if (!through.ops.PutRows) {
        return;
    }
    for (int i = 0; i < kHelmetRows; i++) {
        // The picture's 240 rows land on rows 0, 2 and so on up to 478; x = 0 is the left eye's
        // half and x = 320 the right eye's.
        through.ops.PutRows(x, 2 * i, kHelmetWidth, buffer + size_t(i) * kHelmetWidth);
    }
}

void Vfx1StereoPut(uint8_t* buffer) {
    if (!buffer) {
        return;
    }
    WithRecord(V_CurrentRecord().modeWord, [&](VideoMode& through) {
        HelmetRows(through, buffer, 0);
        HelmetRows(through, buffer, kHelmetWidth);
        return 0;
    });
}

void Vfx1StereoCameraShow(VideoCamera* camera) {
    if (!camera || !camera->screen) {
        return;
    }
    VideoStereo = Svc().Stereo(STEREO_VFX1);
    WithRecord(V_CurrentRecord().modeWord, [&](VideoMode& through) {
        Svc().CamShow(-1);
        // Sent out before the second CamShow, which draws into the same buffer.
        HelmetRows(through, camera->screen, 0);
        Svc().CamShow(1);
        HelmetRows(through, camera->screen, kHelmetWidth);
        return 0;
    });
    if (Svc().GameState() != 0) {
        Svc().CameraRegisterPalette();
    }
}

// --- tables --------------------------------------------------------------------------------

constexpr uint16_t kCrtcNone[] = {0};
constexpr uint16_t kCrtcWidth360[] = {0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, 0};
// Registers 6 and 7 come before 0x11, whose value 0xAC has bit 7 set and locks them again.
// Register 0x12 holds the low eight bits of the last line, 479 = 0x1DF; bit 1 of register 7 adds
// the ninth.
constexpr uint16_t kCrtcLines480[] = {0x0D06, 0x3E07, 0xEA10, 0xAC11, 0xDF12, 0xE715, 0x0616, 0};
// The last line is 359 = 0x167; register 7 is left out, so its ninth bit comes from mode 13h.
constexpr uint16_t kCrtcLines360[] = {0x8810, 0x8511, 0x6712, 0x6D15, 0xBA16, 0};

} // namespace

const VgaRegTable VTab_Width320 = {.misc = 0x00, .crtc = kCrtcNone};
const VgaRegTable VTab_Width360 = {.misc = 0x04, .crtc = kCrtcWidth360};
// Mode 13h already scans 400 lines, so no CRTC changes are needed.
const VgaRegTable VTab_Lines400 = {.misc = 0x40, .crtc = kCrtcNone};
const VgaRegTable VTab_Lines480 = {.misc = 0xC0, .crtc = kCrtcLines480};
const VgaRegTable VTab_Lines360 = {.misc = 0xC0, .crtc = kCrtcLines360};

const VideoModeOps VDrv_VGA = {
    .Set = VgaSet,
    .Close = nullptr,
    .Palette = PaletteGraphics,
    .Clear = VgaClear,
    .Put = VgaPut,
    .PutRows = nullptr,
    .CameraShow = MonoCameraShow,
};

const VideoModeOps VDrv_Unchained = {
    .Set = UnchainedSet,
    .Close = nullptr,
    .Palette = PaletteGraphics,
    .Clear = UnchainedClear,
    .Put = UnchainedPut,
    .PutRows = nullptr,
    .CameraShow = MonoCameraShow,
};

// PutRows is filled in for the two VESA drivers alone; the helmet's stereo picture is drawn only
// through it, so the mode it borrows has to offer it.
const VideoModeOps VDrv_VESA2 = {
    .Set = Vesa2Set,
    .Close = Vesa2Close,
    .Palette = PaletteGraphics,
    .Clear = Vesa2Clear,
    .Put = Vesa2Put,
    .PutRows = Vesa2PutRows,
    .CameraShow = MonoCameraShow,
};

const VideoModeOps VDrv_VESA1 = {
    .Set = Vesa1Set,
    .Close = nullptr,
    .Palette = PaletteGraphics,
    .Clear = Vesa1Clear,
    .Put = Vesa1Put,
    .PutRows = Vesa1PutRows,
    .CameraShow = MonoCameraShow,
};

const VideoModeOps VDrv_SimulEyes = {
    .Set = SimulEyesSet,
    .Close = SimulEyesClose,
    .Palette = PaletteGraphics,
    .Clear = SimulEyesClear,
    .Put = SimulEyesPut,
    .PutRows = nullptr,
    .CameraShow = SimulEyesCameraShow,
};

// Clear is the unchained one since Set builds on the same planar layout, and both eyes' lines are
// cleared with it.
const VideoModeOps VDrv_3DSet = {
    .Set = Stereo3DSet,
    .Close = Stereo3DClose,
    .Palette = PaletteGraphics,
    .Clear = UnchainedClear,
    .Put = InterleavedPut2D,
    .PutRows = nullptr,
    .CameraShow = Stereo3DCameraShow,
};

// Unlike the 3D Stereo Set it sends no stereo BIOS requests, never swaps the eyes and has its own
// brightness.
const VideoModeOps VDrv_EyeFx = {
    .Set = UnchainedSet,
    .Close = nullptr,
    .Palette = PaletteEyeFx,
    .Clear = UnchainedClear,
    .Put = InterleavedPut2D,
    .PutRows = nullptr,
    .CameraShow = EyeFxCameraShow,
};

const VideoModeOps VDrv_iGlassesMono = {
    .Set = IGlassesMonoSet,
    .Close = IGlassesClose,
    .Palette = PaletteIGlasses,
    .Clear = VgaClear,
    .Put = VgaPut,
    .PutRows = nullptr,
    .CameraShow = MonoCameraShow,
};

const VideoModeOps VDrv_iGlassesStereo = {
    .Set = IGlassesStereoSet,
    .Close = IGlassesClose,
    .Palette = PaletteIGlasses,
    .Clear = UnchainedClear,
    .Put = InterleavedPut2D,
    .PutRows = nullptr,
    .CameraShow = IGlassesCameraShow,
};

const VideoModeOps VDrv_VFX1Mono = {
    .Set = Vfx1MonoSet,
    .Close = Vfx1Stop,
    .Palette = PaletteVFX1,
    .Clear = VgaClear,
    .Put = VgaPut,
    .PutRows = nullptr,
    .CameraShow = MonoCameraShow,
};

// Set, Close, Clear and Put go through the borrowed mode's routines; Palette does not, so the
// helmet's own brightness applies.
const VideoModeOps VDrv_VFX1Stereo = {
    .Set = Vfx1StereoSet,
    .Close = Vfx1StereoClose,
    .Palette = PaletteVFX1,
    .Clear = Vfx1StereoClear,
    .Put = Vfx1StereoPut,
    .PutRows = nullptr,
    .CameraShow = Vfx1StereoCameraShow,
};

void Stereo3D_ToggleEyeSwap() {
    g_drv.eyeSwap = !g_drv.eyeSwap;
}

int Stereo3D_EyeSwap() {
    return g_drv.eyeSwap ? 1 : 0;
}

void SimulEyes_Shutdown() {
    if (!g_drv.simulEyesOpen) {
        return;
    }
    if (vdos::Svr_StereoState() == 1) {
        vdos::Svr_StereoEnable(0);
    }
    vdos::Svr_Close();
    // With the flag down, the next SimulEyesSet opens the SDK again.
    g_drv.simulEyesOpen = false;
}

void VideoDrv_Done() {
    // Drops the open flag without closing the SDK, so SimulEyes_Shutdown belongs before this call.
    g_drv = DriverState{};
    VideoStereo = StereoValues{};
}
