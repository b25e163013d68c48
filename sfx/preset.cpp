// Presets: construction and the preset list, sample tables, .prs files, LoadSoundFX.
#include "sfx/preset.h"

#include "base/sfs.h"
#include "common/bytes.h"
#include "common/text.h"
#include "platform/sys/sysfile.h"
#include "sfx/emitter.h"
#include "sfx/handles.h"
#include "sfx/sfxint.h"
#include "sfx/wave.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// Head of the doubly linked list, newest preset first. The default constructor enters a preset;
// the copy constructor does not.
TPreset* PresetList = nullptr;

namespace {

HandleTable<TPreset>& Ids() {
    static auto* ids = new HandleTable<TPreset>(1); // never destroyed: presets outlive static objects
    return *ids;
}
// Indexed directly by kind, 1 to 3: creation, destruction, naming. SetDebugHandler refuses 0, so
// that slot stays empty.
std::array<SfxDebugHandler, 4> g_debug{};

void CallDebug(int kind, const TPreset& p) {
    if (g_debug[size_t(kind)]) {
        g_debug[size_t(kind)](p.id);
    }
}

// Cuts at the first dot, not the last: "boom.old.prs" becomes "boom".
std::optional<std::string> NameBeforeDot(const char* text) {
    const char* dot = std::strchr(text, '.');
    return dot ? std::string(text, size_t(dot - text)) : std::string(text);
}

} // namespace

TPreset* Preset_FromId(SfxPresetId id) {
    return Ids().Get(id);
}

TPreset::TPreset() {
    next = PresetList;
    if (PresetList) {
        PresetList->prev = this;
    }
    PresetList = this;
    listed_ = true;
    id = Ids().Add(this);
    // The id already resolves when the handler runs, but the preset has no name yet and its marker
    // is not set.
    CallDebug(1, *this);
    marker = PRESET_MARKER;
}

// Copies settings and samples but not the id, list links or emitters, which belong to one preset
// alone. Each shared sample gets a reference of its own, so both presets can release theirs. The
// old samples are not released here; assignment does that first.
void TPreset::CopyFrom(const TPreset& other) {
    TSfxObject::operator=(other);
    marker = other.marker;
    name = other.name;
    saveState = other.saveState;
    priority = other.priority;
    lifetime = other.lifetime;
    flags = other.flags;
    reserved = other.reserved;
    level = other.level;
    pitch = other.pitch;
    fx = other.fx;
    fy = other.fy;
    fz = other.fz;
    samples = other.samples;
    for (SampleEntry& e : samples) {
        if (e.sample) {
            Cache_AddRef(e.sample);
        }
    }
}

TPreset::TPreset(const TPreset& other) : TSfxObject(other) {
    CopyFrom(other);
}

TPreset& TPreset::operator=(const TPreset& other) {
    // Assigning a preset to itself would otherwise empty its samples before they are copied.
    if (this != &other) {
        DelSample(-1);
        CopyFrom(other);
    }
    return *this;
}

TPreset::~TPreset() {
    // Emitters go first: each one's destructor changes this preset's emitter list and count.
    FreeEmitters();
    DelSample(-1);
    if (listed_) {
        if (prev) {
            prev->next = next;
        } else {
            PresetList = next;
        }
        if (next) {
            next->prev = prev;
        }
        listed_ = false;
    }
    marker = 0;
    // The handler runs before the id is removed, so it can still look the preset up, though the
    // marker is already 0. After Remove the old id is refused, even when its slot is used again.
    CallDebug(2, *this);
    Ids().Remove(id);
}

// A null text clears the name, returns 0 and calls no handler.
int32_t TPreset::SetName(const char* text) {
    if (!text) {
        name.reset();
        return 0;
    }
    name = NameBeforeDot(text);
    CallDebug(3, *this);
    return 1;
}

int32_t TPreset::AddSample(const char* sampleName) {
    if (!sampleName) {
        return 0;
    }
    // The mask has its low sixteen bits set, so the sample serves any class among them. Only the
    // name is stored; LoadSample fetches the data.
    samples.push_back(SampleEntry{std::string(sampleName), 65535, nullptr});
    return 1;
}

int32_t TPreset::SetSample(int32_t index, const char* sampleName) {
    if (index < 0 || index >= GetNumSamples() || !sampleName) {
        return 0;
    }
    DelSample(index);
    samples[size_t(index)].name = std::string(sampleName);
    return 1;
}

// A negative index empties the whole table. Otherwise the entry is cleared but keeps its slot and
// class mask, so the indices of the others, which emitters store, do not shift; RemSample is the
// one that closes the gap.
int32_t TPreset::DelSample(int32_t index) {
    if (index >= GetNumSamples()) {
        return 0;
    }
    auto clear = [](SampleEntry& e) {
        e.name.reset();
        if (e.sample) {
            Cache_Release(e.sample);
            e.sample = nullptr;
        }
    };
    if (index >= 0) {
        clear(samples[size_t(index)]);
        return 1;
    }
    for (SampleEntry& e : samples) {
        clear(e);
    }
    samples.clear();
    return 1;
}

int32_t TPreset::RemSample(int32_t index) {
    if (GetNumSamples() < 1 || !DelSample(index)) {
        return 0;
    }
    if (index >= 0) {
        samples.erase(samples.begin() + index);
    }
    return 1;
}

int32_t TPreset::LoadSample(int32_t index) {
    if (index < 0 || index >= GetNumSamples()) {
        return 0;
    }
    SampleEntry& e = samples[size_t(index)];
    if (!e.name) {
        return 0;
    }
    // The new sample is fetched before the old one is released, so reloading the same name does
    // not drop the last reference in between. If loading fails, the entry is left without a
    // sample.
    WaveSample* s = Cache_Load(e.name->c_str());
    if (e.sample) {
        Cache_Release(e.sample);
    }
    e.sample = s;
    return s ? 1 : 0;
}

// Loads what is wanted and not yet there: all named entries of a resident preset, otherwise those
// whose class is in the load mask. A failure makes the result 0 but does not stop the rest, and
// entries without a name are no failure.
int32_t TPreset::LoadSamples() {
    int32_t ok = 1;
    for (int32_t i = 0; i < GetNumSamples(); i++) {
        const SampleEntry& e = samples[size_t(i)];
        bool wanted = (flags & PF_RESIDENT) || (e.classMask & Effects.sampleLoadMask) != 0;
        if (wanted && !e.sample && e.name && !LoadSample(i)) {
            ok = 0;
        }
    }
    return ok;
}

// Names and masks stay, so LoadSamples can bring the samples back later.
void TPreset::FreeSamples() {
    if (flags & PF_RESIDENT) {
        return;
    }
    for (SampleEntry& e : samples) {
        if (e.sample) {
            Cache_Release(e.sample);
            e.sample = nullptr;
        }
    }
}

// ---- preset files

namespace {

struct SfsHandle {
    SFSFile f;
    ~SfsHandle() {
        if (f >= 0) {
            SFS_close(f);
        }
    }
};

bool ReadU32(SFSFile f, uint32_t& v) {
    uint8_t b[4];
    if (SFS_read(f, b, 4) != 4) {
        return false;
    }
    v = GetU32(b);
    return true;
}

// Copies the bits rather than converting the number: 0x3F800000 becomes 1.0. FloatBits is the
// reverse.
float AsFloat(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// The byte count left after the header bounds each name length before memory is taken for it. On
// false the table may be half filled, and the caller has to clear it.
bool ReadRecords(TPreset& p, SFSFile f, int64_t left, uint32_t count) {
    // Every record takes at least 8 bytes: a count the file cannot hold is a damaged file.
    if (int64_t(count) * 8 > left) {
        return false;
    }
    p.samples.assign(count, SampleEntry{std::nullopt, 0, nullptr});
    for (SampleEntry& e : p.samples) {
        uint32_t length;
        if (!ReadU32(f, e.classMask) || !ReadU32(f, length)) {
            return false;
        }
        left -= 8;
        int32_t l = int32_t(length);
        // Read as signed, so 0xFFFFFFFF counts as -1. Such an entry stays nameless and the next
        // record is expected right after it.
        if (l <= 0) {
            continue;
        }
        if (l > left) {
            return false;
        }
        std::string text(size_t(l), '\0');
        if (SFS_read(f, text.data(), uint32_t(l)) != l) {
            return false;
        }
        left -= l;
        text.resize(std::strlen(text.c_str())); // a text ends at its first zero byte
        e.name = std::move(text);
    }
    return true;
}

} // namespace

// Replaces name, settings and sample table from a file, but loads no sample data. If the file
// can't be opened the preset is untouched; after that the old samples and name are gone, and any
// failure leaves the table empty.
int32_t TPreset::LoadFromFile(const char* fileName) {
    char path[SFX_PATH_MAX];
    if (!fileName || !Sfx_JoinPath(path, Sfx_BankDir(), fileName, ".prs")) {
        return 0;
    }
    // a preset file beside the archive is saved again from what is read (SaveAllSoundFX): never read
    // through a link at its name
    SfsHandle file{SFS_open(path, SYS_O_RDONLY | SYS_O_BINARY | SYS_O_OWN)};
    if (file.f < 0) {
        return 0;
    }
    DelSample(-1);
    SetName(fileName);
    int32_t end = SFS_lseek(file.f, 0, 2);
    if (end < 0 || SFS_lseek(file.f, 0, 0) != 0) {
        return 0;
    }
    // Eleven words, 44 bytes. The first is read but not used, and Preset_Serialize writes it as 0;
    // the last is the number of sample records.
    uint32_t w[11];
    for (uint32_t& v : w) {
        if (!ReadU32(file.f, v)) {
            DelSample(-1);
            return 0;
        }
    }
    level = AsFloat(w[1]);
    pitch = AsFloat(w[2]);
    lifetime = w[3];
    priority = int32_t(w[4]);
    flags = w[5];
    reserved = w[6];
    fx = AsFloat(w[7]);
    fy = AsFloat(w[8]);
    fz = AsFloat(w[9]);
    if (int32_t(w[10]) < 0 || !ReadRecords(*this, file.f, int64_t(end) - PRS_HEADER_SIZE, w[10])) {
        DelSample(-1);
        return 0;
    }
    // When a file sets both placements, head-relative wins.
    if (flags & PF_HEADRELATIVE) {
        flags &= ~PF_LISTENERRELATIVE;
    }
    return 1;
}

// The field order must match what LoadFromFile reads. A record is mask, length and the name
// without a closing zero, so "boom" takes 12 bytes and a nameless entry 8.
std::vector<uint8_t> Preset_Serialize(const TPreset& p) {
    std::vector<uint8_t> out(PRS_HEADER_SIZE);
    const uint32_t fields[11] = {0,
                                 FloatBits(p.level),
                                 FloatBits(p.pitch),
                                 p.lifetime,
                                 uint32_t(p.priority),
                                 p.flags,
                                 p.reserved,
                                 FloatBits(p.fx),
                                 FloatBits(p.fy),
                                 FloatBits(p.fz),
                                 uint32_t(p.samples.size())};
    for (size_t i = 0; i < 11; i++) {
        PutU32(out.data() + 4 * i, fields[i]);
    }
    for (const SampleEntry& e : p.samples) {
        uint8_t rec[8];
        uint32_t length = e.name ? uint32_t(e.name->size()) : 0;
        PutU32(rec, e.classMask);
        PutU32(rec + 4, length);
        out.insert(out.end(), rec, rec + 8);
        if (length) {
            out.insert(out.end(), e.name->begin(), e.name->end());
        }
    }
    return out;
}

int32_t TPreset::SaveToFile(const char* fileName) {
    // A null file name, or the preset's own name string, means saving under the present name.
    // Saving under another one renames the preset, and only after the file is written.
    bool own = !fileName || (name && fileName == name->c_str());
    std::string target = fileName ? std::string(fileName) : name ? *name : std::string();
    char path[SFX_PATH_MAX];
    if ((!fileName && !name) || !Sfx_JoinPath(path, Sfx_BankDir(), target.c_str(), ".prs")) {
        return 0;
    }
    // saved as every file of the game is: whole or not at all, never through a link in its place
    const std::vector<uint8_t> bytes = Preset_Serialize(*this);
    if (Sys_SaveWhole(path, bytes.data(), bytes.size()) != 0) {
        // A failed save clears the whole state, not just the saved bit.
        saveState = 0;
        return 0;
    }
    saveState |= PRESET_SAVED;
    if (!own) {
        SetName(target.c_str());
    }
    return 1;
}

namespace {

// A preset that could not be loaded, by its name; with the sound archive named after it when that
// is there but could not be read, as the game names a damaged archive: the player learns which file
// to replace.
void ReportNotLoaded(const char* presetName) {
    const char* name = presetName ? presetName : "";
    const char* archive = Sfx_UnreadableArchive();
    if (*archive != 0) {
        Sfx_Error("Error loading sound FX %s: %s", name, archive);
        return;
    }
    Sfx_Error("Error loading sound FX %s", name);
}

} // namespace

// ---- exports

extern "C" SFX_API SfxPresetId LoadSoundFX(const char* presetName, int32_t flags) {
    if (presetName) {
        // A preset already listed under this name, in any letter case, is returned as it is; the
        // flags argument then has no effect.
        for (TPreset* p = PresetList; p; p = p->next) {
            if (p->name && StrIEq(*p->name, presetName)) {
                return p->id;
            }
        }
    }
    std::unique_ptr<TPreset> p(new (std::nothrow) TPreset);
    if (!p || !p->LoadFromFile(presetName)) {
        // The failed preset is destroyed before the message, which also takes it off the list and
        // calls the destruction handler.
        p.reset();
        ReportNotLoaded(presetName);
        return 0;
    }
    // The caller can add these three flags to those from the file but cannot clear any.
    p->flags |= uint32_t(flags) & (PF_RESIDENT | PF_HEADRELATIVE | PF_LISTENERRELATIVE);
    // From here the preset lives on in the list, and the caller holds only its id.
    return p.release()->id;
}

// Carries on after a failure so that the other presets are still saved. A preset without a name
// counts as a failure.
extern "C" SFX_API int32_t SaveAllSoundFX() {
    int32_t ok = 1;
    for (TPreset* p = PresetList; p; p = p->next) {
        if (!p->SaveToFile(nullptr)) {
            ok = 0;
        }
    }
    return ok;
}

extern "C" SFX_API int32_t SetDebugHandler(int32_t kind, SfxDebugHandler handler) {
    if (kind < 1 || kind > 3) {
        return 0;
    }
    g_debug[size_t(kind)] = handler;
    return 1;
}

extern "C" SFX_API int32_t RemDebugHandler(int32_t kind) {
    return SetDebugHandler(kind, nullptr);
}
