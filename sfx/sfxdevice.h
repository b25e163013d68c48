// Output devices: loading the sound library, the device table, opening a device with its
// primary buffer, the hardware set-up (speakers, listener, limits, mixer lines), volumes.
#pragma once
#include "platform/dsound/dsound.h"

#include <cstdint>

inline constexpr int32_t DSLEVEL_3 = 0x300;
inline constexpr int32_t DSLEVEL_5 = 0x500;

struct DeviceState {
    int32_t level = DSLEVEL_3;
    bool on3D = false;       // 3D switch in effect
    bool onHardware = false; // hardware switch in effect
    IDirectSound3DListener* listener = nullptr;
    DWORD speakerRead = 0; // configuration read at the first set-up (0 = not yet)
    int32_t geometry = 2;  // stereo angle index 0..3
    int32_t capsBits = 0;
    int32_t bufferLimit = 64;
    int32_t loopLimit = 6;
};
extern DeviceState Device;

int Dev_LoadDirectSound(HWND window);
int Dev_HardwareSetup(const WAVEFORMATEX& format);
void Dev_ReleaseDevices();
void Dev_UnloadDirectSound();
void Dev_CloseMixer();
void Dev_ReleaseListener();
// The object and primary buffer of the device in use, null when none.
IDirectSound* Dev_DirectSound();
IDirectSoundBuffer* Dev_Primary();
const DSCAPS* Dev_CurrentCaps();
DWORD Dev_PrimaryCapsFlags();
int Dev_PrimaryFormat(WAVEFORMATEX* out);
// Applies option 3 to the device at once (SetSoundOptions 3); false without a device.
bool Dev_ApplySpeakerOption(int32_t option);
bool Dev_Loaded();
