// sndprobe DIR SECONDS: the DOS sound layer on a data folder in real time: sound started with the
// default settings, a mission's marks loaded, the wind as background, random CD tracks of 2..7,
// and a shot every half second on the first effect voice. Prints what it sees; 0 when all ran.
#include "dos/sndbank.h"
#include "dos/sndcd.h"
#include "dos/sndchan.h"
#include "dos/snddriver.h"
#include "dos/sndsettings.h"
#include "platform/soundkit/soundkit.h"
#include "platform/vdos/vdos.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A one-shot of a loaded preset on the first effect voice.
void Shot(int32_t preset) {
    const SoundPreset* p = Snd_Preset(preset);
    const SoundSample* s = p ? Snd_Sample(p->sample) : nullptr;
    KitSample* voice = Snd_GetEffectVoice(nullptr);
    if (!s || !s->data || !voice) {
        return;
    }
    AIL_init_sample(voice);
    AIL_set_sample_address(voice, s->data, s->length);
    AIL_set_sample_type(voice, s->format & 3, s->format & 1);
    AIL_set_sample_playback_rate(voice, int32_t(s->rate));
    AIL_set_sample_volume(voice, p->volume);
    AIL_start_sample(voice);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: sndprobe DIR SECONDS\n");
        return 2;
    }
    const uint32_t seconds = uint32_t(std::atoi(argv[2]));
    vdos::Config config;
    config.headless = true;
    vdos::Boot(config);
    SoundSettings settings = g_sndDefaultSettings;
    settings.volumeCD = 15;
    if (!InitSound(0, &settings) || !Snd_SoundAvailable()) {
        std::printf("sndprobe: no sound (status %d)\n", Snd_GetStatus());
        return 1;
    }
    InitLoadSounds(0);
    const int32_t shot = LoadSoundByName("shot");
    LoadCyclicSoundFX("engine");
    SetBackgroundFX(0, "wind", 0);
    DoneLoadSounds();
    PlayCD(2, 7);
    int32_t rate = 0;
    Snd_GetEffectVoice(&rate);
    std::printf("sndprobe: bank %s, output %d Hz, %d modes\n", Snd_BankName(), rate, Snd_GetModeCount());
    const uint32_t start = vdos::MsCount();
    uint32_t nextShot = start;
    int lastTrack = -1;
    while (vdos::MsCount() - start < seconds * 1000) {
        RefreshSoundSources();
        SetEnvironmentFX(0);
        if (vdos::MsCount() >= nextShot) {
            Shot(shot);
            nextShot += 500;
        }
        if (Snd_CDTrack() != lastTrack) {
            lastTrack = Snd_CDTrack();
            std::printf("sndprobe: CD track %d\n", lastTrack);
        }
        vdos::DelayMs(10);
    }
    std::printf("sndprobe: %u game ticks, wind %s\n", Snd_GameTicks(),
                AIL_sample_status(Snd_Channels().background[0].sample) == KitSamplePlaying ? "playing"
                                                                                           : "silent");
    FreeSound();
    DoneSound();
    vdos::Shutdown();
    std::printf("sndprobe: done\n");
    return 0;
}
