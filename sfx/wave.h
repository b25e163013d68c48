// WAV samples: parsing RIFF/WAVE (PCM, IMA ADPCM), the shared sample cache, IMA ADPCM block
// decoding and conversion to the playback format (mono mixing, 8/16 bits, rate / 2 or / 4).
#pragma once
#include "base/sfs.h"
#include "platform/dsound/dsound.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct WaveSample {
    std::optional<std::string> name; // as the preset gives it
    SFSFile file = -1;               // open only during parsing and conversion
    std::unique_ptr<uint8_t[]> data; // playable data, null while not loaded
    uint32_t capacity = 0;           // bytes allocated at data
    uint32_t dataOffset = 0;         // contents of the "data" chunk in the file (0 = none)
    uint32_t playableBytes = 0;
    uint32_t formatOffset = 0;    // just behind "WAVE"
    WAVEFORMATEX source{};        // the file's format
    uint16_t samplesPerBlock = 0; // IMA ADPCM
    uint16_t decodedBits = 0;     // IMA ADPCM: 16 when the extension is 2 bytes long
    uint32_t sourceDataBytes = 0;
    WAVEFORMATEX playback{}; // format of the playable data
};

// Parses the header of bank directory + name; null when it cannot (reported).
std::unique_ptr<WaveSample> Wave_Create(const char* name);
// Makes the playable data in the target format; 1 or 0 (reported).
int Wave_Convert(WaveSample& sample, const WAVEFORMATEX& target);
uint32_t Wave_PlayableSize(const WaveSample& sample);

// The sample cache (one per library, keep mode unless told otherwise).
void Cache_Start(bool keep);
void Cache_Destroy();
WaveSample* Cache_Load(const char* name);
void Cache_AddRef(WaveSample* sample);
void Cache_Release(WaveSample* sample);
void Cache_Purge();
int Cache_ConvertAll(const WAVEFORMATEX& format);
int Cache_Count();
int32_t Cache_RefCount(const WaveSample* sample);

// IMA ADPCM block decoders: decode whole blocks of blockSize from in while at least one
// remains (input shorter than a block is decoded as one short block when it reaches the
// minimum); count is lowered by what was consumed. Result: output bytes, or -1 on a block
// whose step index is out of range.
int32_t Ima_DecodeMono(const uint8_t* in, uint32_t* count, uint8_t* out, uint32_t blockSize,
                       uint32_t samplesPerBlock, int outBits);
int32_t Ima_DecodeStereo(const uint8_t* in, uint32_t* count, uint8_t* out, uint32_t blockSize, int outBits);

// One conversion run's state. The work area holds 4096 bytes of 16-bit data; it is twice that
// so that 16-bit stereo input can be mixed to mono in place.
inline constexpr uint32_t CONV_WORK = 4096;
struct FormatConverter {
    bool first = true;
    uint32_t held = 0;
    int bits = 0;
    int channels = 0;
    WAVEFORMATEX source{};
    WAVEFORMATEX target{};
    uint8_t work[2 * CONV_WORK + 64];
};
void Conv_Start(FormatConverter& c, const WAVEFORMATEX& source, const WAVEFORMATEX& target);
// Takes up to *inCount bytes (whole frames; *inCount returns what was taken) and writes
// *outCount bytes to out (room for CONV_WORK bytes). false on unsupported rates.
bool Conv_Call(FormatConverter& c, const uint8_t* in, uint32_t* inCount, uint8_t* out, uint32_t* outCount);
