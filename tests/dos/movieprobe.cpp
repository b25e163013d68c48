// movieprobe DIR [PPM]: the intro movie of a data folder played as the DOS builds play it at
// start-up (sound started, then PlayMovie "INTROR"), in real time,
// in a window when there is a display. Prints what the player did; with PPM it plays the movie
// once more and saves the screen as it was before its last frame. 0 when the whole movie played.
#include "dos/movie.h"
#include "dos/movietest.h"
#include "dos/snddriver.h"
#include "dos/sndsettings.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/video.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char* g_ppm = nullptr;
int g_frames = 0;

// Saves the scan-out (through its DAC) before the movie's last frame.
int SaveBeforeLastFrame() {
    if (++g_frames != 45 || !g_ppm) {
        return 0;
    }
    vdos::Scanout s;
    if (!vdos::GetScanout(&s)) {
        return 0;
    }
    std::FILE* f = std::fopen(g_ppm, "wb");
    if (!f) {
        return 0;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
    for (int y = 0; y < s.height; y++) {
        for (int x = 0; x < s.width; x++) {
            const uint8_t* rgb = s.dac + 3 * s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)];
            const uint8_t px[3] = {uint8_t(rgb[0] * 4), uint8_t(rgb[1] * 4), uint8_t(rgb[2] * 4)};
            std::fwrite(px, 1, 3, f);
        }
    }
    std::fclose(f);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: movieprobe DIR [PPM]\n");
        return 2;
    }
    g_ppm = argc == 3 ? argv[2] : nullptr;
    vdos::Config config;
    config.title = "K.U.V. movie probe";
    vdos::Boot(config);
    // The movie's own output settings: it plays without a restart of the sound (a restart reopens
    // the host's device, and SDL's disk driver would begin its file again).
    SoundSettings settings = g_sndDefaultSettings;
    settings.samplingRate = 11025;
    settings.redbook = 0;
    settings.continuousFX = 0;
    settings.nature = 0;
    if (!Snd_InitSound(0, &settings) || !Snd_SoundAvailable()) {
        std::printf("movieprobe: no sound (status %d)\n", Snd_GetStatus());
        return 1;
    }
    const uint32_t start = vdos::MsCount();
    PlayMovie("INTROR", 0);
    const uint32_t took = vdos::MsCount() - start;
    const AvfTestView v = AVF_TestView();
    SoundSettings after;
    Snd_GetSettings(&after);
    std::printf("movieprobe: %u of %u frames decoded, %u shown, period %u ms, %u audio values fed, %u ms\n",
                v.framesDecoded, v.frameCount, v.framesDisplayed, v.periodMs, v.audioFed, took);
    std::printf("movieprobe: sound back at %d Hz %d-bit\n", after.samplingRate, after.bitsPerSample);
    if (g_ppm) {
        std::FILE* f = std::fopen(vdos::HostPath("INTROR.AVF").c_str(), "rb");
        if (f) {
            AVF_Play(f, nullptr, {}, SaveBeforeLastFrame, 0);
            std::fclose(f);
        }
    }
    DoneSound();
    vdos::Shutdown();
    const bool whole = v.frameCount > 0 && v.framesDecoded == v.frameCount;
    std::printf("movieprobe: %s\n", whole ? "done" : "cut short");
    return whole ? 0 : 1;
}
