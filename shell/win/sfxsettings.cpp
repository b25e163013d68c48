// The sound settings: the file's sound section, the volumes and sound card screens (31 and 32),
// and the settings brought into force through the sound-effects library.
#include "shell/win/sfxsettings.h"

#include "base/cfgline.h"
#include "base/error.h"
#include "common/cp866.h"
#include "menus/kit/menus.h"
#include "menus/shared/menuscreens.h"
#include "shell/shared/cdmusic.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/sfxclient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Carries the sound settings between the settings file, the sound library and two menu screens.
// Sound_SetParam collects the file's values in SndFromFile, and Snd_ApplyFileSettings then moves
// them to SndInForce and calls SetSound. SetSound hands them to the library, reads back what it
// accepted and keeps a copy in SndApplied. The menus edit SndInForce directly, and
// Sound_GetNextParam turns the same record back into text.
WinSoundSettings SndInForce;
// The settings as they stood at the end of the last SetSound that had a library. A difference in
// sampling rate or 3D mode tells SetSound to reset the hardware.
WinSoundSettings SndApplied;
// Holds file values until Snd_ApplyFileSettings takes them, after which it returns to defaults.
WinSoundSettings SndFromFile;
// The highest 3D mode the hardware allows, 0 to 2 as in kS3DModes. SetSound works it out and
// CardChange limits the choice by it.
int Snd3DCapability = 0;

namespace {

// Decides which way volumes travel in SetSound: true sends ours to the library, false takes the
// library's. Any call of Sound_SetParam sets it, whatever the key.
bool g_volumesFromFile = false;
// The next parameter Sound_GetNextParam will give out.
int g_nextParam = 0;

// These values index kParamNames and set the order in which parameters are given out, so both
// lists must change together.
enum : int {
    P_VOLUMEMASTER,
    P_VOLUMECD,
    P_VOLUMEFX,
    P_VOLUMENATURE,
    P_REDBOOK,
    P_CONTINUOUSFX,
    P_NATURE,
    P_REVERSESTEREO,
    P_S3DMODE,
    P_SPEAKERTYPE,
    P_SPEAKERGEOMETRY,
    P_REVERBERATION,
    P_ALLSOUNDS3D,
    P_PHONEMODE,
    P_PHONENEMIT,
    P_SAMPLINGRATE,
    P_BITSPERSAMPLE,
    P_USESTEREO,
    P_COUNT,
};
// The array's size follows P_COUNT, which rejects a surplus name, but a forgotten one would only
// leave a null pointer at the end.
constexpr std::array<const char*, P_COUNT> kParamNames = {
    "VolumeMaster", "VolumeCD",      "VolumeFX",   "VolumeNature", "Redbook",         "ContinuousFX",
    "Nature",       "ReverseStereo", "S3DMode",    "SpeakerType",  "SpeakerGeometry", "Reverberation",
    "AllSounds3D",  "PhoneMode",     "PhoneNEmit", "SamplingRate", "BitsPerSample",   "UseStereo"};
// A name's place is the stored s3dMode, so reordering the names would change the meaning of the
// stored numbers.
constexpr std::array<const char*, 3> kS3DModes = {"NONE", "Software", "Accelerated"};
constexpr std::array<const char*, 5> kSpeakerTypes = {"Default", "Speakers", "Headphones", "Quad",
                                                      "DolbySurround"};
constexpr std::array<const char*, 5> kSpeakerGeometries = {"Default", "Min", "Narrow", "Wide", "Max"};

// The library's volume controls of the four volumes.
enum : int { VC_MASTER = 0, VC_CD = 1, VC_FX = 128, VC_NATURE = 129 };
// The library's options and special effects.
enum : int { OPT_3DMODE = 1, OPT_SWAP = 2, OPT_SPEAKER = 3, OPT_ALL3D = 4, OPT_REVERB = 5 };
enum : int { FX_CONTINUOUS = 16, FX_NATURE = 17 };

// Gives null for an index outside the table, which Sound_GetNextParam uses to detect a value
// without a name.
template <size_t N> const char* NameAt(const std::array<const char*, N>& names, int i) {
    return i >= 0 && i < int(N) ? names[size_t(i)] : nullptr;
}

// The place of a name of the sound section in its table, -1 for none: a key and a named value are
// both words of the file's line and are found alike, as every key of the settings files is.
template <size_t N> int IndexOfName(const std::array<const char*, N>& names, const char* text) {
    const auto at =
        std::find_if(names.begin(), names.end(), [&](const char* name) { return Cfg_SameName(name, text); });
    return at == names.end() ? -1 : int(at - names.begin());
}

int32_t Bool(int v) {
    return v != 0 ? 1 : 0;
}

// Any nonzero value of on sets the bit, so callers may pass a raw number from the file or the
// library.
void SetFlag(int32_t& flags, int32_t bit, int on) {
    flags = on ? (flags | bit) : (flags & ~bit);
}

// A whole number of the file, or false when the text holds none.
bool ReadInt(const char* text, int32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // No digits at all leaves end at the start of the text. Trailing text is accepted, so "12abc"
    // reads as 12. On failure out keeps its value.
    if (end == text || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    out = int32_t(v);
    return true;
}

// A volume from the library's fraction: trunc(15 f + 0.4), 0 for f <= 0.
int32_t VolumeOfFraction(float f) {
    // The 0.4 makes up for rounding loss in the fraction: volume 7 is sent as 7/15 and comes back
    // as about 7.4, cut to 7. It is not rounding to the nearest, since 0.5 gives 7.9 and also
    // becomes 7.
    return f <= 0.0f ? 0 : std::min(int32_t(15.0f * f + 0.4f), int32_t(15));
}

// Takes the library's value of a volume control when it gives one.
void RefreshVolume(const SoundLibrary* lib, int control, int32_t& volume) {
    float f = 0.0f;
    if (lib != nullptr && lib->GetVolumeControl(control, &f) != 0) {
        volume = VolumeOfFraction(f);
    }
}

} // namespace

void Sound_ResetSettings() {
    SndInForce = SndApplied = SndFromFile = WinSoundSettings{};
    Snd3DCapability = 0;
    g_volumesFromFile = false;
}

const char* GetParamName(int i) {
    return NameAt(kParamNames, i);
}
const char* GetStr_S3DMode(int i) {
    return NameAt(kS3DModes, i);
}
const char* GetStr_SpeakerType(int i) {
    return NameAt(kSpeakerTypes, i);
}
const char* GetStr_SpeakerGeometry(int i) {
    return NameAt(kSpeakerGeometries, i);
}

// Stores one key and value of the file in SndFromFile. The value is tried as a number once, up
// front, and each case then picks the rule for its field. An unknown key or an unusable value
// leaves the fields as they were.
void Sound_SetParam(const char* key, const char* value) {
    g_volumesFromFile = true;
    WinSoundSettings& s = SndFromFile;
    const int p = IndexOfName(kParamNames, key);
    int32_t v = 0;
    const bool number = ReadInt(value, v);
    // Volumes outside 0..15 are ignored, not clipped: 16 keeps the earlier value.
    auto volume = [&](int32_t& field) {
        if (number && v >= 0 && v <= 15) {
            field = v;
        }
    };
    // The caller passes the value already converted; it is stored only when the text held a
    // number, since v is otherwise just the initial 0.
    auto plain = [&](int32_t& field, int32_t taken) {
        if (number) {
            field = taken;
        }
    };
    // An unknown name arrives as -1 and is dropped.
    auto named = [&](int32_t& field, int index) {
        if (index >= 0) {
            field = index;
        }
    };
    switch (p) {
    case P_VOLUMEMASTER:
        volume(s.masterVolume);
        break;
    case P_VOLUMECD:
        volume(s.cdVolume);
        break;
    case P_VOLUMEFX:
        volume(s.fxVolume);
        break;
    case P_VOLUMENATURE:
        volume(s.natureVolume);
        break;
    case P_REDBOOK:
        plain(s.cdMusic, Bool(v));
        if (Snd_SoundAvailable()) {
            SetCD();
        }
        break;
    case P_CONTINUOUSFX:
        plain(s.continuousFX, Bool(v));
        break;
    case P_NATURE:
        plain(s.nature, Bool(v));
        break;
    case P_REVERSESTEREO:
        plain(s.swapChannels, Bool(v));
        break;
    case P_S3DMODE:
        named(s.s3dMode, IndexOfName(kS3DModes, value));
        break;
    case P_SPEAKERTYPE:
        named(s.speakerType, IndexOfName(kSpeakerTypes, value));
        break;
    case P_SPEAKERGEOMETRY:
        named(s.speakerGeometry, IndexOfName(kSpeakerGeometries, value));
        break;
    case P_REVERBERATION:
        // The two flags share one field, so they go through SetFlag and leave each other alone.
        if (number) {
            SetFlag(s.flags, SND_REVERB, v);
        }
        break;
    case P_ALLSOUNDS3D:
        if (number) {
            SetFlag(s.flags, SND_ALL3D, v);
        }
        break;
    case P_PHONEMODE:
        plain(s.phoneMode, v);
        break;
    case P_PHONENEMIT:
        plain(s.phoneEmitters, v);
        break;
    case P_SAMPLINGRATE:
        plain(s.samplingRate, v);
        break;
    case P_BITSPERSAMPLE:
        plain(s.bitsPerSample, v);
        break;
    case P_USESTEREO:
        plain(s.useStereo, Bool(v));
        break;
    default:
        break;
    }
}

// Must be called before each pass over the parameters, because the position is kept between calls
// and stays at the end after a full pass.
void Sound_GetParamStart() {
    g_nextParam = 0;
}

// Gives out one parameter of SndInForce per call and returns false, with both pointers untouched,
// once all have been given.
bool Sound_GetNextParam(const char** key, const char** value) {
    if (g_nextParam >= P_COUNT) {
        return false;
    }
    // One buffer serves all numeric values, so a caller must use or copy the text before the next
    // call. Sixteen bytes hold the longest 32-bit number, 11 characters and the terminator.
    static char text[16];
    const WinSoundSettings& s = SndInForce;
    const int p = g_nextParam++;
    const char* named = nullptr;
    int32_t n = 0;
    switch (p) {
    case P_VOLUMEMASTER:
        n = s.masterVolume;
        break;
    case P_VOLUMECD:
        n = s.cdVolume;
        break;
    case P_VOLUMEFX:
        n = s.fxVolume;
        break;
    case P_VOLUMENATURE:
        n = s.natureVolume;
        break;
    case P_REDBOOK:
        n = Bool(s.cdMusic);
        break;
    case P_CONTINUOUSFX:
        n = Bool(s.continuousFX);
        break;
    case P_NATURE:
        n = Bool(s.nature);
        break;
    case P_REVERSESTEREO:
        n = Bool(s.swapChannels);
        break;
    case P_S3DMODE:
        named = GetStr_S3DMode(s.s3dMode);
        break;
    case P_SPEAKERTYPE:
        named = GetStr_SpeakerType(s.speakerType);
        break;
    case P_SPEAKERGEOMETRY:
        named = GetStr_SpeakerGeometry(s.speakerGeometry);
        break;
    case P_REVERBERATION:
        // The masked flag may be a value other than 1; Bool makes it 0 or 1 for the file.
        n = Bool(s.flags & SND_REVERB);
        break;
    case P_ALLSOUNDS3D:
        n = Bool(s.flags & SND_ALL3D);
        break;
    case P_PHONEMODE:
        n = s.phoneMode;
        break;
    case P_PHONENEMIT:
        n = s.phoneEmitters;
        break;
    case P_SAMPLINGRATE:
        n = s.samplingRate;
        break;
    case P_BITSPERSAMPLE:
        n = s.bitsPerSample;
        break;
    default:
        n = Bool(s.useStereo);
        break;
    }
    if (p == P_S3DMODE || p == P_SPEAKERTYPE || p == P_SPEAKERGEOMETRY) {
        // a value no name stands for (never read from a file) is written as the first name
        *value = named != nullptr ? named : "Default";
        if (named == nullptr && p == P_S3DMODE) {
            *value = kS3DModes[0];
        }
    } else {
        std::snprintf(text, sizeof text, "%d", n);
        *value = text;
    }
    *key = kParamNames[size_t(p)];
    return true;
}

int Sound_CDMusicOn() {
    return SndInForce.cdMusic != 0 ? 1 : 0;
}

// Brings SndInForce into force and returns 1 in every case. Without a library it leaves early and
// g_volumesFromFile stays set, so volumes from the file are still sent by a later call that finds
// one.
int SetSound(int force) {
    const SoundLibrary* lib = Sound_Library();
    WinSoundSettings& s = SndInForce;
    if (lib == nullptr) {
        return 1;
    }
    // These two settings reach the library only in the forced branch, so a change in either forces
    // it.
    if (s.samplingRate != SndApplied.samplingRate || s.s3dMode != SndApplied.s3dMode) {
        force = 1;
    }
    lib->SetSoundOptions(OPT_SPEAKER, s.speakerType);
    lib->SetSoundOptions(OPT_SWAP, s.swapChannels);
    lib->SetSoundOptions(OPT_ALL3D, Bool(s.flags & SND_ALL3D));
    lib->SetSoundOptions(OPT_REVERB, Bool(s.flags & SND_REVERB));
    if (force) {
        lib->SetSoundOptions(OPT_3DMODE, s.s3dMode);
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        // The output is 16-bit stereo at every rate: 2 channels of 2 bytes make a block of 4, and
        // 22050 blocks a second make 88200 bytes.
        format.nChannels = 2;
        format.nSamplesPerSec = DWORD(s.samplingRate);
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = DWORD(s.samplingRate) * 4;
        lib->ResetSoundHardware(&format);
    }
    // The library may settle on something other than what was asked, so its answers replace our
    // values and the menus show what is really in use.
    s.speakerType = lib->GetSoundOptions(OPT_SPEAKER);
    s.swapChannels = lib->GetSoundOptions(OPT_SWAP);
    SetFlag(s.flags, SND_ALL3D, lib->GetSoundOptions(OPT_ALL3D));
    SetFlag(s.flags, SND_REVERB, lib->GetSoundOptions(OPT_REVERB));
    s.s3dMode = lib->GetSoundOptions(OPT_3DMODE);
    const int32_t caps = lib->GetHardwareCaps();
    // Bit 4 wins over bit 2, so caps of 6 give 2 and caps of 2 give 1.
    Snd3DCapability = (caps & 4) ? 2 : ((caps & 2) ? 1 : 0);
    lib->SetSpecialFX(FX_CONTINUOUS, s.continuousFX);
    lib->SetSpecialFX(FX_NATURE, s.nature);
    // Volumes just read from the file are sent as fifteenths: 12 becomes 0.8. Otherwise the master
    // and CD volumes are taken from the library, so a change made outside this code is not
    // overwritten.
    if (g_volumesFromFile) {
        lib->SetVolumeControl(VC_MASTER, float(s.masterVolume) / 15.0f);
        lib->SetVolumeControl(VC_CD, float(s.cdVolume) / 15.0f);
        lib->SetVolumeControl(VC_FX, float(s.fxVolume) / 15.0f);
        lib->SetVolumeControl(VC_NATURE, float(s.natureVolume) / 15.0f);
    } else {
        RefreshVolume(lib, VC_MASTER, s.masterVolume);
        RefreshVolume(lib, VC_CD, s.cdVolume);
    }
    SetCD();
    // Copied after the values are read back. An earlier copy would keep a refused 3D mode, differ
    // from SndInForce and force a hardware reset on the next call.
    SndApplied = s;
    g_volumesFromFile = false;
    return 1;
}

// Call this after the file's sound section has gone through Sound_SetParam. The whole record is
// replaced, so keys the file did not give take their defaults, not the values in force before.
void Snd_ApplyFileSettings() {
    SndInForce = SndFromFile;
    SetSound(1);
    SndFromFile = WinSoundSettings{};
}

// ---- The two screens' item providers

namespace {

// Both screens have seven rows, which is why they share VolCount.
constexpr int ROWS = 7;
// Shared text for the slider; the next slider built overwrites it.
char g_value[32];

const char* YesNo(int v) {
    return v ? CP866("Да") : CP866("Нет");
}

// Nonzero when sound is unavailable; both screens then disable their rows and show empty values.
int Off() {
    return Snd_SoundAvailable() ? 0 : 1;
}

// Volumes screen.
struct VolumeRow {
    // Names the setting by member pointer, so one piece of code can show and change all four
    // volumes.
    int32_t WinSoundSettings::*field;
    int control;
};
// The order must follow rows 0 to 3 of the volumes screen, as the row number is the index here.
constexpr std::array<VolumeRow, 4> kVolumes = {{
    {&WinSoundSettings::masterVolume, VC_MASTER},
    {&WinSoundSettings::cdVolume, VC_CD},
    {&WinSoundSettings::fxVolume, VC_FX},
    {&WinSoundSettings::natureVolume, VC_NATURE},
}};

const char* VolTitle() {
    return CP866("Регулировка громкости звуков");
}
int VolCount() {
    return ROWS;
}
int VolInfo(int i) {
    // The gap flag on row 4 sets the switches apart from the four volumes.
    return (Off() ? MENU_ITEM_DISABLED : 0) | (i == 4 ? MENU_ITEM_GAP : 0);
}
const char* VolName(int i) {
    static const std::array<const char*, ROWS> names = {
        CP866("Общая громкость"), CP866("Громкость CD"),   CP866("Громкость FX"), CP866("Громкость природы"),
        CP866("CD музыка"),       CP866("Непрерывные FX"), CP866("Звуки природы")};
    return i >= 0 && i < ROWS ? names[size_t(i)] : "";
}
const char* VolValue(int i) {
    if (Off() || i < 0 || i >= ROWS) {
        return "";
    }
    WinSoundSettings& s = SndInForce;
    if (i < 4) {
        // both kinds are read back only when the library answers: a missing mixer keeps the value
        RefreshVolume(Sound_Library(), kVolumes[size_t(i)].control, s.*kVolumes[size_t(i)].field);
        return BuildSlider(g_value, s.*kVolumes[size_t(i)].field, 16);
    }
    return YesNo(i == 4 ? s.cdMusic : (i == 5 ? s.continuousFX : s.nature));
}
// Returns 1 when the setting changed and 0 when the row, the library or the limit did not allow
// it. Changes reach the library at once, without waiting for SetSound.
int VolChange(int i, int dir) {
    const SoundLibrary* lib = Sound_Library();
    if (lib == nullptr || i < 0 || i >= ROWS) {
        return 0;
    }
    WinSoundSettings& s = SndInForce;
    if (i < 4) {
        int32_t& v = s.*kVolumes[size_t(i)].field;
        // A negative dir lowers the volume and all others raise it. At 15 a raise gives 16 and is
        // refused, leaving the volume alone.
        const int32_t next = v + (dir < 0 ? -1 : 1);
        if (next < 0 || next > 15) {
            return 0;
        }
        v = next;
        lib->SetVolumeControl(kVolumes[size_t(i)].control, float(v) / 15.0f);
        return 1;
    }
    if (i == 4) {
        s.cdMusic = !s.cdMusic;
        // The flag must be flipped first if SetCD is to act on the new choice.
        SetCD();
    } else if (i == 5) {
        s.continuousFX = !s.continuousFX;
        lib->SetSpecialFX(FX_CONTINUOUS, s.continuousFX);
    } else {
        s.nature = !s.nature;
        lib->SetSpecialFX(FX_NATURE, s.nature);
    }
    return 1;
}

// Sound card screen.
const char* CardTitle() {
    return CP866("Настройка звуковой карты");
}
// Works out which rows can be used from the settings in force, so changing the rate or the 3D mode
// opens or closes other rows. CardChange asks it too, and a disabled row cannot be changed.
int CardInfo(int i) {
    const WinSoundSettings& s = SndInForce;
    int info = (i == 2 || i == 4 || i == 5) ? MENU_ITEM_GAP : 0;
    // Row 3, the reverberation setting, is shown but can never be changed from this screen.
    bool off = Off() != 0 || i == 3;
    // Below 22050 Hz the 3D mode, playback and all-sounds-3D rows are closed; with the 3D mode at
    // 0 the last two are closed as well.
    if (s.samplingRate < 22050 && (i == 1 || i == 2 || i == 4)) {
        off = true;
    }
    if (s.s3dMode == 0 && (i == 2 || i == 4)) {
        off = true;
    }
    return info | (off ? MENU_ITEM_DISABLED : 0);
}
const char* CardName(int i) {
    static const std::array<const char*, ROWS> names = {
        CP866("Качество"),     CP866("Режим 3D sound"),  CP866("Воспроизведение"), CP866("Звуковая среда"),
        CP866("Все звуки 3D"), CP866("Поменять каналы"), CP866("Сетевой телефон")};
    return i >= 0 && i < ROWS ? names[size_t(i)] : "";
}
const char* CardValue(int i) {
    if (Off() || i < 0 || i >= ROWS) {
        return "";
    }
    static const std::array<const char*, 3> modes = {CP866("не использовать"), CP866("программный"),
                                                     CP866("ускоритель")};
    static const std::array<const char*, 5> speakers = {CP866("по умолчанию"), CP866("колонки"),
                                                        CP866("наушники"), CP866("квадро"), "Dolby surround"};
    const WinSoundSettings& s = SndInForce;
    switch (i) {
    case 0:
        // The rate is sorted into bands, so an unusual value from the file still gets a label:
        // 32000 shows as 22 kHz.
        return s.samplingRate >= 44100 ? "44 kHz" : (s.samplingRate >= 22050 ? "22 kHz" : "11 kHz");
    case 1:
        // Clamped because the numbers can come back from the library, and the index must stay
        // inside the table.
        return modes[size_t(std::clamp(s.s3dMode, 0, 2))];
    case 2:
        return speakers[size_t(std::clamp(s.speakerType, 0, 4))];
    case 3:
        return YesNo(s.flags & SND_REVERB);
    case 4:
        return YesNo(s.flags & SND_ALL3D);
    case 5:
        return YesNo(s.swapChannels);
    default:
        return s.phoneMode != 0 ? CP866("Включен") : CP866("Выключен");
    }
}
// Apart from the channel swap, which is sent at once, changes stay in SndInForce; rate, 3D mode,
// speakers and the 3D flag reach the library when SetSound next runs.
int CardChange(int i, int dir) {
    const SoundLibrary* lib = Sound_Library();
    if (lib == nullptr || (CardInfo(i) & MENU_ITEM_DISABLED)) {
        return 0;
    }
    WinSoundSettings& s = SndInForce;
    switch (i) {
    case 0:
        // The rate moves along 11025, 22050 and 44100 and stops at the ends. An odd rate snaps to
        // one of these.
        if (dir > 0) {
            s.samplingRate = s.samplingRate < 22050 ? 22050 : 44100;
        } else {
            s.samplingRate = s.samplingRate > 22050 ? 22050 : 11025;
        }
        return 1;
    case 1:
        // The step is held to 0..2 and then to the hardware's limit: with a capability of 1,
        // raising mode 1 gives 2 and is cut back to 1.
        s.s3dMode = std::min(std::clamp(s.s3dMode + (dir > 0 ? 1 : -1), 0, 2), Snd3DCapability);
        return 1;
    case 2:
        s.speakerType = std::clamp(s.speakerType + (dir > 0 ? 1 : -1), 0, 4);
        return 1;
    case 4:
        SetFlag(s.flags, SND_ALL3D, !(s.flags & SND_ALL3D));
        return 1;
    case 5:
        s.swapChannels = !s.swapChannels;
        lib->SetSoundOptions(OPT_SWAP, s.swapChannels);
        return 1;
    case 6:
        // Switches between 0 and 2; any other nonzero mode from the file counts as on and goes to
        // 0 first.
        s.phoneMode = s.phoneMode != 0 ? 0 : 2;
        return 1;
    default:
        return 0;
    }
}

constexpr MenuItemOps kVolumeOps = {.GetTitle = VolTitle,
                                    .GetNumItems = VolCount,
                                    .GetItemInfo = VolInfo,
                                    .GetItemName = VolName,
                                    .GetItemValue = VolValue,
                                    .ChangeItemValue = VolChange,
                                    .Summary = MenuItem_NoSummary};
// Uses the volume screen's row counter, so a different number of rows here needs a counter of its
// own.
constexpr MenuItemOps kCardOps = {.GetTitle = CardTitle,
                                  .GetNumItems = VolCount,
                                  .GetItemInfo = CardInfo,
                                  .GetItemName = CardName,
                                  .GetItemValue = CardValue,
                                  .ChangeItemValue = CardChange,
                                  .Summary = MenuItem_NoSummary};
// Place 0 is the volumes screen and place 1 the sound card screen; the mS_ and mH_ functions below
// pass these numbers.
constexpr std::array<MenuItemProvider, 2> kProviders = {{{&kVolumeOps}, {&kCardOps}}};

void mS_SoundAny(MenuScreen* row, int which) {
    MenuShow_Base(row, Sound_GetMenu(which));
}

int mH_SoundAny(MenuScreen* row, int which, int code, int32_t* sound) {
    // Esc is caught before the common handler. Snd_BeforeExitMenu runs while CurMenu still names
    // the sound screen, and only then does the options menu become current.
    if (code == MK_ESC) {
        Snd_BeforeExitMenu();
        CurMenu = MENU_OPTIONS;
        return MR_STAY;
    }
    return MenuHandle_Base(row, Sound_GetMenu(which), code, sound);
}

} // namespace

// Accepts 0 and 1; other values are reported as an internal error. The pointer refers to a
// constant table and stays valid throughout the run.
const MenuItemProvider* Sound_GetMenu(int which) {
    if (which < 0 || which >= int(kProviders.size())) {
        InternalERROR("Attempt to access invalid menu item");
    }
    return &kProviders[size_t(which)];
}

// These four functions give each screen the plain signature without a screen number and fill that
// number in.
void mS_Sound1(MenuScreen* row) {
    mS_SoundAny(row, 0);
}
int mH_Sound1(MenuScreen* row, int code, int32_t* sound) {
    return mH_SoundAny(row, 0, code, sound);
}
void mS_Sound2(MenuScreen* row) {
    mS_SoundAny(row, 1);
}
int mH_Sound2(MenuScreen* row, int code, int32_t* sound) {
    return mH_SoundAny(row, 1, code, sound);
}
