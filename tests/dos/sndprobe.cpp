// sndprobe DIR SECONDS: the DOS sound layer on a data folder in real time: sound started with the
// default settings, a mission's marks loaded, the wind as background, random CD tracks of 2..7,
// an engine circling the listener and a shot every half second beside it, the listener updated
// every 10 ms as the camera does. Prints what it sees; 0 when all ran.
#include "dos/sndbank.h"
#include "dos/sndcd.h"
#include "dos/sndchan.h"
#include "dos/snddriver.h"
#include "dos/sndfx.h"
#include "dos/sndsettings.h"
#include "platform/soundkit/soundkit.h"
#include "platform/vdos/vdos.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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
    if (!Snd_InitSound(0, &settings) || !Snd_SoundAvailable()) {
        std::printf("sndprobe: no sound (status %d)\n", Snd_GetStatus());
        return 1;
    }
    InitLoadSounds(0);
    const int32_t shot = LoadSoundByName("shot");
    const int32_t engine = LoadCyclicSoundFX("engine");
    Snd_SetBackgroundFX(0, "wind", 0);
    DoneLoadSounds();
    PlayCD(2, 7);
    int32_t rate = 0;
    Snd_GetEffectVoice(&rate);
    std::printf("sndprobe: bank %s, output %d Hz, %d modes\n", Snd_BankName(), rate, Snd_GetModeCount());
    // 16.16 map units: the engine circles 20 units away.
    constexpr int32_t kUnit = 65536;
    int32_t enginePosition[2] = {20 * kUnit, 0};
    const int32_t loop = AddCyclicSoundFX(engine, enginePosition);
    const uint32_t start = vdos::MsCount();
    uint32_t nextShot = start;
    int lastTrack = -1;
    int shots = 0;
    while (vdos::MsCount() - start < seconds * 1000) {
        const double t = (vdos::MsCount() - start) / 1000.0;
        enginePosition[0] = int32_t(20 * kUnit * std::cos(t));
        enginePosition[1] = int32_t(20 * kUnit * std::sin(t));
        SetEarsPosition(0, 0, 0, 0);
        RefreshSoundSources();
        Snd_SetEnvironmentFX(0);
        if (vdos::MsCount() >= nextShot) {
            shots += SoundFX(shot, 0, 5 * kUnit, 3 * kUnit, 0) == 1 ? 1 : 0;
            nextShot += 500;
        }
        if (Snd_CDTrack() != lastTrack) {
            lastTrack = Snd_CDTrack();
            std::printf("sndprobe: CD track %d\n", lastTrack);
        }
        vdos::DelayMs(10);
    }
    std::printf(
        "sndprobe: %u game ticks, wind %s, engine %s, %d shots queued\n", Snd_GameTicks(),
        AIL_sample_status(Snd_Channels().background[0].sample) == KitSamplePlaying ? "playing" : "silent",
        AIL_sample_status(Snd_Channels().cyclic[0].sample) == KitSamplePlaying ? "playing" : "silent", shots);
    DelCyclicSoundFX(loop);
    FreeSound();
    DoneSound();
    vdos::Shutdown();
    std::printf("sndprobe: done\n");
    return 0;
}
