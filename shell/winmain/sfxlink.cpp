// The sound client's library in the programs: the exports of libsfx.so, which the programs link.
#include "shell/shared/sfxclient.h"

namespace {

const SoundLibrary kSfx = {
    .Sound_Startup = Sound_Startup,
    .Sound_Shutdown = Sound_Shutdown,
    .ResetSoundHardware = ResetSoundHardware,
    .Sounds_On = Sounds_On,
    .Sounds_Off = Sounds_Off,
    .SetExternalHandler = SetExternalHandler,
    .SetSoundOptions = SetSoundOptions,
    .GetSoundOptions = GetSoundOptions,
    .GetHardwareCaps = GetHardwareCaps,
    .SetSpecialFX = SetSpecialFX,
    .LoadSoundFX = LoadSoundFX,
    .PlaySoundFX = PlaySoundFX,
    .SetSoundListener = SetSoundListener,
    .CreateSoundObject = CreateSoundObject,
    .DeleteSoundObject = DeleteSoundObject,
    .DeleteAllSoundObjects = DeleteAllSoundObjects,
    .PauseSoundObjects = PauseSoundObjects,
    .LoadGlobalSoundFX = LoadGlobalSoundFX,
    .ClearGlobalLoopFX = ClearGlobalLoopFX,
    .SetVolumeControl = SetVolumeControl,
    .GetVolumeControl = GetVolumeControl,
};

} // namespace

void Sound_LinkSfx() {
    Sound_UseLibrary(&kSfx);
}
