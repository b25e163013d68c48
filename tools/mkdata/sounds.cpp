// The sound library's data: synthesized WAV samples (PCM and IMA ADPCM) and their presets,
// in the archive kuv2w.sfs under "Sounds\".
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/wavwriter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Computes six short signals from formulas and stores them as WAV files, together with the presets
// that play them, in one archive. The generators take a sample rate and return 16-bit samples,
// interleaved for stereo; Mk_SoundSignals hands these out uncoded, while Mk_Sounds passes them to
// the WAV writers. Noise starts from fixed seeds, so repeated calls give the same samples. Most
// presets are copies of a few base presets with another pitch, so a base must be complete before
// it is copied, and a change to it reaches its copies.
constexpr char kArchive[] = "kuv2w.sfs";
constexpr double kPi = 3.14159265358979323846;

// A small fixed-seed generator of its own, so the sounds never depend on the game's.
struct Noise {
    // The state wraps modulo 2^32 by unsigned arithmetic, which the sequence relies on; a signed
    // type would overflow.
    uint32_t state;
    double Next() {
        state = state * 1664525u + 1013904223u;
        // Reading the state as signed and dividing by 2^31 gives -1.0 up to, but not including,
        // 1.0.
        return double(int32_t(state)) / 2147483648.0;
    }
};

// Limits before rounding, so the conversion to 16 bits cannot overflow. The range is symmetric:
// -32768 is not produced.
int16_t Clip(double v) {
    return int16_t(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v))));
}

std::vector<int16_t> Shot(uint32_t rate) {
    Noise n{12345};
    // 0.3 seconds, 6615 samples at 22050. The decay has come down to exp(-4.2), about 1.5 percent,
    // at the end, so the cut is hardly heard.
    std::vector<int16_t> s(rate * 3 / 10);
    for (size_t i = 0; i < s.size(); i++) {
        double t = double(i) / rate;
        s[i] = Clip(30000.0 * n.Next() * std::exp(-t * 14.0));
    }
    return s;
}

// Exactly one second of a 55 Hz sawtooth with a 110 Hz sine. Both complete whole periods, so the
// end meets the start when the sound is repeated. The peaks stay within 16000, clear of Clip's
// limits.
std::vector<int16_t> Engine(uint32_t rate) {
    std::vector<int16_t> s(rate);
    for (size_t i = 0; i < s.size(); i++) {
        double phase = std::fmod(double(i) * 55.0 / rate, 1.0); // 55 Hz: whole periods in one second
        s[i] = Clip(12000.0 * (2.0 * phase - 1.0) + 4000.0 * std::sin(2 * kPi * 110.0 * i / rate));
    }
    return s;
}

std::vector<int16_t> Wind(uint32_t rate) {
    Noise n{777};
    std::vector<int16_t> s(rate * 2);
    double low = 0;
    for (size_t i = 0; i < s.size(); i++) {
        // A one-pole low-pass: low moves a twentieth of the way to each new noise value, which
        // removes the hiss. It also takes away much of the amplitude, hence the gain of 60000
        // below, with Clip holding any peak.
        low += (n.Next() - low) * 0.05;
        // The swell runs between 0.2 and 1.0 with a period of two seconds, the length of the
        // buffer, so it too joins up at the end.
        double swell = 0.6 + 0.4 * std::sin(2 * kPi * 0.5 * i / rate);
        s[i] = Clip(60000.0 * low * swell);
    }
    return s;
}

std::vector<int16_t> Bubbles(uint32_t rate) {
    std::vector<int16_t> s(rate / 2);
    for (size_t i = 0; i < s.size(); i++) {
        // t starts again every 0.125 seconds, giving four bubbles in the half second.
        double t = std::fmod(double(i) / rate, 0.125);
        // As t also multiplies the bracket, the heard frequency is the derivative 300 + 8000t:
        // each bubble rises from 300 to about 1300 Hz while it fades.
        s[i] = Clip(14000.0 * std::sin(2 * kPi * (300.0 + 4000.0 * t) * t) * std::exp(-t * 20.0));
    }
    return s;
}

// Interleaved stereo: rain on the left, a little less on the right.
std::vector<int16_t> Rain(uint32_t rate) {
    Noise n{4242};
    // Two values per frame, so this is one second of stereo.
    std::vector<int16_t> s(size_t(rate) * 2);
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        double v = 9000.0 * n.Next();
        s[i] = Clip(v);
        // Most of the right channel is the left one's noise, which keeps the two related; a second
        // draw adds some difference. Its peak is 6300 + 2000 = 8300 against 9000.
        s[i + 1] = Clip(v * 0.7 + 2000.0 * n.Next());
    }
    return s;
}

std::vector<int16_t> Birds(uint32_t rate) {
    // Half a second of frames. Halving before doubling keeps the count even for an odd rate, so no
    // frame is left half filled.
    std::vector<int16_t> s(size_t(rate / 2) * 2);
    for (size_t f = 0; f < s.size() / 2; f++) {
        double t = double(f) / rate;
        // The 9 Hz wobble is multiplied by the running t, so the swing in pitch widens along the
        // sound.
        double chirp = std::sin(2 * kPi * (2500.0 + 800.0 * std::sin(2 * kPi * 9.0 * t)) * t);
        s[2 * f] = Clip(9000.0 * chirp);
        s[2 * f + 1] = Clip(6000.0 * chirp);
    }
    return s;
}

// Adds the folder and extension, so callers pass bare names; the WAV names within a preset carry
// no folder either.
void AddPreset(MkData& data, const std::string& name, const PrsPreset& p) {
    Mk_AddBytes(data, kArchive, "Sounds\\" + name + ".prs", Prs_Build(p));
}

} // namespace

// Rates and channel counts repeat those of Mk_Sounds; change both together, or these signals no
// longer match the stored files.
std::vector<MkSound> Mk_SoundSignals() {
    return {
        {"shot", 1, 22050, Shot(22050)}, {"engine", 1, 22050, Engine(22050)},
        {"wind", 1, 11025, Wind(11025)}, {"bubbles", 1, 22050, Bubbles(22050)},
        {"rain", 2, 44100, Rain(44100)}, {"birds", 2, 22050, Birds(22050)},
    };
}

void Mk_Sounds(MkData& data) {
    // Between them the six files cover mono and stereo, 16-bit and 8-bit PCM, and IMA ADPCM with
    // one and two channels.
    Mk_AddBytes(data, kArchive, "Sounds\\shot.wav", Wav_Pcm(1, 22050, 16, Shot(22050)));
    Mk_AddBytes(data, kArchive, "Sounds\\engine.wav", Wav_ImaAdpcm(1, 22050, 512, Engine(22050)));
    Mk_AddBytes(data, kArchive, "Sounds\\wind.wav", Wav_Pcm(1, 11025, 8, Wind(11025)));
    Mk_AddBytes(data, kArchive, "Sounds\\bubbles.wav", Wav_Pcm(1, 22050, 16, Bubbles(22050)));
    Mk_AddBytes(data, kArchive, "Sounds\\rain.wav", Wav_Pcm(2, 44100, 16, Rain(44100)));
    Mk_AddBytes(data, kArchive, "Sounds\\birds.wav", Wav_ImaAdpcm(2, 22050, 1024, Birds(22050)));

    PrsPreset shot;
    shot.level = 80.0f;
    shot.priority = 20;
    shot.lifetime = 10;
    shot.samples = {{1, "shot.wav"}, {2, "bubbles.wav"}};
    AddPreset(data, "shot", shot);

    PrsPreset explosion = shot; // shares its samples with "shot"
    explosion.level = 90.0f;
    explosion.pitch = 0.7f;
    AddPreset(data, "explosion", explosion);

    PrsPreset engine;
    engine.level = 65.0f;
    engine.flags = 0x1; // the pitch follows the engine's speed
    engine.samples = {{65535, "engine.wav"}};
    AddPreset(data, "engine", engine);

    PrsPreset wind;
    wind.level = 60.0f;
    wind.flags = 0x100;
    wind.samples = {{1, "wind.wav"}};
    AddPreset(data, "wind", wind);

    PrsPreset rain;
    rain.level = 55.0f;
    rain.samples = {{1, "rain.wav"}};
    AddPreset(data, "rain", rain);

    PrsPreset birds;
    birds.level = 50.0f;
    birds.flags = 0x1000;
    birds.y = 5.0f;
    birds.samples = {{1, "birds.wav"}};
    AddPreset(data, "birds", birds);

    // The guns' firing sounds and the bonuses' sounds share the synthesized shot and bubbles.
    static const char* const kShots[] = {
        "PlrGunPlasma",  "PlrGunMachinGun", "PlrGunSpark",   "PlrGunFlame",     "PlrGunCannon",
        "PlrGunGrenade", "PlrGunRocket",    "PlrGunTornado", "PlrGunMegaFlame", "PlrGunMine"};
    for (size_t i = 0; i < std::size(kShots); i++) {
        PrsPreset gun = shot;
        // The pitch follows from the place in the list, 0.80 for the first to 1.25 for the tenth.
        // A name put in the middle shifts those after it.
        gun.pitch = 0.8f + 0.05f * float(i);
        AddPreset(data, kShots[i], gun);
    }
    static const char* const kBonusSounds[] = {"BonusTakeEnergy", "BonusTakeWeapon", "BonusBorn",
                                               "NetTakeBonus",    "NetTakeWeapon",   "Splash"};
    for (size_t i = 0; i < std::size(kBonusSounds); i++) {
        PrsPreset take;
        take.level = 70.0f;
        // From 1.2 to 1.7 over the six names.
        take.pitch = 1.2f + 0.1f * float(i);
        take.samples = {{1, "bubbles.wav"}};
        AddPreset(data, kBonusSounds[i], take);
    }
    // The static families: blasts and fires share the explosion, the station's and fans' hums the
    // engine.
    for (const char* name : {"ExplodeMesh", "FireExplode", "TreeBorn"}) {
        AddPreset(data, name, explosion);
    }
    for (const char* name : {"BLD04", "FAN01"}) {
        PrsPreset hum = engine;
        // Clears the flag copied from engine, so the hum keeps the fixed pitch set below: 0.7 for
        // BLD04, 1.3 for FAN01.
        hum.flags = 0;
        hum.pitch = name[0] == 'B' ? 0.7f : 1.3f;
        AddPreset(data, name, hum);
    }
    // The sea's background loop beside the wind's.
    PrsPreset surf = wind;
    surf.level = 50.0f;
    surf.pitch = 0.6f;
    AddPreset(data, "Surf", surf);

    // The menus' clicks, the hero's own sounds, the remaining shots and hits, and the sounds of
    // the network game, each a pitch of the synthesized shot or bubbles.
    static const char* const kClicks[] = {"MenuUpDown", "MenuLeftRight", "MenuEnter", "MenuEsc"};
    for (size_t i = 0; i < std::size(kClicks); i++) {
        PrsPreset click;
        click.level = 60.0f;
        click.pitch = 1.6f + 0.2f * float(i);
        click.samples = {{1, "bubbles.wav"}};
        AddPreset(data, kClicks[i], click);
    }
    static const char* const kHero[] = {"PlrJumpBegSelf", "PlrBirth", "PlrAcid",       "PlrPainAfterJmp",
                                        "PlrDeath",       "PlrOh",    "PlrSplashDown", "PlrSplashUp",
                                        "NetBorn",        "NetVoice", "NetDeath",      "NetHitPlr"};
    for (size_t i = 0; i < std::size(kHero); i++) {
        PrsPreset hero;
        hero.level = 70.0f;
        hero.pitch = 0.9f + 0.05f * float(i);
        hero.samples = {{1, "bubbles.wav"}};
        AddPreset(data, kHero[i], hero);
    }
    static const char* const kHits[] = {"BulletHitMetal",  "SparkHit",        "MineBeep",     "FlowerCrack",
                                        "TornadoMove",     "ExplodeGround",   "ExplodeHit",   "NapalmExplode",
                                        "NetGunPlasma",    "NetGunMachinGun", "NetGunSpark",  "NetGunFlame",
                                        "NetGunCannon",    "NetGunGrenade",   "NetGunRocket", "NetGunTornado",
                                        "NetGunMegaFlame", "NetGunMine"};
    for (size_t i = 0; i < std::size(kHits); i++) {
        // Starts from explosion, so these keep its level of 90 and its samples; the 18 pitches run
        // from 0.60 to 1.28.
        PrsPreset hit = explosion;
        hit.pitch = 0.6f + 0.04f * float(i);
        AddPreset(data, kHits[i], hit);
    }
}
