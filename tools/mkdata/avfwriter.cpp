// Writers of the DOS builds' movies: FLC palette packets, byte runs and the two delta codings,
// frames with their audio share, the AVF header and the stream cut into deflated blocks; and the
// sample set's two movies, the intro and the final one, drawn and scored here.
#include "tools/mkdata/avfwriter.h"

#include "common/bytes.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kPi = 3.14159265358979323846;

void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}

// A raw deflate stream behind the block's method word 8.
Bytes DeflateBlock(std::span<const uint8_t> data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflate init");
    }
    Bytes out(2 + deflateBound(&z, uLong(data.size())));
    PutU16(out.data(), 8);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data() + 2;
    z.avail_out = uInt(out.size() - 2);
    const int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(2 + z.total_out);
    return out;
}

// Literal and run packets of one line for the byte codings: (skip, signed size, data).
struct Packet {
    uint32_t skip;
    int32_t size; // > 0: that many bytes follow; < 0: one byte (or word) repeated
    Bytes data;
};

} // namespace

std::vector<uint8_t> Mk_FlcPalette(uint8_t first, std::span<const uint8_t> levels) {
    const size_t count = levels.size() / 3;
    if (count == 0 || count > 256 || first + count > 256) {
        throw std::runtime_error("palette run out of range");
    }
    Bytes b(4 + count * 3);
    PutU16(b.data(), 1);
    b[2] = first;
    b[3] = uint8_t(count == 256 ? 0 : count);
    std::copy_n(levels.begin(), count * 3, b.begin() + 4);
    return b;
}

std::vector<uint8_t> Mk_FlcByteRun(std::span<const uint8_t> pixels, int width, int height) {
    Bytes b;
    for (int y = 0; y < height; y++) {
        const uint8_t* row = pixels.data() + size_t(y) * size_t(width);
        Bytes line;
        int packets = 0;
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 127 && row[x + run] == row[x]) {
                run++;
            }
            if (run >= 3) {
                line.push_back(uint8_t(run));
                line.push_back(row[x]);
            } else {
                int n = 0;
                while (x + n < width && n < 127 &&
                       !(x + n + 2 < width && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2])) {
                    n++;
                }
                run = std::max(n, 1);
                line.push_back(uint8_t(int8_t(-run)));
                line.insert(line.end(), row + x, row + x + run);
            }
            x += run;
            packets++;
        }
        b.push_back(uint8_t(std::min(packets, 255)));
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

namespace {

// The changed stretches of a line in units of unit bytes, as packets (runs of equal units
// become repeat packets).
std::vector<Packet> LinePackets(const uint8_t* before, const uint8_t* after, int width, int unit) {
    std::vector<Packet> packets;
    const int units = width / unit;
    auto same = [&](int u) {
        return std::equal(after + u * unit, after + (u + 1) * unit, before + u * unit);
    };
    auto equalUnits = [&](int a, int c) {
        return std::equal(after + a * unit, after + (a + 1) * unit, after + c * unit);
    };
    int u = 0;
    int lastEnd = 0; // in bytes
    while (u < units) {
        if (same(u)) {
            u++;
            continue;
        }
        uint32_t skip = uint32_t(u * unit - lastEnd);
        while (skip > 255) {
            packets.push_back(Packet{255, 0, {}});
            skip -= 255;
        }
        int run = 1;
        while (u + run < units && run < 127 && equalUnits(u, u + run)) {
            run++;
        }
        Packet p{skip, 0, {}};
        if (run >= 2) {
            p.size = -run;
            p.data.assign(after + u * unit, after + (u + 1) * unit);
        } else {
            int n = 0;
            while (u + n < units && n < 127 && !same(u + n)) {
                n++;
            }
            run = n;
            p.size = n;
            p.data.assign(after + u * unit, after + (u + n) * unit);
        }
        packets.push_back(std::move(p));
        u += run;
        lastEnd = u * unit;
    }
    return packets;
}

} // namespace

std::vector<uint8_t> Mk_FlcDeltaWords(std::span<const uint8_t> previous, std::span<const uint8_t> pixels,
                                      int width, int height) {
    if (width % 2 != 0) {
        throw std::runtime_error("word deltas need an even width");
    }
    Bytes body;
    uint16_t lines = 0;
    int skipped = 0;
    for (int y = 0; y < height; y++) {
        const size_t at = size_t(y) * size_t(width);
        std::vector<Packet> packets = LinePackets(previous.data() + at, pixels.data() + at, width, 2);
        if (packets.empty()) {
            skipped++;
            continue;
        }
        if (skipped > 0) {
            Put16(body, uint16_t(-skipped));
            skipped = 0;
        }
        Put16(body, uint16_t(packets.size()));
        for (const Packet& p : packets) {
            body.push_back(uint8_t(p.skip));
            body.push_back(uint8_t(int8_t(p.size)));
            body.insert(body.end(), p.data.begin(), p.data.end());
        }
        lines++;
    }
    Bytes b;
    Put16(b, lines);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

std::vector<uint8_t> Mk_FlcDeltaBytes(std::span<const uint8_t> previous, std::span<const uint8_t> pixels,
                                      int width, int height) {
    int first = -1;
    int last = -1;
    std::vector<std::vector<Packet>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; y++) {
        const size_t at = size_t(y) * size_t(width);
        rows[size_t(y)] = LinePackets(previous.data() + at, pixels.data() + at, width, 1);
        if (!rows[size_t(y)].empty()) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    Bytes b;
    if (first < 0) {
        Put16(b, 0);
        Put16(b, 0);
        return b;
    }
    Put16(b, uint16_t(first));
    Put16(b, uint16_t(last - first + 1));
    for (int y = first; y <= last; y++) {
        const std::vector<Packet>& packets = rows[size_t(y)];
        if (packets.size() > 255) {
            throw std::runtime_error("too many packets in a line");
        }
        b.push_back(uint8_t(packets.size()));
        for (const Packet& p : packets) {
            b.push_back(uint8_t(p.skip));
            b.push_back(uint8_t(int8_t(p.size)));
            b.insert(b.end(), p.data.begin(), p.data.end());
        }
    }
    return b;
}

std::vector<uint8_t> Mk_AvfStream(const MkAvf& movie) {
    Bytes s;
    for (const MkAvfFrame& f : movie.frames) {
        Put32(s, f.audioLengthOverride >= 0 ? uint32_t(f.audioLengthOverride) : uint32_t(f.audio.size()));
        s.insert(s.end(), f.audio.begin(), f.audio.end());
        Bytes chunk;
        Put32(chunk, 0);
        Put16(chunk, f.type);
        Put16(chunk, uint16_t(f.chunks.size()));
        chunk.insert(chunk.end(), 8, 0);
        for (const MkFlcChunk& c : f.chunks) {
            Put32(chunk, uint32_t(c.data.size() + 6));
            Put16(chunk, c.type);
            chunk.insert(chunk.end(), c.data.begin(), c.data.end());
        }
        PutU32(chunk.data(), f.sizeOverride >= 0 ? uint32_t(f.sizeOverride) : uint32_t(chunk.size()));
        s.insert(s.end(), chunk.begin(), chunk.end());
    }
    return s;
}

std::vector<uint8_t> Mk_Avf(const MkAvf& movie) {
    Bytes b;
    b.insert(b.end(), movie.magic.begin(), movie.magic.end());
    b.resize(4, ' ');
    Put32(b, movie.channels);
    Put32(b, movie.rate);
    Put32(b, movie.format);
    Put32(b, movie.valuesPerFrame);
    Put32(b, movie.totalSamples);
    Put32(b, movie.forceTable);
    // The FLC animation header: size, magic, frames, width, height, depth; the rest zero.
    Bytes flc(128, 0);
    PutU32(flc.data(), 128);
    PutU16(flc.data() + 4, 0xAF12);
    const uint16_t frames =
        uint16_t(movie.frameCountOverride >= 0 ? uint16_t(movie.frameCountOverride) : movie.frames.size());
    PutU16(flc.data() + 6, frames);
    PutU16(flc.data() + 8, movie.width);
    PutU16(flc.data() + 10, movie.height);
    PutU16(flc.data() + 12, 8);
    b.insert(b.end(), flc.begin(), flc.end());
    const Bytes stream = Mk_AvfStream(movie);
    const size_t step = std::clamp<size_t>(movie.blockBytes, 1, 32768);
    for (size_t at = 0; at < stream.size(); at += step) {
        const size_t n = std::min(step, stream.size() - at);
        Bytes block = DeflateBlock(std::span<const uint8_t>(stream).subspan(at, n));
        Put32(b, uint32_t(block.size()));
        b.insert(b.end(), block.begin(), block.end());
    }
    return b;
}

namespace {

constexpr int kMovieWidth = 320;
constexpr int kMovieHeight = 200;
constexpr uint32_t kMovieRate = 11025;
constexpr int kMovieFramesPerSecond = 15;
constexpr uint32_t kMovieSamplesPerFrame = kMovieRate / kMovieFramesPerSecond;
constexpr int kIntroFrames = 45;
constexpr int kFinalFrames = 30;

// The palette rows both movies draw with: 16..79 a ramp that cycles, 80..95 a disc.
constexpr int kRampFirst = 16;
constexpr int kRampColours = 64;
constexpr int kDiscFirst = 80;
constexpr int kDiscColours = 16;

// What sets one sample movie apart from the other: its length, its pictures and colours, and the
// chord under them, which glides by its whole pitch in that many seconds (up, or down when negative).
struct MovieScore {
    int frames;
    Bytes (*Picture)(int frame);
    Bytes (*Palette)(int frame);
    std::array<double, 3> notes;
    double glideSeconds;
};

// A movie's colours: 0 black; the ramp's channels a base plus a share of a wave that cycles along
// the ramp (starting at phase), and the disc's a line over its colours.
struct MovieColours {
    double phase;
    std::array<double, 3> rampBase;
    std::array<double, 3> rampWave;
    std::array<int, 3> discBase;
    std::array<int, 3> discStep;
};

// The intro's: the ramp blue-violet, the disc warm.
constexpr MovieColours kIntroColours = {0, {20, 0, 30}, {20, 8, 33}, {63, 20, 0}, {0, 2, 1}};
// The final movie's: the ramp an evening sky from deep red to gold, the disc a pale sun.
constexpr MovieColours kFinalColours = {kPi / 2, {40, 6, 4}, {23, 30, 6}, {63, 63, 48}, {0, -1, -2}};

Bytes MoviePalette(const MovieColours& c, int shift) {
    Bytes p(768, 0);
    for (int i = 0; i < kRampColours; i++) {
        const int k = (i + shift) & (kRampColours - 1);
        const double t = 0.5 + 0.5 * std::sin(k * 2 * kPi / kRampColours + c.phase);
        for (size_t ch = 0; ch < 3; ch++) {
            p[size_t((kRampFirst + i) * 3) + ch] = uint8_t(std::lround(c.rampBase[ch] + c.rampWave[ch] * t));
        }
    }
    for (int i = 0; i < kDiscColours; i++) {
        for (size_t ch = 0; ch < 3; ch++) {
            p[size_t((kDiscFirst + i) * 3) + ch] = uint8_t(c.discBase[ch] + c.discStep[ch] * i);
        }
    }
    return p;
}

Bytes IntroPalette(int shift) {
    return MoviePalette(kIntroColours, shift);
}

Bytes FinalPalette(int shift) {
    return MoviePalette(kFinalColours, shift);
}

// Rings around the centre on the ramp, and a disc that circles them.
Bytes IntroPicture(int frame) {
    Bytes px(size_t(kMovieWidth) * kMovieHeight);
    const double cx = 160 + 90 * std::cos(frame * 2 * kPi / kIntroFrames);
    const double cy = 100 + 55 * std::sin(frame * 2 * kPi / kIntroFrames);
    for (int y = 0; y < kMovieHeight; y++) {
        for (int x = 0; x < kMovieWidth; x++) {
            const double r = std::hypot(x - 160.0, (y - 100.0) * 1.2);
            uint8_t v = uint8_t(kRampFirst + (int(r / 3) & (kRampColours - 1)));
            const double d = std::hypot(x - cx, y - cy);
            if (d < 18) {
                v = uint8_t(kDiscFirst + std::min(kDiscColours - 1, int(d * (kDiscColours - 1) / 18)));
            }
            px[size_t(y) * kMovieWidth + size_t(x)] = v;
        }
    }
    return px;
}

// Level bands of sky above a black land, and a sun that sinks behind its edge.
Bytes FinalPicture(int frame) {
    constexpr int kHorizon = 150;
    constexpr double kSunRadius = 24;
    Bytes px(size_t(kMovieWidth) * kMovieHeight, 0);
    const double sunY = 40 + (kHorizon + kSunRadius - 40) * frame / (kFinalFrames - 1);
    for (int y = 0; y < kHorizon; y++) {
        for (int x = 0; x < kMovieWidth; x++) {
            uint8_t v = uint8_t(kRampFirst + (y / 4 + x / 40) % kRampColours);
            const double d = std::hypot(x - 160.0, y - sunY);
            if (d < kSunRadius) {
                v = uint8_t(kDiscFirst +
                            std::min(kDiscColours - 1, int(d * (kDiscColours - 1) / kSunRadius)));
            }
            px[size_t(y) * kMovieWidth + size_t(x)] = v;
        }
    }
    return px;
}

// The player keeps about two seconds of sound buffered ahead of the pictures and ends the voice
// when the last picture is shown: the first frame carries that much sound in advance (so that
// each picture is heard with its own sound), and the sound ends in silence where it is cut.
constexpr uint32_t kMoviePreload = 20400; // samples: above 4 x 11025 - 4096 values of the ring

// The score's chord over the movie's length, signed 8-bit; samples from first on.
Bytes ChordAudio(const MovieScore& score, uint32_t first, uint32_t count) {
    const double seconds = double(score.frames) / kMovieFramesPerSecond;
    Bytes a(count);
    for (uint32_t i = 0; i < count; i++) {
        const double t = double(first + i) / kMovieRate;
        const double pitch = 1.0 + t / score.glideSeconds;
        double v = 0;
        for (double n : score.notes) {
            v += std::sin(2 * kPi * n * pitch * t);
        }
        const double envelope = std::min(1.0, t * 4) * std::min(1.0, (seconds - 0.1 - t) * 4);
        a[i] = uint8_t(int8_t(std::lround(30 * v * std::max(envelope, 0.0))));
    }
    return a;
}

MkAvf ScoredMovie(const MovieScore& score) {
    MkAvf m;
    m.magic = "AVF3";
    m.channels = 1;
    m.rate = kMovieRate;
    m.format = 1;
    m.valuesPerFrame = kMovieSamplesPerFrame * 2;
    // The movie's length in samples gives its frame period; the sound sent ahead is not counted.
    m.totalSamples = kMovieSamplesPerFrame * uint32_t(score.frames);
    m.width = kMovieWidth;
    m.height = kMovieHeight;
    Bytes previous;
    for (int f = 0; f < score.frames; f++) {
        MkAvfFrame frame;
        frame.audio = f == 0 ? ChordAudio(score, 0, kMoviePreload)
                             : ChordAudio(score, kMoviePreload + uint32_t(f - 1) * kMovieSamplesPerFrame,
                                          kMovieSamplesPerFrame);
        const Bytes picture = score.Picture(f);
        const Bytes palette = score.Palette(f);
        if (f == 0) {
            frame.chunks.push_back({4, Mk_FlcPalette(0, palette)}); // 6-bit levels shifted up below
            for (size_t i = 0; i < 768; i++) {
                frame.chunks.back().data[4 + i] = uint8_t(palette[i] << 2);
            }
            frame.chunks.push_back({15, Mk_FlcByteRun(picture, kMovieWidth, kMovieHeight)});
        } else {
            frame.chunks.push_back({11, Mk_FlcPalette(kRampFirst, std::span<const uint8_t>(palette).subspan(
                                                                      kRampFirst * 3, kRampColours * 3))});
            if (f % 2 == 1) {
                frame.chunks.push_back({7, Mk_FlcDeltaWords(previous, picture, kMovieWidth, kMovieHeight)});
            } else {
                frame.chunks.push_back({12, Mk_FlcDeltaBytes(previous, picture, kMovieWidth, kMovieHeight)});
            }
        }
        previous = picture;
        m.frames.push_back(std::move(frame));
    }
    return m;
}

} // namespace

MkAvf Mk_IntroMovie() {
    // a rising A major chord
    return ScoredMovie({.frames = kIntroFrames,
                        .Picture = IntroPicture,
                        .Palette = IntroPalette,
                        .notes = {220.0, 277.18, 329.63},
                        .glideSeconds = 6.0});
}

MkAvf Mk_FinalMovie() {
    // a falling D major chord
    return ScoredMovie({.frames = kFinalFrames,
                        .Picture = FinalPicture,
                        .Palette = FinalPalette,
                        .notes = {293.66, 369.99, 440.0},
                        .glideSeconds = -12.0});
}

void Mk_DosMovies(MkData& data) {
    Mk_AddPlain(data, "INTROR.AVF", Mk_Avf(Mk_IntroMovie()));
    Mk_AddPlain(data, "FINAL.AVF", Mk_Avf(Mk_FinalMovie()));
}
