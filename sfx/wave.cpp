// WAV samples: header parsing, the sample cache, IMA ADPCM decoding and format conversion.
// Files are outside input: every size is checked against the file before it is used.
#include "sfx/wave.h"

#include "common/bytes.h"
#include "common/ima.h"
#include "platform/sys/sysfile.h"
#include "sfx/sfxint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <new>
#include <vector>

namespace {

// Reason codes pass through the load helpers as plain ints. Zero means success, a positive value
// is a reason for Report to print, and ConvertRun's -1 means the message has already been printed.
enum Reason {
    kOpen = 1,
    kRead = 2,
    kNotRiff = 3,
    kNoHeader = 4,
    kBadHeader = 5,
    kNoData = 6,
    kFormat = 7,
    kMemory = 9
};

const char* ReasonText(int reason) {
    switch (reason) {
    case kOpen:
        return "Error opening";
    case kRead:
        return "Error reading";
    case kNotRiff:
        return "Not RIFF";
    case kNoHeader:
        return "Cannot found header in";
    case kBadHeader:
        return "Bad header format in";
    case kNoData:
        return "No wave data found in";
    case kFormat:
        return "Invalid format in";
    default:
        return "No memory to load";
    }
}

void Report(int reason, const WaveSample& s) {
    const char* text = ReasonText(reason);
    // The name is left out once it and the text reach 256 characters together. "Error opening" has
    // 13, so a name of 243 characters is reported as unnamed.
    if (!s.name || s.name->size() + std::strlen(text) >= 256) {
        Sfx_Error("%s unnamed wave file", text);
    } else {
        Sfx_Error("%s wave file %s", text, s.name->c_str());
    }
}

// Closes the sample's file on every way out unless it was open before.
struct FileGuard {
    WaveSample& s;
    bool close;
    ~FileGuard() {
        if (close && s.file >= 0) {
            SFS_close(s.file);
            s.file = -1;
        }
    }
};

bool ReadExact(SFSFile f, void* buffer, uint32_t n) {
    // A short read counts as a failure, so callers never work on a half-filled buffer.
    return SFS_read(f, buffer, n) == int32_t(n);
}

bool OpenSample(WaveSample& s) {
    char path[SFX_PATH_MAX];
    if (!s.name || !Sfx_JoinPath(path, Sfx_BankDir(), s.name->c_str(), "")) {
        return false;
    }
    s.file = SFS_open(path, SYS_O_RDONLY | SYS_O_BINARY);
    return s.file >= 0;
}

// Measures by seeking to the end and then back, so the caller's read position survives.
// Wave_Create relies on this, because ParseFormat reads on from where the header check stopped.
// Returns -1 if a seek fails.
int64_t FileLength(SFSFile f) {
    int32_t here = SFS_lseek(f, 0, 1);
    int32_t end = SFS_lseek(f, 0, 2);
    if (here < 0 || end < 0 || SFS_lseek(f, here, 0) != here) {
        return -1;
    }
    return end;
}

bool IsId(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// The "fmt " chunk: the format, the IMA extension, and the rest of the chunk skipped.
bool ParseFormat(WaveSample& s) {
    uint8_t head[8];
    uint8_t f[16];
    // The format chunk must come directly behind "WAVE". Its size is checked before the 16 fixed
    // bytes are read, so the subtractions from size further down cannot wrap.
    if (!ReadExact(s.file, head, 8) || !IsId(head, "fmt ") || GetU32(head + 4) < 16 ||
        !ReadExact(s.file, f, 16)) {
        return false;
    }
    uint32_t size = GetU32(head + 4);
    WAVEFORMATEX& w = s.source;
    w = {GetU16(f), GetU16(f + 2), GetU32(f + 4), GetU32(f + 8), GetU16(f + 12), GetU16(f + 14), 0};
    uint32_t rest = size - 16;
    if (w.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
        uint8_t ext[2 + 32];
        // 18 is the 16 fixed bytes plus the two-byte length of the extension.
        if (size < 18 || !ReadExact(s.file, ext, 2)) {
            return false;
        }
        w.cbSize = GetU16(ext);
        // The extension must fit both the local array and the chunk that claims to hold it.
        if (w.cbSize > 32 || size < 18u + w.cbSize || !ReadExact(s.file, ext + 2, w.cbSize)) {
            return false;
        }
        s.samplesPerBlock = w.cbSize >= 2 ? GetU16(ext + 2) : 0;
        // Only an extension of exactly two bytes selects 16-bit output. With any other length the
        // sample still loads, but ConvertRun refuses the zero width later.
        s.decodedBits = w.cbSize == 2 ? 16 : 0;
        rest = size - 18 - w.cbSize;
        // A block must hold its headers and fit the decoder's staging area.
        uint32_t minimum = w.nChannels == 2 ? 9 : 4;
        // Mono needs one 4-byte header, stereo needs two plus a data byte. The upper limit matches
        // DecodeRun, which stages 16384 / 4 = 4096 input bytes for 16-bit output; a larger block
        // could never be complete there.
        if (w.nBlockAlign < minimum || w.nBlockAlign > 4096) {
            return false;
        }
    } else if (w.wFormatTag != WAVE_FORMAT_PCM || w.nBlockAlign == 0) {
        return false;
    }
    // Skips what is left of the chunk so that ScanChunks starts on the next chunk header.
    return rest == 0 || SFS_lseek(s.file, int32_t(std::min<uint32_t>(rest, INT32_MAX)), 1) >= 0;
}

// The chunks behind the format: the last "data" chunk wins; odd sizes get no pad byte.
void ScanChunks(WaveSample& s, int64_t length) {
    // Starts at the current position, so ParseFormat must have succeeded just before.
    int64_t pos = SFS_lseek(s.file, 0, 1);
    while (pos >= 0 && pos + 8 <= length) {
        uint8_t head[8];
        if (!ReadExact(s.file, head, 8)) {
            return;
        }
        uint32_t size = GetU32(head + 4);
        if (IsId(head, "data")) {
            // The claimed size is stored before it is compared with the file length. Wave_Convert
            // makes that comparison before it allocates anything.
            s.dataOffset = uint32_t(pos + 8);
            s.sourceDataBytes = size;
            s.playableBytes = size;
        }
        pos += 8 + int64_t(size);
        // The length came from a 32-bit seek, so a pos that passes the first test also fits the
        // cast. The test has to stay in front of the seek.
        if (pos > length || SFS_lseek(s.file, int32_t(pos), 0) != pos) {
            return;
        }
    }
}

} // namespace

std::unique_ptr<WaveSample> Wave_Create(const char* name) {
    std::unique_ptr<WaveSample> s(new (std::nothrow) WaveSample);
    if (!s) {
        return nullptr;
    }
    // A null name leaves the field empty, which makes OpenSample fail and the report say
    // "unnamed".
    if (name) {
        s->name = name;
    }
    if (!OpenSample(*s)) {
        Report(kOpen, *s);
        return nullptr;
    }
    // Declared after s, so on an error the file is closed before the sample is freed. It refers to
    // the sample itself and not to the pointer, so handing s to the caller on success does no
    // harm.
    FileGuard guard{*s, true};
    uint8_t id[4];
    if (!ReadExact(s->file, id, 4)) {
        Report(kRead, *s);
        return nullptr;
    }
    if (!IsId(id, "RIFF")) {
        Report(kNotRiff, *s);
        return nullptr;
    }
    // Steps over the RIFF size field. The value is not used, since the real file length is
    // measured below.
    if (!ReadExact(s->file, id, 4)) {
        Report(kRead, *s);
        return nullptr;
    }
    if (!ReadExact(s->file, id, 4) || !IsId(id, "WAVE")) {
        Report(kNoHeader, *s);
        return nullptr;
    }
    // The format chunk begins behind the RIFF id, the size and the WAVE id, 4 bytes each.
    // Wave_Convert seeks here again.
    s->formatOffset = 12;
    int64_t length = FileLength(s->file);
    if (length < 0 || !ParseFormat(*s)) {
        Report(kBadHeader, *s);
        return nullptr;
    }
    // Until Wave_Convert loads the sound, the playback format equals the source format and the
    // playable size is the raw size of the data chunk. No sound data is read here.
    s->playback = s->source;
    ScanChunks(*s, length);
    // Covers both a file with no data chunk and one whose last data chunk is empty.
    if (s->sourceDataBytes == 0) {
        Report(kNoData, *s);
        return nullptr;
    }
    return s;
}

uint32_t Wave_PlayableSize(const WaveSample& sample) {
    return sample.playableBytes;
}

// ---- IMA ADPCM

namespace {

// Writes one sample and returns the position behind it. For 8 bits the high byte is moved to the
// unsigned range: -32768 gives 0, 0 gives 128 and 32767 gives 255.
uint8_t* PutSample(uint8_t* out, int16_t v, int bits) {
    if (bits == 8) {
        *out = uint8_t((v >> 8) + 128);
        return out + 1;
    }
    PutI16(out, v);
    return out + 2;
}

bool ReadHeader(const uint8_t* p, ImaChannel& c) {
    c.predictor = GetI16(p);
    c.index = p[2];
    // The IMA step table has 89 entries, so a larger index would read past it. The fourth header
    // byte is ignored.
    return c.index <= 88;
}

// One mono block of n bytes; -1 on a bad header.
int32_t MonoBlock(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t samplesPerBlock, int bits) {
    ImaChannel c;
    if (!ReadHeader(in, c)) {
        return -1;
    }
    // The header's predictor is itself the first sample of the block.
    uint8_t* o = PutSample(out, int16_t(c.predictor), bits);
    for (uint32_t i = 4; i < n; i++) {
        o = PutSample(o, Ima_Step(c, in[i] & 15), bits);
        // One header sample plus two per data byte is always an odd number. An even
        // samplesPerBlock therefore means the last high nibble is padding: an 8-byte block yields
        // 1 + 8 = 9 samples, or 8 when the count is even.
        if (i + 1 == n && samplesPerBlock % 2 == 0) {
            break;
        }
        o = PutSample(o, Ima_Step(c, in[i] >> 4), bits);
    }
    return int32_t(o - out);
}

// Behind the two 4-byte headers each byte holds one frame, the left code in the low nibble and the
// right code in the high one. A block of n bytes gives n - 7 frames, so 9 bytes give 2.
int32_t StereoBlock(const uint8_t* in, uint32_t n, uint8_t* out, int bits) {
    ImaChannel l, r;
    if (!ReadHeader(in, l) || !ReadHeader(in + 4, r)) {
        return -1;
    }
    uint8_t* o = PutSample(out, int16_t(l.predictor), bits);
    o = PutSample(o, int16_t(r.predictor), bits);
    for (uint32_t i = 8; i < n; i++) {
        o = PutSample(o, Ima_Step(l, in[i] & 15), bits);
        o = PutSample(o, Ima_Step(r, in[i] >> 4), bits);
    }
    return int32_t(o - out);
}

// Decodes as many whole blocks as count covers and leaves the number of undecoded bytes in count.
// Returns the bytes written, or -1 on a bad header or a block size below the minimum. That size
// check also keeps a zero block size from looping forever.
template <typename Block>
int32_t DecodeBlocks(const uint8_t* in, uint32_t* count, uint8_t* out, uint32_t blockSize, uint32_t minimum,
                     Block block) {
    if (blockSize < minimum) {
        return -1;
    }
    int32_t total = 0;
    // Input shorter than one block is taken as the cut-off end of the data: it is decoded as a
    // short block, or dropped if it cannot hold the headers. Count becomes 0 either way, which
    // lets DecodeRun finish. Callers must pass a partial block alone only at the end of the data.
    if (*count < blockSize) {
        uint32_t n = *count;
        *count = 0;
        return n >= minimum ? block(in, n, out) : 0;
    }
    while (*count >= blockSize) {
        int32_t made = block(in, blockSize, out + total);
        if (made < 0) {
            return -1;
        }
        total += made;
        in += blockSize;
        *count -= blockSize;
    }
    return total;
}

} // namespace

int32_t Ima_DecodeMono(const uint8_t* in, uint32_t* count, uint8_t* out, uint32_t blockSize,
                       uint32_t samplesPerBlock, int outBits) {
    return DecodeBlocks(in, count, out, blockSize, 4, [&](const uint8_t* p, uint32_t n, uint8_t* o) {
        return MonoBlock(p, n, o, samplesPerBlock, outBits);
    });
}

int32_t Ima_DecodeStereo(const uint8_t* in, uint32_t* count, uint8_t* out, uint32_t blockSize, int outBits) {
    return DecodeBlocks(in, count, out, blockSize, 9, [&](const uint8_t* p, uint32_t n, uint8_t* o) {
        return StereoBlock(p, n, o, outBits);
    });
}

// ---- format converter

namespace {

// Low-pass filters with 15 symmetric taps around index 7; the last entry only fills the array. The
// taps of each table add up to about 1, so loudness is kept.
constexpr std::array<float, 16> kHalfBand = {-0.047368f, 0.0f,      0.066315f,  0.0f, -0.110524f, 0.0f,
                                             0.331573f,  0.520833f, 0.331573f,  0.0f, -0.110524f, 0.0f,
                                             0.066315f,  0.0f,      -0.047368f, 0.0f};
constexpr std::array<float, 16> kQuarterBand = {
    -0.035373f, -0.058363f, -0.049522f, 0.0f, 0.082537f,  0.175088f,  0.247612f,  0.275028f,
    0.247612f,  0.175088f,  0.082537f,  0.0f, -0.049522f, -0.058363f, -0.035373f, 0.0f};

// These rates are factors of 2 apart, so going down from one to another needs a factor of 2 or 4,
// the two that Decimate has filters for.
bool SupportedSourceRate(uint32_t r) {
    return r == 44100 || r == 22050 || r == 11025;
}

// Stereo to 16-bit mono in place; returns the new byte count.
uint32_t MixToMono(uint8_t* p, uint32_t bytes, int bits) {
    if (bits == 16) {
        uint32_t frames = bytes / 4;
        // Working forwards in place is possible because the write position 2 * i never passes the
        // read position 4 * i.
        for (uint32_t i = 0; i < frames; i++) {
            int32_t v = (int32_t(GetI16(p + 4 * i)) + GetI16(p + 4 * i + 2)) / 2;
            PutI16(p + 2 * i, int16_t(v));
        }
        return frames * 2;
    }
    uint32_t frames = bytes / 2;
    for (uint32_t i = 0; i < frames; i++) {
        // Two 8-bit samples make one 16-bit sample, so the byte count stays the same. Samples 200
        // and 100 average 150, and (150 - 128) * 256 = 5632.
        int32_t v = ((int32_t(p[2 * i]) + p[2 * i + 1]) / 2 - 128) * 256;
        PutI16(p + 2 * i, int16_t(v));
    }
    return frames * 2;
}

// 8-bit to 16-bit in place (from the end backwards); returns the new byte count.
uint32_t Widen(uint8_t* p, uint32_t bytes) {
    // Sample i lands on bytes 2 * i and 2 * i + 1, so going forwards would overwrite samples not
    // yet read. The buffer must have room for twice the bytes.
    for (uint32_t i = bytes; i-- > 0;) {
        PutI16(p + 2 * i, int16_t((int32_t(p[i]) - 128) * 256));
    }
    return bytes * 2;
}

// Filters 16-bit samples and keeps one frame in every factor frames; a factor other than 2 or 4
// produces nothing. With 1024 bytes of stereo and factor 2 there are 256 frames in and 128 out.
// The last outputs read up to 13 frames past blockBytes, so the caller must have valid samples or
// zeros there.
uint32_t Decimate(const uint8_t* p, uint32_t blockBytes, int channels, uint32_t factor, uint8_t* out) {
    if (factor != 2 && factor != 4) {
        return 0;
    }
    const std::array<float, 16>& h = factor == 2 ? kHalfBand : kQuarterBand;
    uint32_t frames = blockBytes / (2 * uint32_t(channels)) / factor;
    uint8_t* o = out;
    for (uint32_t k = 0; k < frames; k++) {
        for (int ch = 0; ch < channels; ch++) {
            float acc = 0.0f;
            for (uint32_t t = 0; t < 15; t++) {
                acc += h[t] * float(GetI16(p + 2 * ((k * factor + t) * uint32_t(channels) + uint32_t(ch))));
            }
            // The filter can overshoot the 16-bit range, and converting an out-of-range float to
            // an integer is undefined, so the clamp comes before the cast.
            PutI16(o, int16_t(std::clamp(std::trunc(acc), -32768.0f, 32767.0f)));
            o += 2;
        }
    }
    return uint32_t(o - out);
}

// Writes n bytes of data held at bits as the target width.
uint32_t Emit(const uint8_t* p, uint32_t n, int bits, int targetBits, uint8_t* out) {
    if (bits == 16 && targetBits == 8) {
        for (uint32_t i = 0; i < n / 2; i++) {
            // Division rounds towards zero, unlike the shift in PutSample: -1 becomes 128 here and
            // 127 there.
            out[i] = uint8_t(int32_t(GetI16(p + 2 * i)) / 256 + 128);
        }
        return n / 2;
    }
    if (bits == 8 && targetBits == 16) {
        for (uint32_t i = 0; i < n; i++) {
            PutI16(out + 2 * i, int16_t((int32_t(p[i]) - 128) * 256));
        }
        return n * 2;
    }
    std::memcpy(out, p, n);
    return n;
}

} // namespace

// Must run before the first Conv_Call of each sound, or samples held from the previous sound would
// leak into the new one.
void Conv_Start(FormatConverter& c, const WAVEFORMATEX& source, const WAVEFORMATEX& target) {
    c.first = true;
    c.held = 0;
    c.source = source;
    c.target = target;
    c.bits = source.wBitsPerSample;
    c.channels = source.nChannels;
}

// Converts one portion. On entry inCount is what the caller offers, on return what was taken; the
// caller advances by that and calls again with the rest. Source width and channels must already be
// checked, as ConvertRun does with PlainPcm, because a zero frame size would be a division by
// zero.
bool Conv_Call(FormatConverter& c, const uint8_t* in, uint32_t* inCount, uint8_t* out, uint32_t* outCount) {
    *outCount = 0;
    if (!SupportedSourceRate(c.source.nSamplesPerSec) || c.target.nSamplesPerSec == 0) {
        return false;
    }
    // The rate is only ever lowered. With a target rate at or above the source rate the samples
    // pass through at the source rate.
    bool down = c.source.nSamplesPerSec > c.target.nSamplesPerSec;
    int srcBits = c.source.wBitsPerSample;
    uint32_t inFrame = uint32_t(c.source.nChannels) * uint32_t(srcBits / 8);
    bool mono = c.source.nChannels == 2 && c.target.nChannels == 1;
    uint32_t held = c.first ? 0 : c.held;
    uint32_t room;
    if (down) {
        // Room is counted in input bytes but limited by the 16-bit samples they become behind the
        // held ones. Mixing 16-bit stereo halves the data, so twice as much fits, while widening
        // 8-bit data doubles it, so half is taken.
        room = CONV_WORK - held;
        if (mono && srcBits == 16) {
            room *= 2;
        }
        if (srcBits == 8) {
            room /= 2;
        }
    } else {
        held = 0;
        room = (srcBits == 8 && c.target.wBitsPerSample == 16 && !mono) ? CONV_WORK / 2 : CONV_WORK;
    }
    // Takes whole frames only: of 10 bytes of 16-bit stereo, 8 are taken. Less than one frame
    // gives 0, which Feed uses as its signal to stop.
    uint32_t take = std::min(*inCount, room) / inFrame * inFrame;
    *inCount = take;
    c.first = false;
    uint8_t* fresh = c.work + held;
    std::memcpy(fresh, in, take);
    uint32_t bytes = take;
    int bits = srcBits;
    c.channels = c.source.nChannels;
    if (mono) {
        bytes = MixToMono(fresh, bytes, bits);
        bits = 16;
        c.channels = 1;
    }
    if (!down) {
        c.held = 0;
        c.bits = bits;
        *outCount = Emit(fresh, bytes, bits, c.target.wBitsPerSample, out);
        return true;
    }
    // Decimate reads 16-bit samples only. Mixed data is already 16-bit by now.
    if (bits == 8) {
        bytes = Widen(fresh, bytes);
    }
    c.bits = 16;
    uint32_t total = held + bytes;
    // The filter looks ahead of the block, so whatever lies behind the valid samples must be
    // silence and not remains of an earlier call.
    std::memset(c.work + total, 0, sizeof c.work - total);
    // At most half a work area is filtered per call. When more is present, the samples behind the
    // block serve as the filter's look-ahead now and are held as the start of the next block.
    uint32_t block = std::min<uint32_t>(total, CONV_WORK / 2);
    uint8_t decimated[CONV_WORK / 2];
    uint32_t n = block == 0 ? 0
                            : Decimate(c.work, block, c.channels,
                                       c.source.nSamplesPerSec / c.target.nSamplesPerSec, decimated);
    std::memmove(c.work, c.work + block, total - block);
    c.held = total - block;
    *outCount = Emit(decimated, n, 16, c.target.wBitsPerSample, out);
    return true;
}

// ---- conversion of a sample

namespace {

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.nAvgBytesPerSec == b.nAvgBytesPerSec &&
           a.nBlockAlign == b.nBlockAlign && a.wBitsPerSample == b.wBitsPerSample;
}

// Derives block size and byte rate from the other fields, so that SameFormat is not misled by a
// caller's own values. 16-bit stereo at 22050 gives 4 and 88200.
void RecomputePcm(WAVEFORMATEX& f) {
    if (f.wFormatTag == WAVE_FORMAT_PCM) {
        f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    }
}

bool PlainPcm(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16);
}

// Replaces any earlier data. Sizes above 1 GiB and failed allocations both return false without
// throwing.
bool Allocate(WaveSample& s, uint64_t bytes) {
    if (bytes > (1u << 30)) {
        return false;
    }
    s.data.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
    s.capacity = s.data ? uint32_t(bytes) : 0;
    return s.data != nullptr;
}

int LoadDirect(WaveSample& s) {
    if (!Allocate(s, uint64_t(s.sourceDataBytes) + 4)) {
        return kMemory;
    }
    if (!ReadExact(s.file, s.data.get(), s.sourceDataBytes)) {
        s.data.reset();
        return kRead;
    }
    s.playableBytes = s.sourceDataBytes;
    // The sound stays in its own format, so playback is set back to what was really loaded and not
    // to what was asked for.
    s.playback = s.source;
    return 0;
}

// Scratch space of more than 32 KB, which ConvertRun therefore takes from the heap and not the
// stack.
struct RunBuffers {
    uint8_t read[16384];
    uint8_t decoded[16384];
    uint8_t converted[CONV_WORK * 2];
    FormatConverter conv;
};

// Feeds PCM to the converter until it is taken, appending behind the playable bytes.
int Feed(WaveSample& s, RunBuffers& b, const uint8_t* p, uint32_t n) {
    while (n > 0) {
        uint32_t taken = n, made = 0;
        if (!Conv_Call(b.conv, p, &taken, b.converted, &made)) {
            return kFormat;
        }
        if (taken == 0) {
            return 0; // a partial frame at the very end: dropped
        }
        // The capacity is an estimate, so output beyond it is cut off. As playableBytes grows only
        // by fit, it never exceeds capacity and the subtraction cannot wrap.
        uint32_t fit = std::min(made, s.capacity - s.playableBytes);
        std::memcpy(s.data.get() + s.playableBytes, b.converted, fit);
        s.playableBytes += fit;
        p += taken;
        n -= taken;
    }
    return 0;
}

int DecodeRun(WaveSample& s, RunBuffers& b, uint32_t expansion) {
    bool stereo = s.source.nChannels == 2;
    uint32_t remaining = s.sourceDataBytes, leftover = 0;
    while (remaining > 0 || leftover > 0) {
        // The window is sized so that its decoded form fits the decoded array: 4096 bytes at an
        // expansion of 4 give at most 16384. With 1000-byte blocks a full window decodes 4 blocks
        // and leaves 96 bytes, so the next read is 4000.
        uint32_t n = std::min(16384 / expansion - leftover, remaining);
        if (n > 0 && !ReadExact(s.file, b.read + leftover, n)) {
            return kRead;
        }
        remaining -= n;
        uint32_t count = leftover + n;
        int32_t made = stereo
                           ? Ima_DecodeStereo(b.read, &count, b.decoded, s.source.nBlockAlign, s.decodedBits)
                           : Ima_DecodeMono(b.read, &count, b.decoded, s.source.nBlockAlign,
                                            s.samplesPerBlock, s.decodedBits);
        if (made < 0) {
            return kFormat;
        }
        uint32_t used = leftover + n - count;
        // Moves the start of an unfinished block to the front, where the next read continues it.
        // Once the file data is used up, the next pass decodes this rest as a short block and the
        // loop ends.
        std::memmove(b.read, b.read + used, count);
        leftover = count;
        if (int r = Feed(s, b, b.decoded, uint32_t(made))) {
            return r;
        }
    }
    return 0;
}

int PcmRun(WaveSample& s, RunBuffers& b) {
    uint32_t remaining = s.sourceDataBytes;
    while (remaining > 0) {
        // Every frame size PlainPcm admits (1, 2 or 4 bytes) divides 16384, so a partial frame can
        // only turn up in the last portion.
        uint32_t n = std::min<uint32_t>(16384, remaining);
        if (!ReadExact(s.file, b.read, n)) {
            return kRead;
        }
        remaining -= n;
        if (int r = Feed(s, b, b.read, n)) {
            return r;
        }
    }
    return 0;
}

int ConvertRun(WaveSample& s) {
    WAVEFORMATEX src = s.source;
    uint32_t expansion = 1;
    if (s.source.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
        if (s.decodedBits != 8 && s.decodedBits != 16) {
            Sfx_Error("Format error in IMA data %s", s.name ? s.name->c_str() : "");
            // This message is more exact than a general reason, so -1 tells Wave_Convert not to
            // report again.
            return -1;
        }
        // From here on the converter sees the decoded PCM as its source, not the compressed
        // format.
        src = {WAVE_FORMAT_PCM, s.source.nChannels, s.source.nSamplesPerSec, 0, 0, s.decodedBits, 0};
        RecomputePcm(src);
        // Each 4-bit code becomes one sample, so 16-bit output is 4 times the input and 8-bit
        // output twice.
        expansion = s.decodedBits / 4u;
    }
    if (!PlainPcm(src) || !PlainPcm(s.playback)) {
        return kFormat;
    }
    const WAVEFORMATEX& dst = s.playback;
    double ratio =
        src.nSamplesPerSec > dst.nSamplesPerSec ? double(dst.nSamplesPerSec) / src.nSamplesPerSec : 1.0;
    // For 1000000 bytes of 16-bit stereo at 44100 going to 16-bit mono at 22050 this is 1000000 *
    // 0.5 * 2 / 4 = 250000. The next line raises it to a larger multiple of 4, here 250004, which
    // absorbs rounding.
    double estimate = double(s.sourceDataBytes) * expansion * ratio * dst.nBlockAlign / src.nBlockAlign;
    uint64_t bytes = (uint64_t(estimate) + 4) & ~uint64_t(3);
    if (!Allocate(s, bytes + 4)) {
        return kMemory;
    }
    std::unique_ptr<RunBuffers> b(new (std::nothrow) RunBuffers);
    if (!b) {
        return kMemory;
    }
    Conv_Start(b->conv, src, dst);
    s.playableBytes = 0;
    int r = expansion == 1 ? PcmRun(s, *b) : DecodeRun(s, *b, expansion);
    if (r != 0) {
        // A run that fails halfway leaves no partial sound behind.
        s.data.reset();
        s.playableBytes = 0;
    }
    return r;
}

} // namespace

// Loads the sound from the file in the format nearest to the target that needs no added channels
// or higher rate. Returns 1 on success and 0 on failure. Each real conversion starts again from
// the file, so repeated changes of format do not add up losses.
int Wave_Convert(WaveSample& s, const WAVEFORMATEX& targetIn) {
    WAVEFORMATEX target = targetIn;
    RecomputePcm(target);
    if (s.data && SameFormat(s.playback, target)) {
        return 1;
    }
    s.playback = target;
    // Offset 0 means no data chunk was recorded, since a real one always lies behind the headers.
    if (s.dataOffset == 0) {
        Report(kRead, s);
        return 0;
    }
    bool wasClosed = s.file < 0;
    if (wasClosed && !OpenSample(s)) {
        Report(kOpen, s);
        return 0;
    }
    FileGuard guard{s, wasClosed};
    int64_t length = FileLength(s.file);
    // The seek to the data must come last, because LoadDirect and ConvertRun both read from the
    // current position.
    if (SFS_lseek(s.file, int32_t(s.formatOffset), 0) < 0 ||
        SFS_lseek(s.file, int32_t(s.dataOffset), 0) < 0 || length < 0) {
        Report(kOpen, s);
        return 0;
    }
    // The old sound is freed before the new one is read, so pointers into it end here and a
    // failure below leaves the sample without data.
    s.data.reset();
    s.capacity = 0;
    s.playableBytes = 0;
    // A data chunk claiming more than the file holds would only fail after a huge allocation.
    if (int64_t(s.dataOffset) + s.sourceDataBytes > length) {
        Report(kRead, s);
        return 0;
    }
    // Mono is never turned into stereo and the rate is never raised, so the playback format may
    // end up below the one requested.
    if (s.source.nChannels == 1) {
        s.playback.nChannels = 1;
    }
    s.playback.nSamplesPerSec = std::min(s.playback.nSamplesPerSec, s.source.nSamplesPerSec);
    RecomputePcm(s.playback);
    // If playback offers at least the source's channels, rate and width, the bytes are loaded
    // unchanged. An 8-bit mono PCM source at 22050 with a 16-bit stereo target at 44100 goes this
    // way and stays 8-bit mono at 22050.
    bool direct = s.source.wFormatTag == s.playback.wFormatTag &&
                  s.playback.nChannels >= s.source.nChannels &&
                  s.playback.nSamplesPerSec >= s.source.nSamplesPerSec &&
                  s.source.wBitsPerSample <= s.playback.wBitsPerSample;
    int r = direct ? LoadDirect(s) : ConvertRun(s);
    if (r > 0) {
        Report(r, s);
    }
    return r == 0 ? 1 : 0;
}

// ---- the sample cache

namespace {

// The entry owns its sample; callers get plain pointers that stay valid until the entry is
// removed.
struct CacheEntry {
    std::unique_ptr<WaveSample> sample;
    std::string name;
    int32_t refs = 0;
};

// Made on first use and freed by Cache_Destroy at the library's unload, so that it does not
// depend on the order in which static objects are destroyed.
std::list<CacheEntry>* g_entries = nullptr; // newest first
std::list<CacheEntry>& Entries() {
    if (!g_entries) {
        g_entries = new std::list<CacheEntry>;
    }
    return *g_entries;
}
// When true, samples without references stay cached until Cache_Purge; when false, the last
// release removes them.
bool g_keep = true;

// The returned pointer stays good while other entries come and go, because list nodes do not move.
CacheEntry* EntryOf(const WaveSample* s) {
    for (CacheEntry& e : Entries()) {
        if (e.sample.get() == s) {
            return &e;
        }
    }
    return nullptr;
}

} // namespace

void Cache_Start(bool keep) {
    // Frees every sample whatever its reference count, so no pointer from Cache_Load may be used
    // afterwards.
    Entries().clear();
    g_keep = keep;
}

void Cache_Destroy() {
    delete g_entries;
    g_entries = nullptr;
}

WaveSample* Cache_Load(const char* name) {
    if (!name) {
        return nullptr;
    }
    for (CacheEntry& e : Entries()) {
        // Names are compared exactly, so two spellings of one file name give two separate samples.
        if (e.name == name) {
            e.refs++;
            return e.sample.get();
        }
    }
    std::unique_ptr<WaveSample> s = Wave_Create(name);
    if (!s) {
        return nullptr;
    }
    // A new sample starts with the caller's own reference. Failed loads are not cached, so the
    // next request tries the file again.
    Entries().push_front(CacheEntry{std::move(s), name, 1});
    return Entries().front().sample.get();
}

void Cache_AddRef(WaveSample* sample) {
    if (CacheEntry* e = EntryOf(sample)) {
        e->refs++;
    }
}

void Cache_Release(WaveSample* sample) {
    CacheEntry* e = EntryOf(sample);
    if (!e) {
        return;
    }
    // Extra releases stop at 0, so a later Cache_Load still counts from a correct base.
    e->refs = std::max(0, e->refs - 1);
    if (e->refs == 0 && !g_keep) {
        Entries().remove_if([&](const CacheEntry& x) { return &x == e; });
    }
}

void Cache_Purge() {
    // Without keep there is nothing to purge, as Cache_Release has already removed entries that
    // reached 0.
    if (g_keep) {
        Entries().remove_if([](const CacheEntry& e) { return e.refs < 1; });
    }
}

int Cache_ConvertAll(const WAVEFORMATEX& format) {
    int ok = 1;
    for (CacheEntry& e : Entries()) {
        if (e.refs > 0) {
            // The &= keeps going after a failure, so one bad file does not stop the others from
            // being converted, yet the result is still 0.
            ok &= Wave_Convert(*e.sample, format);
        } else {
            e.refs = 0;
        }
    }
    return ok;
}

int Cache_Count() {
    return int(Entries().size());
}

int32_t Cache_RefCount(const WaveSample* sample) {
    for (const CacheEntry& e : Entries()) {
        if (e.sample.get() == sample) {
            return e.refs;
        }
    }
    // Distinguishes a sample that is not cached from one that is cached with 0 references.
    return -1;
}
