// Presets: named sound effects with their settings and sample tables, the preset list,
// and the .prs preset files.
#pragma once
#include "sfx/sfx.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WaveSample;
class TEmitter;

// Base of the library's objects: a check word compared with UpdateCRC.
class TSfxObject {
  public:
    TSfxObject() = default;
    TSfxObject(const TSfxObject& other) : check(other.check) {}
    TSfxObject& operator=(const TSfxObject& other) {
        check = other.check;
        return *this;
    }
    virtual ~TSfxObject() = default;
    virtual uint32_t UpdateCRC() { return 0; }
    int32_t CheckCRC() { return UpdateCRC() == check ? 1 : 0; }

    uint32_t check = 0;
};

// One entry of a preset's sample table.
struct SampleEntry {
    std::optional<std::string> name; // never loaded when absent
    uint32_t classMask = 65535;      // audible classes served: 1 above water, 2 under water
    WaveSample* sample = nullptr;    // a sample cache reference while loaded
};

inline constexpr uint32_t PRESET_MARKER = 0x72C352D6;
inline constexpr uint32_t PF_DOPPLER = 0x1;
inline constexpr uint32_t PF_SPEEDPITCH = 0x4;
inline constexpr uint32_t PF_RESIDENT = 0x100;
inline constexpr uint32_t PF_HEADRELATIVE = 0x1000;
inline constexpr uint32_t PF_LISTENERRELATIVE = 0x2000;
inline constexpr uint32_t PRESET_SAVED = 0x800;
// Bytes of a preset file before its sample records.
inline constexpr uint32_t PRS_HEADER_SIZE = 44;

class TPreset : public TSfxObject {
  public:
    TPreset();
    // Copies own their name and sample table (sample references are taken anew); a copy has
    // no emitters, no id and is not in the preset list, so it never frees what the source uses.
    TPreset(const TPreset& other);
    TPreset& operator=(const TPreset& other);
    ~TPreset() override;

    int32_t SetName(const char* text);
    int32_t LoadFromFile(const char* name);
    int32_t SaveToFile(const char* name);
    int32_t AddSample(const char* name);
    int32_t SetSample(int32_t index, const char* name);
    int32_t DelSample(int32_t index);
    int32_t RemSample(int32_t index);
    int32_t GetNumSamples() const { return int32_t(samples.size()); }
    int32_t LoadSample(int32_t index);
    int32_t LoadSamples();
    void FreeSamples();
    TEmitter* CreateEmitter(uint32_t mode);
    TEmitter* GetFreeEmitter(uint32_t mode);
    void FreeEmitters();

    TEmitter* emitters = nullptr;
    TPreset* prev = nullptr;
    TPreset* next = nullptr;
    uint32_t marker = 0;
    std::optional<std::string> name;
    uint32_t saveState = 0;
    int32_t priority = 8;
    uint32_t lifetime = 128;
    uint32_t flags = 0;
    uint32_t reserved = 0;
    float level = 1.0f;
    float pitch = 1.0f;
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    std::vector<SampleEntry> samples;
    int32_t emitterCount = 0;
    SfxPresetId id = 0; // 0 for copies

  private:
    void CopyFrom(const TPreset& other);
    bool listed_ = false;
};

// Newest first.
extern TPreset* PresetList;
// The live preset of an id, null for 0, stale or foreign ids.
TPreset* Preset_FromId(SfxPresetId id);
// The preset file bytes of a preset (what SaveToFile writes).
std::vector<uint8_t> Preset_Serialize(const TPreset& preset);
