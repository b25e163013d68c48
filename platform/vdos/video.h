// The machine's video adapter as programs and tests see it: what its VGA and VESA BIOS offer
// (chosen when the machine boots), the picture it scans out, and the window's form of it.
#pragma once
#include "platform/vdos/device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vdos {

// One mode of the VESA BIOS's mode list.
struct VbeModeInfo {
    uint16_t number = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 8;
    uint8_t memoryModel = 4;   // 4: packed pixels (the only one the scan-out shows)
    uint16_t bytesPerLine = 0; // 0: width x bytes per pixel
    uint16_t granularityKb = 64;
    uint16_t windowKb = 64;
    // Window attributes: bit 0 the window exists, bit 1 readable, bit 2 writable. Both windows
    // lie at A000h when they exist.
    uint8_t windowA = 0x07;
    uint8_t windowB = 0x00;
    // The A000h window reaches the mode's memory; a mode without it needs the frame buffer.
    bool windowed = true;
    // The mode offers a linear frame buffer (only a VBE 2.0 BIOS says so).
    bool linear = true;
    // Test aid: the BIOS lists the mode but refuses to set it.
    bool failsToSet = false;
};

inline constexpr uint16_t VBE_NONE = 0;
inline constexpr uint16_t VBE_1_2 = 0x0102;
inline constexpr uint16_t VBE_2_0 = 0x0200;
// Modes the BIOS can list (the list must fit its information block).
inline constexpr size_t VBE_MODES_MAX = 100;

// A plain adapter of the late 1990s: 8-bit modes 640x400, 640x480, 800x600, 1024x768 with
// windows of 64 KB and frame buffers, and a 16-bit 640x480 mode.
std::vector<VbeModeInfo> DefaultVbeModes();

// Where the picture comes from for two eyes, as a stereo display stand-in splits it.
enum class StereoLayout : uint8_t {
    None,
    AlternateLines,   // even lines the left eye, odd lines the right eye
    HalvesOfEvenRows, // the even rows only: left half the left eye, right half the right eye
};

struct VideoConfig {
    // VESA BIOS version: VBE_NONE, VBE_1_2 (windows only) or VBE_2_0.
    uint16_t vbeVersion = VBE_2_0;
    std::vector<VbeModeInfo> vbeModes = DefaultVbeModes();
    // Video memory in bytes (at least 256 KB for the VGA planes; kept within 256 KB .. 64 MB).
    uint32_t videoMemory = 2u << 20;
    // The physical address of the linear frame buffer.
    uint32_t frameBufferAddress = 0xE0000000u;
    // The 3D stereo BIOS extension (absent by default).
    bool stereoBios = false;
    // The SimulEyes VR glasses and their SDK's driver (absent by default).
    bool simulEyes = false;
    // Line-interleaved stereo glasses on the VGA output (EyeFx, i-glasses!): a VGA picture of
    // 400 lines or more is seen as two eyes on alternate lines (absent by default).
    bool lineGlasses = false;
    // How the window shows a stereo picture.
    StereoView stereoView = StereoView::LeftEye;
};

// The picture the adapter shows now: false in text mode or for a mode it cannot show.
bool GetScanout(Scanout* out);

// Set by a display stand-in (the VR helmet) while it splits the VGA picture for two eyes;
// None when it stops. A BIOS mode set does not end it.
void SetDisplayStereo(StereoLayout layout);

// The window's picture: 0xFFRRGGBB pixels; side by side it is two eyes wide.
struct RgbPicture {
    int width = 0;
    int height = 0;
    bool sideBySide = false;
    std::vector<uint32_t> pixels;
};
// The scan-out as the window shows it (one eye, both side by side, or an anaglyph of both).
bool ComposePicture(const Scanout& scanout, RgbPicture* out);
// The bytes that make the scan-out's picture (sizes, the DAC, the rows shown) in *key: two scan-outs
// with equal keys show the same picture.
void ScanoutKey(const Scanout& scanout, std::vector<uint8_t>* key);

} // namespace vdos
