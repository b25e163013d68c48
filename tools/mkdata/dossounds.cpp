// The DOS builds' sound folder beside the programs: a bank for every output format (made last,
// with every preset of the set), the DIG.INI
// that names the kit's driver file, the driver files themselves, and the virtual disc's track list
// with a few short music tracks.
#include "tools/mkdata/dosbank.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/wavwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kTrackRate = 11025;
constexpr uint32_t kDataTrackMs = 30000;
constexpr uint32_t kMusicTrackMs = 3000;
constexpr int kMusicTracks = 6; // tracks 2..7, as the missions' track table names them

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A short phrase per track: four notes of a chord on the track's own root.
std::vector<int16_t> Music(int track) {
    const double root = 110.0 * std::pow(2.0, (track * 5 % 12) / 12.0);
    const double steps[4] = {1.0, 1.25, 1.5, 2.0};
    std::vector<int16_t> s(size_t(kTrackRate) * kMusicTrackMs / 1000);
    for (size_t i = 0; i < s.size(); i++) {
        double t = double(i) / kTrackRate;
        int note = int(t / (kMusicTrackMs / 4000.0)) & 3;
        double local = std::fmod(t, kMusicTrackMs / 4000.0);
        double v = std::sin(2 * kPi * root * steps[note] * t) * std::exp(-local * 3.0);
        s[i] = int16_t(std::lround(9000.0 * v));
    }
    return s;
}

// The synthesized sample a preset file of the sample set plays first (the shot when it names none).
uint16_t SampleOfPreset(std::span<const uint8_t> prs) {
    static constexpr const char* kWaves[] = {"shot.wav",    "engine.wav", "wind.wav",
                                             "bubbles.wav", "rain.wav",   "birds.wav"};
    const std::string text(prs.begin(), prs.end());
    size_t best = std::string::npos;
    uint16_t sample = 0;
    for (uint16_t i = 0; i < std::size(kWaves); i++) {
        const size_t at = text.find(kWaves[i]);
        if (at < best) {
            best = at;
            sample = i;
        }
    }
    return sample;
}

// Every preset the sample set's preset files name is in the DOS banks too, on the synthesized
// sample its file plays first, so that the DOS builds find every sound the game loads.
void AddGamePresets(const MkData& data, MkBank& bank) {
    const std::string prefix = "Sounds\\";
    const std::string suffix = ".prs";
    for (const auto& [archiveName, archive] : data.archives) {
        for (const SfsFile& f : archive.files) {
            if (f.name.size() <= prefix.size() + suffix.size() ||
                f.name.compare(0, prefix.size(), prefix) != 0 ||
                f.name.compare(f.name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            const std::string name =
                f.name.substr(prefix.size(), f.name.size() - prefix.size() - suffix.size());
            const bool known =
                std::any_of(bank.presets.begin(), bank.presets.end(), [&](const MkBankPreset& p) {
                    return strcasecmp(p.name.c_str(), name.c_str()) == 0;
                });
            if (!known) {
                bank.presets.push_back(
                    {.name = name, .sample = SampleOfPreset(f.data), .priority = 10, .volume = 100});
            }
        }
    }
}

void AddDriver(MkData& data) {
    Mk_AddPlain(data, "SOUND/DIG.INI",
                Bytes("; The sound kit's digital driver: its file in this folder and the card's settings.\r\n"
                      "[Digital]\r\n"
                      "Device = Host audio output\r\n"
                      "Driver = KITOUT.DIG\r\n"
                      "Port   = 220h\r\n"
                      "Irq    = 5\r\n"
                      "Dma8   = 1\r\n"
                      "Dma16  = 5\r\n"));
    // The kit plays through the host: a driver file only has to be there.
    Mk_AddPlain(data, "SOUND/KITOUT.DIG", Bytes("K.U.V. sound kit: host audio output\r\n"));
    Mk_AddPlain(data, "SOUND/KITOUT.REC", Bytes("K.U.V. sound kit: host audio output and recording\r\n"));
}

void AddDisc(MkData& data) {
    std::string list = "; The virtual CD: one line per track, its length in ms and its sound.\r\n"
                       "volume 96\r\n";
    list += "track " + std::to_string(kDataTrackMs) + "\r\n";
    for (int t = 2; t < 2 + kMusicTracks; t++) {
        char wav[32];
        std::snprintf(wav, sizeof wav, "TRACK%02d.WAV", t);
        list += "track " + std::to_string(kMusicTrackMs) + " " + wav + "\r\n";
        Mk_AddPlain(data, std::string("CD/") + wav, Wav_Pcm(1, kTrackRate, 8, Music(t)));
    }
    Mk_AddPlain(data, "CD/TRACKS.TXT", Bytes(list));
}

} // namespace

std::string Mk_VoiceSettings(int autoQuitSimplex, int queueSize, int digitalLineVolume, int micLevel) {
    return " ---- Network phone configuration file ----\n\nAutoQuitSimplex   " +
           std::string(autoQuitSimplex ? "YES" : "NO") + "\nQueueSize         " + std::to_string(queueSize) +
           "\nDigitalLineVolume " + std::to_string(digitalLineVolume) + "\nMicLevel          " +
           std::to_string(micLevel) + "\n";
}

void Mk_DosBanks(MkData& data) {
    for (int bits : {8, 16}) {
        for (uint32_t rate : {11025u, 22050u, 44100u}) {
            MkBank bank = Mk_DosBank(bits, rate);
            AddGamePresets(data, bank);
            char name[32];
            std::snprintf(name, sizeof name, "SOUND/snd%dx%u.bnk", bits / 8, rate / 11000);
            Mk_AddPlain(data, name, Mk_SoundBank(bank));
        }
    }
}

void Mk_DosSounds(MkData& data) {
    AddDriver(data);
    AddDisc(data);
    const std::string voice = Mk_VoiceSettings(1, 600, 100, 3);
    Mk_AddPlain(data, "virovude.cfg",
                std::span(reinterpret_cast<const uint8_t*>(voice.data()), voice.size()));
}
