// The library converter: one pass over the source directory, copying every item outside
// the picture section and converting every picture inside it.
#include "tools/lbrconv/lbrconv.h"

#include "base/lbrformat.h"
#include "base/sfs.h"
#include "common/bytes.h"
#include "common/text.h"
#include "platform/sys/sysfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Every buffer is static and sized by the program's limits: nothing is allocated per picture.
constexpr size_t kPictureBuffer = 360000;
constexpr size_t kChunk = 32768;
constexpr int32_t kMaxSide = 128;
constexpr int32_t kStep = 32768; // 17.15 fixed point

std::array<LibDirEntry, LBR_CONV_MAX_ITEMS> g_dir;
std::array<uint8_t, kChunk> g_chunk;
std::array<uint8_t, kPictureBuffer> g_packed;    // source sprite, then the final one
std::array<uint8_t, kPictureBuffer> g_unpacked;  // the source picture
std::array<uint8_t, kPictureBuffer> g_cropTest;  // the source picture packed again
std::array<uint8_t, kPictureBuffer> g_resampled; // the power-of-two picture
std::array<uint8_t, PIC_PALETTE_SIZE> g_palette;

std::FILE* g_out = nullptr;

std::FILE* Out() {
    return g_out ? g_out : stdout;
}

// The output library, saved as every file the game writes: into a temporary made new beside it and
// renamed over it at the end, so that a run that fails (a full disk, a damaged picture) keeps the old
// library whole and a link at the library's name is replaced, never written through; a folder or a
// pipe of its name is refused with its line. Every failure of the file ends the program with the
// file object's own message. A program that keeps the library itself gets its bytes in memory.
struct OutFile;
OutFile* g_output = nullptr;

struct OutFile {
    SysSave save;
    char name[80] = {};
    std::vector<uint8_t>* memory = nullptr; // the library's bytes instead of the file, when given
    size_t at = 0;                          // where the next bytes go in memory

    // A fatal report ends the program without unwinding: the report's restorer gives the save up.
    OutFile() {
        g_output = this;
        Error_AddRestorer(GiveUp);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    // A run that ends early leaves no temporary (the save's own end); the old library stays.
    ~OutFile() {
        Error_RemoveRestorer(GiveUp);
        g_output = nullptr;
    }
    static void GiveUp() {
        if (g_output) {
            Sys_SaveCancel(g_output->save);
        }
    }

    [[noreturn]] void Fail(const char* prefix) { printfERROR("\n*ERROR* File: %s%s\n", prefix, name); }
    void Create(const char* fileName) {
        StrCopyN(name, fileName, sizeof name);
        if (memory != nullptr) {
            memory->clear();
            return;
        }
        if (Sys_SaveBegin(fileName, save) != 0) {
            Fail("Can't create file ");
        }
    }
    void Write(const void* data, size_t size) {
        if (memory != nullptr) {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            memory->resize(std::max(memory->size(), at + size));
            std::copy_n(bytes, size, memory->begin() + std::ptrdiff_t(at));
            at += size;
            return;
        }
        if (Sys_SaveWrite(save, data, size) != 0) {
            // the save's end says why in its line and takes the temporary away
            Sys_SaveEnd(save);
            Fail("Error writing file ");
        }
    }
    void Seek(int64_t offset) {
        if (memory != nullptr) {
            at = size_t(offset);
            return;
        }
        if (Sys_Seek(save.fd, offset, 0) != offset) {
            Fail("File pointer error for ");
        }
    }
    void Close() {
        if (save.fd < 0) {
            return;
        }
        if (Sys_SaveEnd(save) != 0) {
            Fail("Can't close file ");
        }
    }
};

// The archive file system and the source library, released however the run ends.
struct Source {
    SFSFile file = -1;
    uint32_t length = 0;

    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() {
        if (file >= 0) {
            SFS_close(file);
        }
        SFS_End();
    }
    void Read(void* buffer, uint32_t size) {
        if (SFS_read(file, buffer, size) != int32_t(size)) {
            ERROR("Error reading file");
        }
    }
    void Seek(uint32_t offset) {
        if (offset > length || SFS_lseek(file, int32_t(offset), 0) != int32_t(offset)) {
            ERROR("Error reading file");
        }
    }
    void CheckItem(const LibDirEntry& entry) {
        if (!Lbr_ItemInFile(entry, length)) {
            ERROR("Error reading file");
        }
    }
};

struct Conversion {
    LibHeader header{};
    uint32_t position = LBR_HEADER_SIZE; // where the next item goes
    bool inPics = false;
};

void PrintBanner() {
    std::fprintf(Out(), "LbrConv  v1.0  .LBR convertor to GL-required format\n"
                        "\n"
                        "Usage:\n"
                        "   LbrConv [<source .SFS file>]\n");
}

// The game's and the usual ways of asking a program for its usage.
bool AsksForHelp(const char* argument) {
    for (const char* option : {"-h", "-help", "--help", "/?"}) {
        if (StrIEq(argument, option)) {
            return true;
        }
    }
    return false;
}

constexpr int kSourceMode = SYS_O_RDONLY | SYS_O_BINARY;

// After an open with SYS_O_NOLINK that failed: a symbolic link it found at name ends the run.
void RefuseLink(const char* name, const char* what) {
    if (SFS_Error() == SYS_ERROR_LINK) {
        ERROR("%s: a symbolic link in the %s's place, not followed", name, what);
    }
}

// Mounts the named archive (null: the first of the game's two found), opened with mode.
void MountSource(const char* archive, int mode) {
    if (archive != nullptr) {
        if (SFS_Begin() < 0) {
            ERROR("file system: no memory");
        }
        if (SFS_Mount(archive, mode) < 0) {
            RefuseLink(archive, "archive");
            ERROR("Can't find %s", archive);
        }
        return;
    }
    for (const char* name : {"kuv0.sfs", "riri0.sfs"}) {
        if (SFS_Begin() < 0) {
            ERROR("file system: no memory");
        }
        if (SFS_Mount(name, mode) >= 0) {
            return;
        }
        SFS_End();
    }
    ERROR("Can't find nor kuv0.sfs nor riri0.sfs");
}

// Opens the source library with mode (in the archive, else a plain file of its name) and reads its
// header and directory; returns the output name.
const char* OpenLibrary(Source& src, Conversion& conv, int mode) {
    static constexpr std::array<std::array<const char*, 2>, 2> kNames = {{
        {"kuv.lbr", "kuvgl.lbr"},
        {"riri.lbr", "kuvngl.lbr"},
    }};
    for (const auto& [input, output] : kNames) {
        src.file = SFS_open(input, mode);
        if (src.file < 0) {
            RefuseLink(input, "library");
            continue;
        }
        int32_t length = SFS_lseek(src.file, 0, 2);
        src.length = length < 0 ? 0 : uint32_t(length);
        src.Seek(0);
        uint8_t bytes[LBR_HEADER_SIZE];
        src.Read(bytes, sizeof bytes);
        conv.header = Lbr_GetHeader(bytes);
        if (!Lbr_HeaderValid(conv.header, LBR_CONV_MAX_ITEMS)) {
            ERROR("Library reading error");
        }
        src.Seek(uint32_t(conv.header.dirOffset));
        for (int32_t i = 0; i < conv.header.count; i++) {
            uint8_t entry[LBR_DIRENTRY_SIZE];
            src.Read(entry, sizeof entry);
            g_dir[size_t(i)] = Lbr_GetDirEntry(entry);
        }
        std::fprintf(Out(), "Read %s...\n", input);
        return output;
    }
    ERROR("Wrong .SFS file specified");
}

// An item must stay addressable by the directory: the output is not written past 2 GB,
// however often a directory names the same big item.
void CheckRoom(OutFile& out, const Conversion& conv, uint32_t size) {
    if (uint64_t(conv.position) + size > uint64_t(INT32_MAX)) {
        out.Fail("Error writing file ");
    }
}

void CopyItem(Source& src, OutFile& out, Conversion& conv, LibDirEntry& entry) {
    src.CheckItem(entry);
    CheckRoom(out, conv, entry.size);
    src.Seek(entry.offset);
    for (uint32_t left = entry.size; left > 0;) {
        uint32_t n = std::min<uint32_t>(left, kChunk);
        src.Read(g_chunk.data(), n);
        out.Write(g_chunk.data(), n);
        left -= n;
    }
    entry.offset = conv.position;
    conv.position += entry.size;
}

// The packer's failures in the converter's words.
void PackOrReport(std::span<const uint8_t> pixels, int32_t w, int32_t h, bool cropSides,
                  std::span<uint8_t> out, uint32_t& length) {
    switch (Sprite_Pack(pixels, w, h, cropSides, out, length)) {
    case SpriteError::None:
        return;
    case SpriteError::Empty:
        ERROR("Empty picture (cropsides:%i)", int(cropSides));
    case SpriteError::CropTooTall:
        ERROR("Too big height of cropped picture");
    case SpriteError::CropTooWide:
        ERROR("Width of cropped picture can't be more than 255");
    case SpriteError::PackedTooBig:
        ERROR("Too big packed sprite");
    case SpriteError::DataTooBig:
        ERROR("Too big size of cropped picture data");
    default:
        ERROR("No space for packed sprite");
    }
}

void UnpackOrReport(std::span<const uint8_t> packed, int32_t w, int32_t h) {
    switch (Sprite_Unpack(packed, w, h, g_unpacked)) {
    case SpriteError::None:
        return;
    case SpriteError::TooTall:
        ERROR("Too tall sprite");
    case SpriteError::TooBig:
        ERROR("Too big unpacked sprite");
    default:
        ERROR("Err in sprite");
    }
}

// A picture whose palette entry 1 runs red > green > blue is made translucent: its first
// eight colours move to the translucent ramp at 96..103.
bool RearrangePalette() {
    uint8_t* p = g_palette.data();
    if (!(p[3] > p[4] && p[4] > p[5])) {
        return false;
    }
    std::memcpy(p + 96 * 3, p + 3, 8 * 3);
    std::memset(p, 0, 9 * 3);
    p[0] = PIC_TRANSLUCENT_MARK;
    return true;
}

void ConvertItem(Source& src, OutFile& out, Conversion& conv, LibDirEntry& entry) {
    src.CheckItem(entry);
    src.Seek(entry.offset);
    uint8_t head[PIC_HEADER_SIZE];
    src.Read(head, sizeof head);
    PicHeader pic = Pic_GetHeader(head);
    // A negative side is as bad as a zero one, even when the product comes out positive.
    if (pic.width < 1 || pic.height < 1) {
        ERROR("Bad header of picture");
    }
    if (entry.size < PIC_PLAIN_EXTRA || entry.size - PIC_PLAIN_EXTRA > kPictureBuffer) {
        ERROR("Too big packed picture size");
    }
    uint32_t packedSize = entry.size - PIC_PLAIN_EXTRA;
    src.Read(g_packed.data(), packedSize);
    src.Read(g_palette.data(), PIC_PALETTE_SIZE);
    bool rearranged = RearrangePalette();

    std::span<const uint8_t> source(g_packed.data(), packedSize);
    UnpackOrReport(source, pic.width, pic.height);
    const size_t pixels = size_t(pic.width) * size_t(pic.height);
    if (rearranged) {
        for (size_t i = 0; i < pixels; i++) {
            if (g_unpacked[i] >= 1 && g_unpacked[i] <= 8) {
                g_unpacked[i] += 95;
            }
        }
    }
    // The source was packed cropped when cropping reproduces it byte for byte.
    uint32_t testLength = 0;
    PackOrReport(std::span(g_unpacked.data(), pixels), pic.width, pic.height, true, g_cropTest, testLength);
    bool cropSides =
        testLength == packedSize && std::memcmp(g_cropTest.data(), g_packed.data(), packedSize) == 0;

    bool translucent = g_palette[0] == PIC_TRANSLUCENT_MARK;
    int32_t tw = LbrConv_TargetSize(pic.width), th = LbrConv_TargetSize(pic.height);
    ResamplePow2(g_unpacked.data(), pic.width, pic.height, g_resampled.data(), tw, th, translucent);
    uint32_t length = 0;
    PackOrReport(std::span(g_resampled.data(), size_t(tw) * size_t(th)), tw, th, cropSides, g_packed, length);

    CheckRoom(out, conv, length + PIC_GL_EXTRA);
    uint8_t glHead[PIC_GL_HEADER_SIZE];
    Pic_PutGlHeader(
        glHead, PicGlHeader{{tw, th, pic.anchorX, pic.anchorY}, uint32_t(pic.width), uint32_t(pic.height)});
    out.Write(glHead, sizeof glHead);
    out.Write(g_packed.data(), length);
    out.Write(g_palette.data(), PIC_PALETTE_SIZE);
    entry.offset = conv.position;
    entry.size = length + PIC_GL_EXTRA;
    conv.position += entry.size;
}

void ConvertEntries(Source& src, OutFile& out, Conversion& conv) {
    const int32_t count = conv.header.count;
    for (int32_t i = 0; i < count; i++) {
        LibDirEntry& entry = g_dir[size_t(i)];
        std::string name = Lbr_NameText(entry.name);
        int32_t perMille = int32_t(int64_t(i) * 1000 / count);
        std::fprintf(Out(), "%s %5i (%3i.%i%%)\n", name.c_str(), i, perMille / 10, perMille % 10);
        // Markers keep the offset and size they had in the source.
        if (!conv.inPics && StrIEq(name, "S_PICS")) {
            conv.inPics = true;
        } else if (conv.inPics && StrIEq(name, "E_PICS")) {
            conv.inPics = false;
        } else if (conv.inPics) {
            ConvertItem(src, out, conv, entry);
        } else {
            CopyItem(src, out, conv, entry);
        }
    }
}

void WriteDirectory(OutFile& out, const Conversion& conv) {
    for (int32_t i = 0; i < conv.header.count; i++) {
        uint8_t bytes[LBR_DIRENTRY_SIZE];
        Lbr_PutDirEntry(bytes, g_dir[size_t(i)]);
        out.Write(bytes, sizeof bytes);
    }
    uint8_t offset[4];
    PutU32(offset, conv.position);
    out.Seek(8);
    out.Write(offset, sizeof offset);
    out.Close();
}

// Values of a box's pixels summed per colour class.
struct ClassSum {
    int32_t count = 0;
    int32_t sum = 0;
    void Add(int32_t v) {
        count++;
        sum += v;
    }
    // The rounded average, both divisions truncating toward zero.
    int32_t Average() const { return (sum + count / 2) / count; }
};

} // namespace

void LbrConv_SetOutput(std::FILE* out) {
    g_out = out;
}

void LbrConv_Report(FatalKind kind, const char* text) {
    if (kind == FatalKind::Plain) {
        std::fputs(text, Out());
    } else {
        std::fprintf(Out(), "%s%s\n", Error_DosHeading(kind), text);
    }
    std::fflush(Out());
}

int32_t Pow2Size(int32_t n) {
    if (n <= 0) {
        ERROR("Pow2 size error");
    }
    int32_t s = 1;
    while (s * 2 <= n && s < kMaxSide) {
        s *= 2;
    }
    return s;
}

int32_t LbrConv_TargetSize(int32_t n) {
    int32_t s = Pow2Size(n);
    if (n - s > 3 * s / 4) {
        s = Pow2Size(2 * s);
    }
    return s;
}

uint8_t LbrConv_BoxColour(const uint8_t* box, int32_t stride, int32_t boxWidth, int32_t boxHeight,
                          bool translucent) {
    // Ordinary: grey 1..64, top 248..255, upper the rest; translucent: low, middle, high.
    ClassSum lowOrGrey, middleOrTop, high;
    for (int32_t y = 0; y < boxHeight; y++) {
        for (int32_t x = 0; x < boxWidth; x++) {
            int32_t v = box[size_t(y) * size_t(stride) + size_t(x)];
            if (v == 0) {
                continue;
            }
            if (translucent) {
                if (v < 80) {
                    lowOrGrey.Add(v - 64);
                } else if (v < 96) {
                    middleOrTop.Add(v - 80);
                } else {
                    high.Add(v - 96);
                }
                continue;
            }
            // The two marker colours are never blended.
            if (v == 65 || v == 66) {
                return uint8_t(v);
            }
            if (v <= 64) {
                lowOrGrey.Add(v);
            } else if (v >= 248) {
                middleOrTop.Add(v - 248);
            } else {
                high.Add(v - 224);
            }
        }
    }
    if (translucent) {
        if (high.count) {
            return uint8_t(96 + high.Average());
        }
        if (middleOrTop.count) {
            return uint8_t(80 + middleOrTop.Average());
        }
        return lowOrGrey.count ? uint8_t(64 + lowOrGrey.Average()) : 0;
    }
    if (high.count) {
        return uint8_t(224 + high.Average());
    }
    if (middleOrTop.count) {
        return uint8_t(248 + middleOrTop.Average());
    }
    if (lowOrGrey.count) {
        lowOrGrey.sum -= lowOrGrey.count;
        return uint8_t(1 + lowOrGrey.Average());
    }
    return 0;
}

void ResamplePow2(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int32_t tw, int32_t th,
                  bool translucent) {
    const int64_t xs = int64_t(w) * kStep / tw, ys = int64_t(h) * kStep / th;
    const int32_t bw = w < tw ? 2 : (w + tw - 1) / tw;
    const int32_t bh = h < th ? 2 : (h + th - 1) / th;
    for (int32_t ty = 0; ty < th; ty++) {
        int32_t y0 = int32_t(ty * ys / kStep);
        int32_t boxH = std::min(bh, h - y0);
        for (int32_t tx = 0; tx < tw; tx++) {
            int32_t x0 = int32_t(tx * xs / kStep);
            int32_t boxW = std::min(bw, w - x0);
            dst[size_t(ty) * size_t(tw) + size_t(tx)] =
                LbrConv_BoxColour(src + size_t(y0) * size_t(w) + size_t(x0), w, boxW, boxH, translucent);
        }
    }
}

namespace {

// The whole conversion after the banner: the archive mounted with mode, the library saved, or put
// into memory when given.
void Convert(const char* archive, int mode, std::vector<uint8_t>* memory) {
    Source src;
    MountSource(archive, mode);
    Conversion conv;
    const char* outputName = OpenLibrary(src, conv, mode);
    std::fprintf(Out(), "Create %s...\n", outputName);
    OutFile out;
    out.memory = memory;
    out.Create(outputName);
    uint8_t head[LBR_HEADER_SIZE];
    Lbr_PutHeader(head, LibHeader{conv.header.signature, conv.header.count, 0});
    out.Write(head, sizeof head);
    std::fprintf(Out(), "Converting...\n");
    ConvertEntries(src, out, conv);
    std::fprintf(Out(), "Closing...\n");
    WriteDirectory(out, conv);
    std::fprintf(Out(), "\nDone!\n");
}

} // namespace

int LbrConv_Main(int argc, char** argv) {
    PrintBanner();
    if (argc > 1 && AsksForHelp(argv[1])) {
        return 0;
    }
    Convert(argc > 1 ? argv[1] : nullptr, kSourceMode, nullptr);
    // Success is reported as success: the exit code is 0 here, 1 only after a fatal report.
    return 0;
}

void LbrConv_Convert(const char* archive, std::vector<uint8_t>& library) {
    library.clear();
    PrintBanner();
    Convert(archive, kSourceMode | SYS_O_NOLINK, &library);
}
