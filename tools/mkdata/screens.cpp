// The screen files of the sample set: the video-mode texts, the title pictures in their three
// stored sizes and the soul image.
#include "tools/mkdata/screens.h"

#include "common/bytes.h"
#include "common/cp866.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/texts.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A palette of blue to orange ramps, black at 0 and white at 255.
std::vector<uint8_t> TitlePalette() {
    // The vector starts zeroed and the loop leaves out 0 and 255, which is what keeps index 0
    // black; white is set by hand after the loop. The ramp breaks at 128: index 127 gives (63,
    // 127, 255), a full blue, and 128 gives (213, 200, 127), from where green and blue fall to
    // (255, 74, 1) at 254.
    std::vector<uint8_t> p(768);
    for (int i = 1; i < 255; i++) {
        p[size_t(i) * 3 + 0] = uint8_t(i < 128 ? i / 2 : 255 - (255 - i) / 3);
        p[size_t(i) * 3 + 1] = uint8_t(i < 128 ? i : 200 - (i - 128));
        p[size_t(i) * 3 + 2] = uint8_t(i < 128 ? 128 + i : 255 - i);
    }
    p[765] = p[766] = p[767] = 255;
    return p;
}

// Concentric rings around the centre over a diagonal gradient: the same picture at every size.
std::vector<uint8_t> TitlePixels(int width, int height, int seed) {
    std::vector<uint8_t> px(size_t(width) * size_t(height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Dividing by width and height puts u and v in -0.5 up to 0.5 at every size, so the
            // three stored pictures match. The factor 0.5625 is 0.75 squared and makes the rings
            // round on a 4:3 screen.
            const double u = double(x) / width - 0.5;
            const double v = double(y) / height - 0.5;
            const double r = std::sqrt(u * u + v * v * 0.5625);
            // r is at most 0.625, so there are about 15 bands. A seed of 1 shifts the band number
            // by one and so swaps the two colour ranges in the whole picture.
            const int ring = int(r * 24 + seed) & 1;
            // shade stays within 1..120, so pixels take 1..120 or 129..248 and never the black of
            // index 0 or the white of 255.
            const int shade = 1 + int((u + v + 1.0) * 60.0);
            px[size_t(y) * size_t(width) + size_t(x)] = uint8_t(ring ? shade : 128 + shade);
        }
    }
    return px;
}

// The prefix goes before the name, so the 640 x 480 form of Title is stored as _Title.pip.
struct StoredSize {
    int width, height;
    const char* prefix;
};
constexpr std::array<StoredSize, 3> kSizes = {{{320, 200, ""}, {320, 240, "~"}, {640, 480, "_"}}};

} // namespace

std::string Mk_VideoText() {
    // The words and help texts of both builds' mode lists (the DOS list's notes and device help too).
    const std::vector<std::pair<const char*, const char*>> texts = {
        {"Stereo", "Стерео"},
        {"Mono", "Моно"},
        {"D3D_Hlp", "Окно с ускоренной графикой"},
        {"VESA1_Hlp", "Режим VESA 1.x: видеопамять через окно"},
        {"SimulEyes_Hlp", "Стереоочки SimulEyes VR"},
        {"3DBIOS_Hlp", "Стереоадаптер 3D Stereo Set"},
        {"VFX1_stereo_Hlp", "Шлем VFX1: стерео через режим 640x480"},
        {"VFX1_mono_Hlp", "Шлем VFX1: одна картинка для обоих глаз"},
        {"i-glasses_stereo_Hlp", "Очки i-glasses!: стерео по строкам"},
        {"i-glasses_mono_Hlp", "Очки i-glasses!: одна картинка"},
        {"EyeFx_Hlp", "Стереоочки EyeFx"},
        {"VESA2_no_Ttl", "VESA 2.0 нет"},
        {"VESA2_no_Hlp", "Видеокарта не дает линейного буфера VESA 2.0"},
        {"VESA1_no_Ttl", "VESA 1.x нет"},
        {"VESA1_no_Hlp", "Видеокарта не дает окон VESA нужных размеров"},
        {"3DBIOS_no_Ttl", "3D BIOS не найден"},
        {"3DBIOS_no_Hlp", "Нет расширения BIOS для стереоадаптера"},
        {"VFX1_no640_Ttl", "VFX1: нет режима 640x480"},
        {"VFX1_no640_Hlp", "Для стерео шлему нужен режим VESA 640x480"},
        {"VFX1_noHMS_Ttl", "VFX1: нет дисплея"},
        {"VFX1_noHMS_Hlp", "Драйвер шлема не нашел дисплей"},
        {"VFX1_noDtd_Ttl", "VFX1 не найден"},
        {"VFX1_noDtd_Hlp", "Драйвер шлема VFX1 не загружен"},
    };
    std::vector<MkTextBlock> blocks;
    for (const auto& [key, text] : texts) {
        // The literals are UTF-8 and are converted here; the keys are plain ASCII and pass
        // unchanged. Blocks keep the order of the table.
        blocks.push_back({key, {Cp866_FromUtf8(text)}});
    }
    return Mk_BlockedText(blocks, "video modes");
}

std::vector<uint8_t> Mk_FullScreenPicture(int width, int height, std::span<const uint8_t> pixels,
                                          std::span<const uint8_t> palette) {
    // Width and height fill bytes 0..3 as 16-bit values and bytes 4..7 stay zero. Pixels and
    // palette are appended as given, so the caller must pass exactly width x height and 768 bytes;
    // a 320 x 200 picture comes to 8 + 64000 + 768 = 64776 bytes.
    std::vector<uint8_t> out(8);
    PutU16(out.data(), uint16_t(width));
    PutU16(out.data() + 2, uint16_t(height));
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

std::vector<uint8_t> Mk_SoulPicture() {
    std::vector<uint8_t> out(8 + 4096);
    PutU16(out.data(), 64);
    PutU16(out.data() + 2, 64);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            // The disc is centred on pixel (32, 32) with radius 30, so it spans 3..61 and stays
            // clear of the edges. The integer division gives 95 at d2 = 0 and 95 - 15 = 80 at d2 =
            // 899, the last step inside.
            const int dx = x - 32;
            const int dy = y - 32;
            const int d2 = dx * dx + dy * dy;
            // A glowing disc, brightest in the middle; outside it transparent.
            out[8 + size_t(y) * 64 + size_t(x)] = d2 < 900 ? uint8_t(95 - d2 * 16 / 900) : 0;
        }
    }
    return out;
}

void Mk_Screens(MkData& data) {
    Mk_AddText(data, "KUVR.SFS", "Video_R.txt", Mk_VideoText());
    const std::vector<uint8_t> palette = TitlePalette();
    for (const char* name : {"Title", "TitleL"}) {
        for (const StoredSize& s : kSizes) {
            // For "Title" name[5] is the terminating zero, so the test is valid for both names and
            // gives TitleL the swapped rings.
            const std::vector<uint8_t> px = TitlePixels(s.width, s.height, name[5] == 'L' ? 1 : 0);
            Mk_AddBytes(data, "KUV0.SFS", std::string(s.prefix) + name + ".pip",
                        Mk_FullScreenPicture(s.width, s.height, px, palette));
        }
    }
    // Mk_StartUp adds a different Soul.pip to KUV1.SFS, with 32-bit sides in its header; the two
    // are not interchangeable.
    Mk_AddBytes(data, "KUV0.SFS", "Soul.pip", Mk_SoulPicture());
}
