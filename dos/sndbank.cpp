// The DOS sound banks: the preset table read from the bank of the output format, presets found by
// name with their environment variants, and the marked samples loaded for the sound kit. Every
// count, offset and length of the file is checked against the file before it is used.
#include "dos/sndbank.h"

#include "base/error.h"
#include "base/sfs.h"
#include "common/bytes.h"
#include "dos/sndchan.h"
#include "dos/sndint.h"
#include "dos/sndtest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <strings.h>
#include <vector>

namespace {

// Sample data of one load above this is taken as memory the machine does not have.
constexpr uint64_t kMaxSampleBytes = uint64_t(256) << 20;

// samples points into data, so FreeSampleTable releases both together. presetCount and sampleCount
// come from the file header and can be non-zero while the vectors are empty.
struct Bank {
    bool havePresets = false;
    std::vector<SoundPreset> presets;
    int32_t presetCount = 0; // kept when the table is freed: a restart compares against it
    int32_t sampleCount = 0;
    bool haveSamples = false;
    std::vector<SoundSample> samples;
    uint8_t* data = nullptr;
    // The unlock in FreeSampleTable needs the length that was locked, so this must stay equal to
    // the allocated total.
    uint64_t dataBytes = 0;
    char name[64] = {};
};

Bank g_bank;

// A bank held in memory instead of the files (tests and fuzzing), empty for none.
std::span<const uint8_t> g_image;

// A bank file open for reading; closed however the reader leaves.
struct BankFile {
    SFSFile file = -1;
    int64_t size = 0;
    bool image = false;
    // With an image set, file stays -1 and the destructor closes nothing. If a seek fails, size
    // stays 0: Open() is still true, but every read of one or more bytes is refused.
    explicit BankFile(const char* name) {
        if (!g_image.empty()) {
            image = true;
            size = int64_t(g_image.size());
            return;
        }
        file = SFS_open(name, SND_BANK_OPEN_MODE);
        if (file >= 0) {
            size = SFS_lseek(file, 0, 2);
            if (size < 0 || SFS_lseek(file, 0, 0) != 0) {
                size = 0;
            }
        }
    }
    ~BankFile() {
        if (file >= 0) {
            SFS_close(file);
        }
    }
    // Two copies would close the same handle twice.
    BankFile(const BankFile&) = delete;
    BankFile& operator=(const BankFile&) = delete;
    bool Open() const { return image || file >= 0; }
    // Whether count bytes at offset lie inside the file.
    bool Holds(int64_t offset, uint64_t count) const {
        // Comparing count with size - offset avoids a sum that could overflow, and the earlier
        // tests keep that difference from going negative. With size 100 and offset 90, a count of
        // 10 passes and 11 fails.
        return offset >= 0 && uint64_t(offset) <= uint64_t(size) && count <= uint64_t(size - offset);
    }
    // Reads exactly count bytes at offset; false when the file has fewer.
    bool ReadAt(int64_t offset, void* out, uint64_t count) {
        if (!Holds(offset, count)) {
            return false;
        }
        if (image) {
            std::memcpy(out, g_image.data() + offset, size_t(count));
            return true;
        }
        if (SFS_lseek(file, int32_t(offset), 0) != offset) {
            return false;
        }
        return SFS_read(file, out, uint32_t(count)) == int32_t(count);
    }
};

// The sample table follows the header and the preset table. Sample data offsets count from this
// same position, so presetCount must already be that of the open bank.
int64_t SampleBase() {
    return int64_t(SND_BANK_HEADER) + int64_t(SND_PRESET_BYTES) * g_bank.presetCount;
}

SoundPreset ParsePreset(const uint8_t* r) {
    SoundPreset p{};
    std::memcpy(p.name, r, 15);
    // The name is cut to 15 characters plus a terminator, the same length Snd_FindPreset compares.
    p.name[15] = '\0';
    p.sample = GetU16(r + 16);
    // Bits outside the file mask are dropped, so a bank file cannot preset them.
    p.flags = uint16_t(GetU16(r + 18) & SndPresetFileMask);
    p.priority = GetU16(r + 20);
    p.instances = GetU16(r + 22);
    // Volumes are 0..127: a larger one from a damaged file is taken as full.
    p.volume = std::min<uint16_t>(GetU16(r + 24), 127);
    p.pitch = GetU16(r + 26);
    p.speed = GetU16(r + 28);
    p.next = GetU16(r + 30);
    return p;
}

SoundSample ParseSample(const uint8_t* r) {
    SoundSample s{};
    s.wantedBy = 0;
    s.format = GetU16(r + 18);
    s.rate = GetU32(r + 20);
    s.length = GetU32(r + 24);
    s.loopBlockWords = GetU16(r + 28);
    s.loopOrderWords = GetU16(r + 30);
    s.dataOffset = GetU32(r + 44);
    return s;
}

// A sample's data, loop block and loop order lie back to back, the last two counted in 4-byte
// words. Length 1000 with 2 block words and 3 order words gives 1000 + 4 * 5 = 1020. The 64-bit
// sum cannot wrap, whatever the file holds.
uint64_t SampleBytes(const SoundSample& s) {
    return uint64_t(s.length) + 4 * (uint64_t(s.loopBlockWords) + s.loopOrderWords);
}

// Works from any stage of a load, since the data block and the table are each released only if
// present. The unlock calls must come before the memory goes, while address and size are still
// known.
void FreeSampleTable() {
    if (g_bank.data) {
        for (SoundSample& s : g_bank.samples) {
            s.data = s.loopBlock = s.loopOrder = nullptr;
        }
        AIL_vmm_unlock(g_bank.data, uint32_t(g_bank.dataBytes));
        AIL_mem_free_lock(g_bank.data);
        g_bank.data = nullptr;
        g_bank.dataBytes = 0;
    }
    if (g_bank.haveSamples) {
        AIL_vmm_unlock(g_bank.samples.data(), uint32_t(g_bank.samples.size() * sizeof(SoundSample)));
    }
    g_bank.samples.clear();
    g_bank.samples.shrink_to_fit();
    g_bank.haveSamples = false;
}

// Reads the sample table: 0, 4 without memory, 5 when the file is short.
int ReadSampleTable(BankFile& f) {
    int64_t base = SampleBase();
    uint64_t bytes = uint64_t(std::max(g_bank.sampleCount, 0)) * SND_SAMPLE_BYTES;
    if (g_bank.sampleCount < 0 || base > f.size || bytes > uint64_t(f.size - base)) {
        return 5;
    }
    // The spare byte keeps the vector non-empty, so data() is usable even for a table of zero
    // entries.
    std::vector<uint8_t> raw(size_t(bytes) + 1);
    if (!f.ReadAt(base, raw.data(), bytes)) {
        return 5;
    }
    g_bank.samples.resize(size_t(g_bank.sampleCount));
    for (int32_t i = 0; i < g_bank.sampleCount; i++) {
        g_bank.samples[size_t(i)] = ParseSample(raw.data() + size_t(i) * SND_SAMPLE_BYTES);
    }
    g_bank.haveSamples = true;
    // The table is locked at its present address and size, so the vector must not grow or shrink
    // until FreeSampleTable has unlocked it.
    AIL_vmm_lock(g_bank.samples.data(), uint32_t(g_bank.samples.size() * sizeof(SoundSample)));
    return 0;
}

// Marks the samples the presets of the mask want; the bytes they need together.
uint64_t MarkWanted(uint16_t mask) {
    uint64_t total = 0;
    for (SoundPreset& p : g_bank.presets) {
        // This guards the table lookup below. Snd_Preset hands out writable entries, so an index
        // may have changed since Snd_ReadPresets checked it.
        if (p.sample >= g_bank.sampleCount) {
            FreeSampleTable();
            ERROR("index is %d of %d\nstate is %d next %d\ninvalid index: %s", p.sample, g_bank.sampleCount,
                  p.flags, p.next, p.name);
        }
        if ((p.flags & mask) == 0) {
            p.flags &= uint16_t(~SndPresetLoaded);
            continue;
        }
        SoundSample& s = g_bank.samples[p.sample];
        // A sample shared by several presets is counted only the first time, because wantedBy is
        // set just after. Two presets on one 1020-byte sample add 1020, not 2040.
        if (s.wantedBy == 0) {
            total += SampleBytes(s);
        }
        s.wantedBy |= mask;
        p.flags |= SndPresetLoaded;
    }
    return total;
}

// Reads every wanted sample into the data block, in table order.
void ReadWanted(BankFile& f) {
    // The block was sized by MarkWanted from the same wantedBy marks and SampleBytes, so these
    // steps fill it exactly. A change to either sum must be made in both places.
    uint8_t* at = g_bank.data;
    for (SoundSample& s : g_bank.samples) {
        if (s.wantedBy == 0) {
            s.data = s.loopBlock = s.loopOrder = nullptr;
            continue;
        }
        uint64_t bytes = SampleBytes(s);
        if (!f.ReadAt(SampleBase() + int64_t(s.dataOffset), at, bytes)) {
            FreeSampleTable();
            ERROR("Fatal error reading sound bank");
        }
        s.data = at;
        // For length 1000, 2 block words and 3 order words, the block starts at at + 1000 and the
        // order at at + 1008. A part with no words gets a null pointer.
        s.loopBlock = s.loopBlockWords ? at + s.length : nullptr;
        s.loopOrder = s.loopOrderWords ? at + s.length + 4 * size_t(s.loopBlockWords) : nullptr;
        at += bytes;
    }
}

} // namespace

// Before the driver state is reached the name is always the 2x2 bank. After that, 16 bits at 22050
// gives snd2x2.bnk and 8 bits at 11025 gives snd1x1.bnk, as the division drops the remainder. The
// returned buffer is overwritten by the next call.
const char* Snd_BankName() {
    if (g_sndCore.state < SndDriver) {
        std::snprintf(g_bank.name, sizeof g_bank.name, "%ssnd%dx%d.bnk", "SOUND\\", 2, 2);
    } else {
        const SoundSettings& s = g_sndConfig.active;
        std::snprintf(g_bank.name, sizeof g_bank.name, "%ssnd%dx%d.bnk", "SOUND\\",
                      s.bitsPerSample == 16 ? 2 : 1, s.samplingRate / 11000);
    }
    return g_bank.name;
}

bool Snd_ReadPresets() {
    const char* name = Snd_BankName();
    BankFile f(name);
    if (!f.Open()) {
        ERROR("Cannot open sound bank file %s", name);
    }
    uint8_t header[SND_BANK_HEADER];
    if (!f.ReadAt(0, header, sizeof header)) {
        ERROR("I/O error loading presets");
    }
    int32_t count = GetI32(header + SND_BANK_PRESETS_AT);
    if (!g_bank.havePresets) {
        // While a table is held, another bank must have the same number of presets, so the indices
        // LoadSound gave out stay in range.
        g_bank.presetCount = count;
    } else if (count != g_bank.presetCount) {
        ERROR("Uncompatible sound banks");
    }
    uint64_t bytes = uint64_t(std::max(count, 0)) * SND_PRESET_BYTES;
    // The header has been read in full by now, so the file size minus the header cannot be
    // negative.
    if (count < 0 || bytes > uint64_t(f.size - int64_t(SND_BANK_HEADER))) {
        g_bank.presets.clear();
        g_bank.havePresets = false;
        ERROR("I/O error loading presets");
    }
    std::vector<uint8_t> raw(size_t(bytes) + 1);
    if (!f.ReadAt(SND_BANK_HEADER, raw.data(), bytes)) {
        g_bank.presets.clear();
        g_bank.havePresets = false;
        ERROR("I/O error loading presets");
    }
    g_bank.sampleCount = GetI32(header + SND_BANK_SAMPLES_AT);
    g_bank.presets.resize(size_t(count));
    for (int32_t i = 0; i < count; i++) {
        SoundPreset p = ParsePreset(raw.data() + size_t(i) * SND_PRESET_BYTES);
        if (p.sample >= g_bank.sampleCount) {
            ERROR("Sound bank damaged");
        }
        // The whole entry is replaced, including the next link LoadSound may have written.
        g_bank.presets[size_t(i)] = p;
    }
    g_bank.havePresets = true;
    if (g_sndCore.state > SndNothing) {
        g_sndCore.state = SndPresets;
    }
    return true;
}

// Only the preset table goes here; the sample data is released by Snd_FreeBank.
void Snd_FreePresets() {
    g_bank.presets.clear();
    g_bank.presets.shrink_to_fit();
    g_bank.havePresets = false;
    if (g_sndCore.state > SndDriver) {
        g_sndCore.state = SndDriver;
    }
}

// Case is ignored and only the first 15 characters count. A negative start searches from the
// beginning.
int32_t Snd_FindPreset(const char* name, int32_t from) {
    if (!name) {
        return -1;
    }
    for (int32_t i = std::max(from, 0); i < int32_t(g_bank.presets.size()); i++) {
        if (strncasecmp(g_bank.presets[size_t(i)].name, name, 15) == 0) {
            return i;
        }
    }
    return -1;
}

// This only marks presets; Snd_LoadBank reads the data later, for a mask that shares a bit. If
// presets 3, 7 and 9 have the name and only 9 has no environment bits, the links become 3 to 7 and
// 7 to 9, and 3 is returned.
int32_t LoadSound(const char* name, uint16_t mask) {
    if (g_sndCore.noSound || !g_bank.havePresets) {
        return -1;
    }
    int32_t first = Snd_FindPreset(name, 0);
    if (first < 0) {
        ERROR("cannot find preset: %s", name);
    }
    // The found preset, then each later one of the same name while the one before it names
    // environments: the chain of environment variants in file order.
    int32_t previous = -1;
    int32_t i = first;
    while (true) {
        if (i >= int32_t(g_bank.presets.size())) {
            ERROR("invalid index in LoadSound");
        }
        SoundPreset& p = g_bank.presets[size_t(i)];
        p.flags |= mask;
        if (previous >= 0) {
            g_bank.presets[size_t(previous)].next = uint16_t(i);
        }
        // Zero ends the chain. It cannot be mistaken for a link, since a later variant never has
        // index 0.
        p.next = 0;
        previous = i;
        if ((p.flags & SndPresetEnvMask) == 0) {
            break;
        }
        i = Snd_FindPreset(name, i + 1);
        if (i <= 0) {
            break;
        }
    }
    return first;
}

int32_t LoadSoundByName(const char* name) {
    return LoadSound(name, SndPresetOneShot);
}

int32_t LoadCyclicSoundFX(const char* name) {
    return LoadSound(name, SndPresetLoop);
}

// Returns 0 when loaded, 1 when there is nothing to load or no presets are ready, 4 without memory
// and 5 when the sample table does not fit the file.
int Snd_LoadBank(uint16_t mask) {
    g_sndCore.loopSamplesLoaded = false;
    if (!g_bank.havePresets || g_sndCore.state < SndPresets) {
        return 1;
    }
    // The old block is released before the new one is requested, so the two never need memory
    // together.
    Snd_FreeBank();
    const char* name = Snd_BankName();
    BankFile f(name);
    if (!f.Open()) {
        ERROR("cannot open bank file %s", name);
    }
    int read = ReadSampleTable(f);
    if (read != 0) {
        FreeSampleTable();
        return read;
    }
    uint64_t total = MarkWanted(mask);
    if (total == 0) {
        return 1;
    }
    // Every wanted sample must lie inside the file before any memory is taken for them.
    for (const SoundSample& s : g_bank.samples) {
        if (s.wantedBy != 0 && !f.Holds(SampleBase() + int64_t(s.dataOffset), SampleBytes(s))) {
            FreeSampleTable();
            ERROR("Fatal error reading sound bank");
        }
    }
    g_bank.data =
        total <= kMaxSampleBytes ? static_cast<uint8_t*>(AIL_mem_alloc_lock(uint32_t(total))) : nullptr;
    if (!g_bank.data) {
        FreeSampleTable();
        Snd_SetError(4, 0);
        return 4;
    }
    // Set before ReadWanted, whose failure path frees the block through FreeSampleTable.
    g_bank.dataBytes = total;
    AIL_vmm_lock(g_bank.data, uint32_t(total));
    ReadWanted(f);
    SndChannels& ch = Snd_Channels();
    ch.idCounter = 0;
    ch.fadeLevel = 0;
    ch.fadeState = 15;
    g_sndCore.state = SndSamplesLoaded;
    g_sndCore.loopSamplesLoaded = (mask & SndPresetLoop) != 0;
    return 0;
}

// Marks made by LoadSound survive, so a later Snd_LoadBank with the same mask picks the same
// presets.
void Snd_FreeBank() {
    if (g_sndCore.state == SndSamplesLoaded) {
        g_sndCore.state = SndPresets;
    }
    FreeSampleTable();
    for (SoundPreset& p : g_bank.presets) {
        p.flags &= uint16_t(~SndPresetLoaded);
    }
}

bool Snd_HavePresets() {
    return g_bank.havePresets;
}

// The pointer goes stale once the preset table is freed or replaced.
SoundPreset* Snd_Preset(int32_t index) {
    if (!g_bank.havePresets || index < 0 || index >= int32_t(g_bank.presets.size())) {
        return nullptr;
    }
    return &g_bank.presets[size_t(index)];
}

int32_t Snd_PresetCount() {
    return g_bank.presetCount;
}

// The table holds unwanted samples too, with null data pointers. Entries last until the next
// Snd_FreeBank or Snd_LoadBank.
const SoundSample* Snd_Sample(int32_t index) {
    if (!g_bank.haveSamples || index < 0 || index >= int32_t(g_bank.samples.size())) {
        return nullptr;
    }
    return &g_bank.samples[size_t(index)];
}

int32_t Snd_SampleCount() {
    return g_bank.sampleCount;
}

void Snd_BankTestReset() {
    // Must come first: overwriting g_bank would lose the pointer and size needed to unlock and
    // free the block.
    FreeSampleTable();
    g_bank = Bank{};
}

// Only the view is kept, so the caller's bytes must outlive its use. An empty span goes back to
// the files.
void Snd_SetBankImage(std::span<const uint8_t> image) {
    g_image = image;
}
