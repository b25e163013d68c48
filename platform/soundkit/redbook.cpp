// The virtual CD drive: a disc described by a track list (lengths in ms, optionally a WAV file per
// track), played in the machine's time; a track's WAV sound is mixed into the output at the
// drive's volume.
#include "common/bytes.h"
#include "platform/soundkit/kitfiles.h"
#include "platform/soundkit/kitint.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/sys/sysfile.h"
#include "platform/vdos/vdos.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Plays a virtual CD against the machine's clock: opening the drive loads a disc, a play records a
// start time and a range, and later queries work out the position from the time elapsed. Sound
// runs beside this on its own path: each play decodes the WAV of its starting track into the mix
// state, which the mixer steps through at the output rate. The drive state carries the timing and
// the mix state carries the sound, the latter changed under the kit lock. The handle is one static
// object whose address alone matters, and calls need the drive opened first.
struct KitRedbook {
    int unused = 0;
};

namespace soundkit {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Disc positions count from before this gap, so track 1 starts at 2000 and a play from any earlier
// position is refused.
constexpr uint32_t kLeadInMs = 2000;
constexpr uint32_t kTrackListMax = 65536;
constexpr uint32_t kWavMax = 64u << 20;
constexpr char kDefaultTrackList[] = "CD\\TRACKS.TXT";

struct Drive {
    bool open = false;
    KitDisc disc;
    std::string folder; // where the track list's WAV files lie
    bool playing = false;
    // Both ends are disc positions with the lead-in included; the end itself is not played.
    uint32_t fromMs = 0;
    uint32_t toMs = 0;
    uint64_t startedUs = 0;
    uint32_t stoppedAt = 0; // the position while not playing
    uint32_t volume = 96;
};

// What the mixer plays of the current track (lock held).
struct CdMix {
    bool playing = false;
    // Null when the track has no usable sound; the play then runs its time in silence.
    std::shared_ptr<const KitPcm> pcm;
    uint64_t cursor = 0; // 16.16 frames of the WAV
    uint64_t endFrame = 0;
    uint32_t volume = 0;
};

KitRedbook g_handle;
Drive g_drive;
CdMix g_mix;
bool g_testDisc = false;
test::Disc g_testDiscValue;

std::string Lower(std::string s) {
    for (char& c : s) {
        // The cast matters: tolower is undefined for negative values, which a plain char can hold
        // for bytes above 127.
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool ReadFile(const std::string& path, uint32_t limit, std::vector<uint8_t>* out) {
    FILE* f = Sys_OpenStream(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    // grown by what is read: a track of a few seconds, replayed whenever it ends, costs its own length
    // and not the largest sound there may be
    out->clear();
    std::array<uint8_t, 65536> chunk;
    for (;;) {
        // Allows one byte more than the limit, so that a file of exactly the limit can be told
        // from a longer one without reading the rest of it.
        const size_t room = std::min(chunk.size(), size_t(limit) + 1 - out->size());
        const size_t n = room == 0 ? 0 : std::fread(chunk.data(), 1, room, f);
        if (n == 0) {
            break;
        }
        out->insert(out->end(), chunk.begin(), chunk.begin() + ptrdiff_t(n));
    }
    std::fclose(f);
    return out->size() <= limit;
}

// Accepts a bare file name only, because TrackSound joins it to the disc's folder: separators,
// colons and the dot names could lead elsewhere. An empty name, which marks a track without a WAV,
// fails here too.
bool SafeName(const std::string& name) {
    return !name.empty() && name.size() < 128 && name.find_first_of("/\\:") == std::string::npos &&
           name != "." && name != "..";
}

// The disc in the drive: the test's, else the track list file's; false for no disc.
bool LoadDisc(Drive* d) {
    if (g_testDisc) {
        d->disc = KitDisc{};
        d->disc.lengthMs = g_testDiscValue.lengthMs;
        d->disc.wavFiles = g_testDiscValue.wavFiles;
        // Keeps one name per track, empty where the test gave none, so both lists share an index.
        d->disc.wavFiles.resize(d->disc.lengthMs.size());
        d->disc.volume = std::min<uint32_t>(g_testDiscValue.volume, 127);
        d->disc.rejectsVolume = g_testDiscValue.rejectsVolume;
        d->folder.assign(1, '.');
        return !d->disc.lengthMs.empty();
    }
    const char* named = std::getenv("KUV_CD_TRACKS");
    // An environment value that is set but empty counts as unset and falls back to the default
    // list.
    std::string path = named && *named ? Sys_ResolvePath(named) : vdos::HostPath(kDefaultTrackList);
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, kTrackListMax, &bytes)) {
        return false;
    }
    d->disc = KitParseTrackList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    size_t slash = path.rfind('/');
    d->folder = slash == std::string::npos ? "." : path.substr(0, slash);
    return !d->disc.lengthMs.empty();
}

// Tracks count from 1. One past the last gives the end of the disc, which DiscEnd relies on. With
// lengths 3000 and 5000 the starts are 2000 and 5000, and track 3 gives 10000.
uint32_t TrackStart(const KitDisc& disc, uint32_t track) {
    uint64_t at = kLeadInMs;
    for (uint32_t t = 1; t < track && t <= disc.lengthMs.size(); t++) {
        at += disc.lengthMs[t - 1];
    }
    return uint32_t(at);
}

// The track that holds a disc position (0 before the first).
uint32_t TrackAt(const KitDisc& disc, uint32_t ms) {
    for (uint32_t t = 1; t <= disc.lengthMs.size(); t++) {
        // A track's end belongs to the next track: with lengths 3000 and 5000, position 4999 is in
        // track 1 and 5000 in track 2.
        if (ms < TrackStart(disc, t) + disc.lengthMs[t - 1]) {
            return ms >= TrackStart(disc, t) ? t : 0;
        }
    }
    // Positions at or past the disc's end also give 0, as does a disc without tracks.
    return 0;
}

uint32_t DiscEnd(const KitDisc& disc) {
    return TrackStart(disc, uint32_t(disc.lengthMs.size()) + 1);
}

// Ends a play whose time has run out.
void Catch() {
    if (!g_drive.playing) {
        return;
    }
    uint64_t elapsed = (vdos::NowUs() - g_drive.startedUs) / 1000;
    // The sum is 64-bit because elapsed is, so a play left unqueried for very long cannot wrap
    // round to an early position.
    if (g_drive.fromMs + elapsed >= g_drive.toMs) {
        g_drive.playing = false;
        g_drive.stoppedAt = g_drive.toMs;
        Guard hold(KitLock());
        g_mix.playing = false;
    }
}

// Reads and decodes the file anew on each call. Null stands for no sound, whether the name is
// missing or refused or the file can't be read or parsed.
std::shared_ptr<const KitPcm> TrackSound(uint32_t track) {
    if (track == 0 || track > g_drive.disc.wavFiles.size()) {
        return nullptr;
    }
    const std::string& name = g_drive.disc.wavFiles[track - 1];
    if (!SafeName(name)) {
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    auto pcm = std::make_shared<KitPcm>();
    if (!ReadFile(Sys_ResolvePath((g_drive.folder + "/" + name).c_str()), kWavMax, &bytes) ||
        !KitParseWav(bytes, pcm.get())) {
        return nullptr;
    }
    return pcm;
}

// Compares addresses and never reads through the pointer, so null or a foreign handle is simply
// refused, as is the right handle after a close.
bool Own(const KitRedbook* drive) {
    return drive == &g_handle && g_drive.open;
}

} // namespace

// --- the files --------------------------------------------------------------------------

KitDisc KitParseTrackList(std::string_view text) {
    KitDisc disc;
    size_t at = 0;
    while (at < text.size()) {
        // A CR LF pair ends two lines, the second one empty; sscanf finds no word there and the
        // line is skipped.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(at, end - at));
        at = end + 1;
        size_t comment = line.find_first_of(";#");
        if (comment != std::string::npos) {
            line.resize(comment);
        }
        char word[32] = {};
        char value[32] = {};
        char file[128] = {};
        // The widths leave room for the terminating zero in each buffer. Fields split at white
        // space, so a file name ends at its first space.
        int n = std::sscanf(line.c_str(), "%31s %31s %127s", word, value, file);
        if (n < 1) {
            continue;
        }
        std::string key = Lower(word);
        // Text without leading digits reads as 0, which a track line refuses; a missing value
        // becomes -1.
        long number = n >= 2 ? std::strtol(value, nullptr, 10) : -1;
        if (key == "track" && n >= 2 && number > 0 && disc.lengthMs.size() < KIT_MAX_TRACKS) {
            disc.lengthMs.push_back(uint32_t(std::min<long>(number, KIT_MAX_TRACK_MS)));
            // Pushed together with the length, even when empty, so that both lists stay the same
            // size.
            disc.wavFiles.push_back(n >= 3 ? std::string(file) : std::string());
        } else if (key == "volume" && n >= 2 && number >= 0) {
            disc.volume = uint32_t(std::min<long>(number, 127));
        } else if (key == "rejectsvolume") {
            disc.rejectsVolume = true;
        }
    }
    return disc;
}

bool KitParseWav(std::span<const uint8_t> bytes, KitPcm* out) {
    *out = KitPcm{};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    int bits = 0;
    std::span<const uint8_t> data;
    bool haveData = false;
    size_t at = 12;
    // The subtraction is unsigned and needs at to be no larger than the size; the check at the
    // loop's end keeps it so.
    while (bytes.size() - at >= 8) {
        const uint8_t* chunk = bytes.data() + at;
        uint32_t size = GetU32(chunk + 4);
        // A chunk that claims more than the file holds is cut to what is there, so a truncated WAV
        // still gives its sound.
        size_t body = std::min<size_t>(size, bytes.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && body >= 16) {
            // Format 1 is plain PCM; compressed and other formats are refused.
            if (GetU16(chunk + 8) != 1) {
                return false;
            }
            out->channels = GetU16(chunk + 10);
            out->rate = GetU32(chunk + 12);
            bits = GetU16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            data = bytes.subspan(at + 8, body);
            haveData = true;
        }
        // RIFF chunks are padded to even length: a body of 5 bytes moves on by 14. If the last pad
        // byte is absent, this lands one past the end and the loop stops.
        at += 8 + body + (body & 1);
        if (at > bytes.size()) {
            break;
        }
    }
    // Checked after the walk, so the format chunk may come before or after the data. Without one,
    // bits is still 0 and the file is refused.
    if (!haveData || (out->channels != 1 && out->channels != 2) || (bits != 8 && bits != 16) ||
        out->rate < 1000 || out->rate > 192000) {
        return false;
    }
    size_t frameBytes = size_t(out->channels) * size_t(bits / 8);
    // Dividing first drops an incomplete last frame: 10 bytes of 16-bit stereo make 2 whole
    // frames, so 4 samples.
    size_t count = data.size() / frameBytes * size_t(out->channels);
    out->samples.resize(count);
    for (size_t i = 0; i < count; i++) {
        // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        out->samples[i] = bits == 16 ? GetI16(data.data() + 2 * i) : int16_t((int32_t(data[i]) - 128) * 256);
    }
    return true;
}

// --- the mix ----------------------------------------------------------------------------

bool RedbookMix(int32_t* acc, uint32_t frames, const OutputFormat& format) {
    if (!g_mix.playing || !g_mix.pcm || format.rate == 0) {
        return false;
    }
    const KitPcm& pcm = *g_mix.pcm;
    // A 16.16 step that picks the frame at or before the cursor, without blending: 22050 Hz into
    // 44100 Hz gives 32768, half a frame, so each WAV frame is heard twice.
    const uint64_t step = (uint64_t(pcm.rate) << 16) / format.rate;
    const uint64_t total = std::min<uint64_t>(g_mix.endFrame, pcm.samples.size() / size_t(pcm.channels));
    for (uint32_t i = 0; i < frames; i++) {
        uint64_t frame = g_mix.cursor >> 16;
        if (frame >= total) {
            // Ends the sound only; the drive goes on playing until its own time runs out, as when
            // the WAV is shorter than its track.
            g_mix.playing = false;
            return true;
        }
        int32_t l = pcm.samples[size_t(frame) * size_t(pcm.channels)];
        int32_t r = pcm.channels == 2 ? pcm.samples[size_t(frame) * 2 + 1] : l;
        l = int32_t(l * int64_t(g_mix.volume) / 127);
        r = int32_t(r * int64_t(g_mix.volume) / 127);
        if (format.channels == 1) {
            acc[i] += (l + r) / 2;
        } else {
            acc[2 * i] += l;
            acc[2 * i + 1] += r;
        }
        g_mix.cursor += step;
    }
    return true;
}

void RedbookReset() {
    {
        Guard hold(KitLock());
        g_mix = CdMix{};
    }
    g_drive = Drive{};
}

} // namespace soundkit

using namespace soundkit;

KitRedbook* AIL_redbook_open(uint32_t drive) {
    if (drive != 0) {
        return nullptr;
    }
    if (g_drive.open) {
        // A second open shares the handle and keeps the loaded disc and any play in progress;
        // opens are not counted, so a single close ends them all.
        return &g_handle;
    }
    // Loaded into a local first, so a failed open leaves the drive's state as it was.
    Drive d;
    if (!LoadDisc(&d)) {
        return nullptr;
    }
    d.volume = d.disc.volume;
    d.open = true;
    d.stoppedAt = kLeadInMs;
    g_drive = d;
    return &g_handle;
}

void AIL_redbook_close(KitRedbook* drive) {
    if (!Own(drive)) {
        return;
    }
    // Must come before the open flag is cleared, since stop ignores a drive that isn't open.
    AIL_redbook_stop(drive);
    g_drive.open = false;
}

uint32_t AIL_redbook_tracks(KitRedbook* drive) {
    return Own(drive) ? uint32_t(g_drive.disc.lengthMs.size()) : 0;
}

void AIL_redbook_track_info(KitRedbook* drive, uint32_t track, uint32_t* startMs, uint32_t* endMs) {
    uint32_t start = 0;
    uint32_t end = 0;
    if (Own(drive) && track >= 1 && track <= g_drive.disc.lengthMs.size()) {
        start = TrackStart(g_drive.disc, track);
        end = start + g_drive.disc.lengthMs[track - 1];
    }
    if (startMs) {
        *startMs = start;
    }
    if (endMs) {
        *endMs = end;
    }
}

uint32_t AIL_redbook_play(KitRedbook* drive, uint32_t startMs, uint32_t endMs) {
    if (!Own(drive)) {
        return 1;
    }
    uint32_t discEnd = DiscEnd(g_drive.disc);
    // An end past the disc is cut to it, so a caller can pass a huge value to play to the end.
    endMs = std::min(endMs, discEnd);
    if (startMs < kLeadInMs || startMs >= endMs) {
        // Refused before anything changes, so a play already running goes on.
        return 1;
    }
    g_drive.playing = true;
    g_drive.fromMs = startMs;
    g_drive.toMs = endMs;
    g_drive.startedUs = vdos::NowUs();
    uint32_t track = TrackAt(g_drive.disc, startMs);
    std::shared_ptr<const KitPcm> pcm = TrackSound(track);
    uint32_t trackStart = TrackStart(g_drive.disc, track);
    // Taken only now, after the WAV is read and decoded, so the file work doesn't hold the lock
    // the mixer depends on.
    Guard hold(KitLock());
    g_mix = CdMix{};
    if (pcm) {
        g_mix.pcm = pcm;
        g_mix.cursor = (uint64_t(startMs - trackStart) * pcm->rate / 1000) << 16;
        // The sound stops at the end of the play or of the starting track, whichever is first. For
        // a track from 2000 to 5000 at 22050 Hz, a play from 3500 to 9000 starts at frame 33075
        // and ends at 66150.
        g_mix.endFrame =
            uint64_t(std::min(endMs, trackStart + g_drive.disc.lengthMs[track - 1]) - trackStart) *
            pcm->rate / 1000;
        g_mix.volume = g_drive.volume;
        g_mix.playing = true;
    }
    return 0;
}

uint32_t AIL_redbook_position(KitRedbook* drive) {
    if (!Own(drive)) {
        return 0;
    }
    Catch();
    if (!g_drive.playing) {
        return g_drive.stoppedAt;
    }
    return g_drive.fromMs + uint32_t((vdos::NowUs() - g_drive.startedUs) / 1000);
}

uint32_t AIL_redbook_stop(KitRedbook* drive) {
    if (!Own(drive)) {
        return 1;
    }
    // Asked while the playing flag is still set; once cleared, the query would return the old
    // stopped position. A play that has already run out gives its end.
    g_drive.stoppedAt = AIL_redbook_position(drive);
    g_drive.playing = false;
    Guard hold(KitLock());
    g_mix.playing = false;
    return 0;
}

uint32_t AIL_redbook_volume(KitRedbook* drive) {
    return Own(drive) ? g_drive.volume : 0;
}

// Returns the volume now in force, so a disc that rejects changes shows its old value.
uint32_t AIL_redbook_set_volume(KitRedbook* drive, uint32_t volume) {
    if (!Own(drive)) {
        return 0;
    }
    if (!g_drive.disc.rejectsVolume) {
        g_drive.volume = std::min<uint32_t>(volume, 127);
        Guard hold(KitLock());
        // Changes the sound already playing; the drive's own copy is what the next play starts
        // with.
        g_mix.volume = g_drive.volume;
    }
    return g_drive.volume;
}

namespace soundkit::test {

// Takes effect at the next open that loads a disc; a drive already open keeps its own. Null goes
// back to the track list file.
void SetDisc(const Disc* disc) {
    g_testDisc = disc != nullptr;
    if (disc) {
        g_testDiscValue = *disc;
    }
}

DriveState Drive() {
    DriveState s;
    s.open = g_drive.open;
    if (g_drive.open) {
        Catch();
    }
    s.playing = g_drive.playing;
    s.fromMs = g_drive.fromMs;
    s.toMs = g_drive.toMs;
    s.volume = g_drive.volume;
    return s;
}

} // namespace soundkit::test
