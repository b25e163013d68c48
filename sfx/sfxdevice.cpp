// Output devices and the mixer lines of the hardware set-up, and the volume exports.
#include "sfx/sfxdevice.h"

#include "common/text.h"
#include "platform/win32/mixer.h"
#include "sfx/sfx.h"
#include "sfx/sfxint.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

// Loads DirectSound at run time, opens one output device with its primary buffer and finds the
// mixer lines for volume. Dev_LoadDirectSound must succeed before Dev_HardwareSetup, which
// enumerates devices into a table, takes the first that opens, settles speakers, listener and
// limits, then looks up the mixer. The options ask for 3D and hardware, Device holds what was
// obtained, and the set-up writes that back. Getters follow g_inUse and give null when it is -1.
DeviceState Device;

namespace {

constexpr int kMaxDevices = 16;

// Filled in place by EnumCallback: guidPtr points at the guid of the same entry, so a copied entry
// would still point into its source.
struct SoundDevice {
    char description[64] = {};
    GUID* guidPtr = nullptr;
    GUID guid{};
    DSCAPS caps{};
    WAVEFORMATEX format{};
    IDirectSound* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
};

struct MixerLine {
    bool present = false;
    DWORD lineId = 0;
    DWORD controlId = 0;
    LONG minimum = 0;
    LONG maximum = 0;
    DWORD steps = 0;
};

constexpr WAVEFORMATEX kDefaultPrimary{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

DSoundModule* g_module = nullptr;
DirectSoundCreateFn g_create = nullptr;
DirectSoundEnumerateAFn g_enumerate = nullptr;
HWND g_window = nullptr;
std::array<SoundDevice, kMaxDevices> g_devices;
int g_count = 0;
int g_inUse = -1;
HMIXER g_mixer = 0;
// Slot numbers are the line numbers of the volume exports: 0 wave output, 1 compact disc, 2
// synthesizer.
std::array<MixerLine, 16> g_lines;

// Returning 0 ends the enumeration once the table is full. The default device comes with a null
// guid, and its pointer must be reset because the entry may hold a device from an earlier
// enumeration.
BOOL EnumCallback(GUID* guid, const char* description, const char*, void*) {
    if (g_count >= kMaxDevices) {
        return 0;
    }
    SoundDevice& d = g_devices[size_t(g_count)];
    StrCopyN(d.description, description ? description : "", sizeof d.description);
    if (guid) {
        d.guid = *guid;
        d.guidPtr = &d.guid;
    } else {
        d.guidPtr = nullptr;
    }
    g_count++;
    return 1;
}

// Leaves ds null on failure, so Dev_ReleaseDevices does not release the object a second time. The
// format is merely stored here, so one the device refuses does not rule the device out.
bool TryDevice(SoundDevice& d, const WAVEFORMATEX& format) {
    if (g_create(d.guidPtr, &d.ds, nullptr) != DS_OK || !d.ds) {
        d.ds = nullptr;
        return false;
    }
    d.format = format;
    d.caps = {};
    d.caps.dwSize = DSCAPS_SIZE;
    if (d.ds->SetCooperativeLevel(g_window, DSSCL_PRIORITY) != DS_OK || d.ds->GetCaps(&d.caps) != DS_OK) {
        d.ds->Release();
        d.ds = nullptr;
        return false;
    }
    return true;
}

// A missing primary buffer does not fail the set-up: it turns 3D off, because the listener is
// queried from that buffer, and hardware mode falls with 3D. The result of SetFormat is ignored.
void MakePrimary(SoundDevice& d) {
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER | (Device.on3D ? DSBCAPS_CTRL3D : 0u), 0,
                      nullptr};
    if (d.ds->CreateSoundBuffer(&desc, &d.primary, nullptr) == DS_OK && d.primary) {
        d.primary->SetFormat(&d.format);
    } else {
        d.primary = nullptr;
        Device.on3D = false;
    }
    if (!Device.on3D) {
        Device.onHardware = false;
    }
}

// Closes the devices of an earlier set-up first, since enumeration overwrites their table entries.
// The first device that opens, in enumeration order, wins.
int OpenDevice(const WAVEFORMATEX& format) {
    Dev_ReleaseDevices();
    g_count = 0;
    g_inUse = -1;
    if (g_enumerate(EnumCallback, nullptr) != DS_OK || g_count == 0) {
        return 0;
    }
    for (int i = 0; i < g_count; i++) {
        if (TryDevice(g_devices[size_t(i)], format)) {
            g_inUse = i;
            MakePrimary(g_devices[size_t(i)]);
            return 1;
        }
    }
    return 0;
}

// Inverse of the angle table in SpeakerValue: 10 gives index 1, while an angle outside the table,
// such as 15, keeps the present index.
int32_t AngleIndex(DWORD angle, int32_t keep) {
    switch (angle) {
    case 5:
        return 0;
    case 10:
        return 1;
    case 20:
        return 2;
    case 180:
        return 3;
    default:
        return keep;
    }
}

DWORD SpeakerValue(int32_t option) {
    static constexpr DWORD kAngles[4] = {5, 10, 20, 180};
    switch (option) {
    case 1:
        return DSSPEAKER_COMBINED(
            DSSPEAKER_STEREO,
            kAngles[Device.geometry >= 0 && Device.geometry <= 3 ? size_t(Device.geometry) : 2]);
    case 2:
        return DSSPEAKER_HEADPHONE;
    case 3:
        return DSSPEAKER_QUAD;
    case 4:
        return DSSPEAKER_SURROUND;
    default:
        return 0;
    }
}

// The low byte is the layout and, for stereo, bits 16 to 23 are the angle: 20 there gives geometry
// 2. A failed read leaves speakerRead at 0, so the next set-up reads again instead of writing.
void ReadSpeakers(IDirectSound* ds) {
    DWORD config = 0;
    if (ds->GetSpeakerConfig(&config) != DS_OK) {
        config = 0;
    }
    switch (config & 0xFF) {
    case DSSPEAKER_HEADPHONE:
        Options.speaker = 2;
        break;
    case DSSPEAKER_QUAD:
        Options.speaker = 3;
        break;
    case DSSPEAKER_STEREO:
        Options.speaker = 1;
        Device.geometry = AngleIndex((config >> 16) & 0xFF, Device.geometry);
        break;
    case DSSPEAKER_SURROUND:
        Options.speaker = 4;
        break;
    default:
        Options.speaker = 0;
        break;
    }
    Device.speakerRead = config;
}

void SetSpeakers(IDirectSound* ds) {
    if (Options.speaker == 0) {
        ds->SetSpeakerConfig(Device.speakerRead);
    }
    ds->SetSpeakerConfig(SpeakerValue(Options.speaker));
}

// Software or non-3D output gets 64 buffers and 6 loops. Hardware mode fits both to the card's 3D
// buffers: 32 of them give 18 and 6, 16 give 12 and 4. Without a listener, 3D and hardware go off
// and the software limits stay.
void SetLimits() {
    Device.bufferLimit = 64;
    Device.loopLimit = 6;
    if (!Device.on3D) {
        return;
    }
    IDirectSoundBuffer* primary = Dev_Primary();
    if (!primary || primary->QueryListener(&Device.listener) != DS_OK) {
        Device.listener = nullptr;
        Device.on3D = false;
        Device.onHardware = false;
        return;
    }
    if (!Device.onHardware) {
        return;
    }
    DWORD hw = Dev_CurrentCaps()->dwMaxHw3DAllBuffers;
    Device.bufferLimit = hw > 48 ? 32 : hw > 32 ? 26 : hw > 24 ? 18 : 12;
    Device.loopLimit = hw > 24 ? 6 : 4;
}

void FindLine(const MIXERLINEA& source, DWORD component, size_t slot) {
    if (source.dwComponentType != component) {
        return;
    }
    MIXERCONTROLA control{};
    control.cbStruct = MIXERCONTROL_SIZE;
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = source.dwLineID;
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    lc.cControls = 1;
    lc.cbmxctrl = MIXERCONTROL_SIZE;
    lc.pamxctrl = &control;
    if (mixerGetLineControlsA(g_mixer, &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE | MIXER_OBJECTF_HMIXER) !=
        MMSYSERR_NOERROR) {
        return;
    }
    g_lines[slot] = {true,          source.dwLineID, control.dwControlID, control.lMinimum, control.lMaximum,
                     control.cSteps};
}

// Walks the sources feeding the speaker destination of mixer 0. An early return keeps the lines
// found so far and leaves the others absent, which relies on Dev_HardwareSetup having emptied
// g_lines beforehand.
void SetUpMixer() {
    if (g_mixer) {
        mixerClose(g_mixer);
        g_mixer = 0;
    }
    if (mixerGetNumDevs() < 1 || mixerOpen(&g_mixer, 0, 0, 0, 0) != MMSYSERR_NOERROR) {
        g_mixer = 0;
        return;
    }
    MIXERCAPSA caps{};
    if (mixerGetDevCapsA(g_mixer, &caps, MIXERCAPS_SIZE) != MMSYSERR_NOERROR) {
        return;
    }
    MIXERLINEA speakers{};
    speakers.cbStruct = MIXERLINE_SIZE;
    speakers.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    if (mixerGetLineInfoA(g_mixer, &speakers, MIXER_GETLINEINFOF_COMPONENTTYPE | MIXER_OBJECTF_HMIXER) !=
        MMSYSERR_NOERROR) {
        return;
    }
    for (DWORD i = 0; i < speakers.cConnections; i++) {
        MIXERLINEA source{};
        source.cbStruct = MIXERLINE_SIZE;
        source.dwDestination = speakers.dwDestination;
        source.dwSource = i;
        if (mixerGetLineInfoA(g_mixer, &source, MIXER_GETLINEINFOF_SOURCE | MIXER_OBJECTF_HMIXER) !=
            MMSYSERR_NOERROR) {
            return;
        }
        FindLine(source, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0);
        FindLine(source, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 1);
        FindLine(source, MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, 2);
    }
}

} // namespace

// If either entry point is missing, the library is freed again and the pointers are cleared, so
// Dev_Loaded stays false.
int Dev_LoadDirectSound(HWND window) {
    g_module = DSound_LoadLibrary("dsound.dll");
    if (!g_module) {
        Sfx_Error("Cannot load DirectSound library ( dsound.dll )");
        return 0;
    }
    g_create = reinterpret_cast<DirectSoundCreateFn>(DSound_GetProcAddress(g_module, "DirectSoundCreate"));
    g_enumerate =
        reinterpret_cast<DirectSoundEnumerateAFn>(DSound_GetProcAddress(g_module, "DirectSoundEnumerateA"));
    if (!g_create || !g_enumerate) {
        Sfx_Error("Error loading DirectSound interface");
        DSound_FreeLibrary(g_module);
        g_module = nullptr;
        g_create = nullptr;
        g_enumerate = nullptr;
        return 0;
    }
    // The capture entry point serves as the version test: a library that exports it counts as
    // level 5.
    Device.level = DSound_GetProcAddress(g_module, "DirectSoundCaptureCreate") ? DSLEVEL_5 : DSLEVEL_3;
    g_window = window;
    g_count = 0;
    g_inUse = -1;
    for (SoundDevice& d : g_devices) {
        d = SoundDevice{};
        d.format = kDefaultPrimary;
    }
    return 1;
}

bool Dev_Loaded() {
    return g_module != nullptr;
}

// Starts from the wanted 3D and hardware options, lets OpenDevice and SetLimits lower them, then
// stores the result back. The listener pointer is cleared without a release, so
// Dev_ReleaseListener has to run before a repeated set-up.
int Dev_HardwareSetup(const WAVEFORMATEX& format) {
    g_lines.fill(MixerLine{});
    Device.on3D = Options.want3D;
    Device.onHardware = Options.wantHardware;
    Device.listener = nullptr;
    if (!g_module || !OpenDevice(format)) {
        Sfx_Error("Sound hardware cannot be initialized");
        return 0;
    }
    Device.capsBits = GetHardwareCaps();
    if (IDirectSound* ds = Dev_DirectSound()) {
        if (Device.speakerRead == 0) {
            ReadSpeakers(ds);
        } else {
            SetSpeakers(ds);
        }
    }
    SetLimits();
    Options.want3D = Device.on3D;
    Options.wantHardware = Device.onHardware;
    SetUpMixer();
    return 1;
}

// Covers the whole table, whatever g_count says, and releases the primary buffer before the object
// that made it.
void Dev_ReleaseDevices() {
    for (SoundDevice& d : g_devices) {
        if (d.primary) {
            d.primary->Stop();
            d.primary->Release();
            d.primary = nullptr;
        }
        if (d.ds) {
            d.ds->Release();
            d.ds = nullptr;
        }
    }
    g_inUse = -1;
}

// Devices are released first: their code lives in the library being freed.
void Dev_UnloadDirectSound() {
    Dev_ReleaseDevices();
    if (g_module) {
        DSound_FreeLibrary(g_module);
    }
    g_module = nullptr;
    g_create = nullptr;
    g_enumerate = nullptr;
    Device.level = DSLEVEL_3;
}

void Dev_CloseMixer() {
    if (g_mixer) {
        mixerClose(g_mixer);
        g_mixer = 0;
    }
    g_lines.fill(MixerLine{});
}

void Dev_ReleaseListener() {
    if (Device.listener) {
        Device.listener->Release();
        Device.listener = nullptr;
    }
}

IDirectSound* Dev_DirectSound() {
    return g_inUse >= 0 ? g_devices[size_t(g_inUse)].ds : nullptr;
}

IDirectSoundBuffer* Dev_Primary() {
    return g_inUse >= 0 ? g_devices[size_t(g_inUse)].primary : nullptr;
}

const DSCAPS* Dev_CurrentCaps() {
    return g_inUse >= 0 ? &g_devices[size_t(g_inUse)].caps : nullptr;
}

DWORD Dev_PrimaryCapsFlags() {
    return Dev_Primary() ? Dev_CurrentCaps()->dwFlags : 0;
}

int Dev_PrimaryFormat(WAVEFORMATEX* out) {
    IDirectSoundBuffer* p = Dev_Primary();
    return p && p->GetFormat(out, WAVEFORMATEX_FILE_SIZE, nullptr) == DS_OK ? 1 : 0;
}

bool Dev_ApplySpeakerOption(int32_t option) {
    IDirectSound* ds = Dev_DirectSound();
    if (!ds) {
        return false;
    }
    Options.speaker = option;
    if (option == 0) {
        ds->SetSpeakerConfig(Device.speakerRead);
    }
    ds->SetSpeakerConfig(SpeakerValue(option));
    return true;
}

// Bit 1 needs a primary buffer with nonzero capability flags, bit 2 level 3 or above, bit 4 at
// least 16 hardware 3D buffers. A primary buffer with such flags, level 5 and 32 buffers give 7.
extern "C" SFX_API int32_t GetHardwareCaps() {
    int32_t bits = 0;
    if (Dev_PrimaryCapsFlags() != 0) {
        bits |= 1;
    }
    if (Device.level >= DSLEVEL_3) {
        bits |= 2;
    }
    if (const DSCAPS* caps = Dev_CurrentCaps(); caps && caps->dwMaxHw3DAllBuffers >= 16) {
        bits |= 4;
    }
    return bits;
}

extern "C" SFX_API int32_t SetVolumeControl(int32_t line, float value) {
    if (line == 128 || line == 129) {
        float v = std::clamp(value, 0.0f, 1.0f);
        std::lock_guard<std::recursive_mutex> hold(Sfx_SoundLock()); // read by the timer threads
        (line == 128 ? ObjectAttenuation : GlobalLoopAttenuation) = (1.0f - v) * 20.0f;
        return 1;
    }
    if (line < 0 || line > 3 || !g_lines[size_t(line)].present) {
        return 0;
    }
    const MixerLine& l = g_lines[size_t(line)];
    float product = float(l.maximum) * value;
    // a negative product counts as above the maximum
    DWORD v = (product < 0.0f || product >= float(l.maximum)) ? DWORD(l.maximum) : DWORD(product);
    MIXERCONTROLDETAILS_UNSIGNED u{v};
    MIXERCONTROLDETAILS d{sizeof d, l.controlId, 1, 0, sizeof u, &u};
    return mixerSetControlDetails(g_mixer, &d, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) ==
                   MMSYSERR_NOERROR
               ? 1
               : 0;
}

// Undoes the scaling of SetVolumeControl: 10 dB times 0.05 leaves 0.5. Mixer values are divided by
// the line's maximum, so a maximum of 0 is refused. On a 0 result the caller's value is untouched.
extern "C" SFX_API int32_t GetVolumeControl(int32_t line, float* value) {
    if (!value) {
        return 0;
    }
    if (line == 128 || line == 129) {
        float a = line == 128 ? ObjectAttenuation : GlobalLoopAttenuation;
        *value = std::clamp(1.0f - a * 0.05f, 0.0f, 1.0f);
        return 1;
    }
    if (line < 0 || line > 3 || !g_lines[size_t(line)].present) {
        return 0;
    }
    const MixerLine& l = g_lines[size_t(line)];
    MIXERCONTROLDETAILS_UNSIGNED u{0};
    MIXERCONTROLDETAILS d{sizeof d, l.controlId, 1, 0, sizeof u, &u};
    if (mixerGetControlDetailsA(g_mixer, &d, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) !=
            MMSYSERR_NOERROR ||
        l.maximum == 0) {
        return 0;
    }
    *value = float(u.dwValue) / float(l.maximum);
    return 1;
}
