// The sound layer's voices: clearing the effect channels, the cyclic records and the background
// channels; preparing a looping voice; the background channels chosen by the sound environment,
// with their smoothed volume and pan; and the per-frame CD and driver service.
#include "dos/sndchan.h"

#include "base/error.h"
#include "dos/sndbank.h"
#include "dos/sndcd.h"
#include "dos/sndfx.h"
#include "dos/sndint.h"
#include "dos/sndpos.h"
#include "dos/sndvoice.h"
#include "platform/vdos/vdos.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>

namespace {

// Holds the state that the functions below share: the effect channels and their queue, the looping
// records, the four background channels, the sound environment and the fade. SetEarsPosition
// drives it: it stores the listener, steps the fade, serves the queue, then places, ranks and
// updates the voices. Looping records fill cyclic[0..cyclicCount) without holes, and order holds
// the same indices sorted by loudness. A looping or background voice must pass Snd_PrepareCyclic
// before Snd_UpdateChannel touches it.
SndChannels g_ch;

// Ticks of the run-time clock (1/100 s) the wait for the voices takes at most.
constexpr uint32_t kWaitDoneTicks = 500;
// Rank keys: a background channel counts as this loud; ranks beyond these fall silent.
constexpr int32_t kBackgroundRank = 100;
// Ranks count from 0, so up to seven cyclic effects are driven towards their target volume at
// once.
constexpr int32_t kLastAudibleRank = 6;
// Ranks 7 to 18 let a voice that already plays run out, but start none.
constexpr int32_t kLastFadingRank = 18;
// Higher than any index into the cyclic records, so Snd_UpdateChannel stops the voice at once.
constexpr int32_t kSilentRank = 4096;
// The pitch factor of a looping sound at rest, and its limits.
constexpr int32_t kPitchRest = 11025;
constexpr int32_t kPitchLow = 1200;
constexpr int32_t kPitchHigh = 66100;
// The fade level the menus dim the sound to.
constexpr int32_t kMenuDim = 20;

// The kit voice belongs to the slot, not to the sound in it, so it survives the wipe. Id -1 is the
// value that DelCyclicSoundFX ignores.
void ClearRecord(CyclicFX& r) {
    KitSample* keep = r.sample;
    r = CyclicFX{};
    r.sample = keep;
    r.id = -1;
}

bool Playing(KitSample* s) {
    return s && AIL_sample_status(s) == KitSamplePlaying;
}

// Assigning the flags afresh also drops SndRecPrepared, so the voice is set up again for the new
// preset by the next Snd_SetEnvironmentFX that selects this channel. A preset index outside the
// table leaves the channel as it was.
void SetBackground(int channel, int32_t presetIndex, int32_t position) {
    const SoundPreset* p = Snd_Preset(presetIndex);
    if (!p) {
        return;
    }
    CyclicFX& b = g_ch.background[size_t(channel)];
    b.preset = presetIndex;
    // The null position is what makes Snd_UpdateChannel apply the nature settings instead of those
    // for continuous effects.
    b.position = nullptr;
    b.rankKey = kBackgroundRank;
    b.id = ++g_ch.idCounter;
    if (position == 0) {
        b.flags = SndRecActive;
        b.pan = 0;
        b.volume = int32_t(p->volume) * 128;
    } else {
        b.flags = SndRecActive | SndRecPositional;
    }
}

// The 16.16 distance from a point to the listener.
int32_t EarsDistance(int32_t x, int32_t y) {
    // The differences are taken unsigned so that far-apart coordinates wrap instead of overflowing
    // a signed integer.
    const SndEars& e = Snd_Ears();
    return Snd_ApproxDistance(int32_t(uint32_t(x) - uint32_t(e.x)), int32_t(uint32_t(y) - uint32_t(e.y)));
}

// A moving source's pitch: approaching the listener (Doppler) or its own speed raise it. The
// factor moves only when the sound clock did; without the kit's timer it keeps its last rate.
void PitchShift(CyclicFX& r, const SoundPreset& p) {
    const bool doppler = (p.flags & SndPresetDoppler) != 0;
    if (!doppler && p.speed == 0) {
        Snd_SetCyclicRate(r);
        return;
    }
    const uint32_t now = g_ch.soundClock;
    // No tick has passed, so the last rate stands; going on would also divide by an elapsed time
    // of zero.
    if (now == r.lastClock) {
        return;
    }
    const int64_t elapsed = uint32_t(now - r.lastClock);
    // Starts again from the unshifted rate, so that the factor below is not multiplied onto an
    // earlier shift.
    Snd_SetCyclicRate(r);
    const int32_t x = r.position ? r.position[0] : r.lastX;
    const int32_t y = r.position ? r.position[1] : r.lastY;
    int64_t w = 0;
    if (doppler) {
        // Both distances are measured from the present listener, so only the source's own movement
        // counts. Positive means that it came nearer.
        w += (int64_t(EarsDistance(r.lastX, r.lastY)) - EarsDistance(x, y)) / (elapsed * 64);
    }
    if (p.speed != 0) {
        const int32_t moved = Snd_ApproxDistance(int32_t(uint32_t(x) - uint32_t(r.lastX)),
                                                 int32_t(uint32_t(y) - uint32_t(r.lastY)));
        w += moved / (elapsed * p.speed);
    }
    w = std::clamp<int64_t>(w + kPitchRest, kPitchLow, kPitchHigh);
    // Closes a tenth of the gap per update. A source that came 65536 nearer in one tick adds 1024,
    // so w is 12049 and a resting factor goes from 11025 to 11127; a base rate of 22050 then
    // becomes 2 x 11127 = 22254.
    r.pitchFactor += int32_t((w - r.pitchFactor) / 10);
    // Kept: the whole multiples of 11025 first, as the rate has always been shifted.
    const int64_t rate = int64_t(r.rate / kPitchRest) * r.pitchFactor;
    r.rate = int32_t(std::min<int64_t>(rate, INT32_MAX));
    r.lastX = x;
    r.lastY = y;
    r.lastClock = now;
}

void UpdateCyclicRecord(CyclicFX& r) {
    const SoundPreset* p = Snd_Preset(r.preset);
    if (!p || !Snd_InEnvironment(*p)) {
        // Key 0 makes Snd_UpdateChannel stop the voice whatever its rank.
        r.rankKey = 0;
        return;
    }
    if ((r.flags & SndRecPositional) && r.position) {
        Snd_Place(r.position[0], r.position[1], &r.distance, &r.angle, &r.pan);
    }
    PitchShift(r, *p);
    r.volume = Snd_Loudness(r.distance, r.angle, r.pan, p->volume);
    const int64_t weight = int64_t(p->volume) + 80;
    // Nearness dominates and the preset volume weights it: at distance 65536 with volume 100 the
    // key is 127 x 180 = 22860. A distance above 0x7FFFFF divides to 0 and so silences the loop;
    // distance 0 is handled apart to avoid dividing by it.
    const int64_t key = r.distance > 0 ? (0x7FFFFF / r.distance) * weight : weight * 0x7FFFFF;
    r.rankKey = int32_t(std::min<int64_t>(key, INT32_MAX));
}

// Moves the level by one per call, so going from 0 to the menu level of 20 takes 20 calls. States
// 0 and 15 hold the level; reaching the target returns the state to 0.
void FadeStep() {
    if (g_ch.fadeState == 0 || g_ch.fadeState == 15) {
        return;
    }
    if (g_ch.fadeLevel < g_ch.fadeTarget) {
        g_ch.fadeLevel++;
    } else if (g_ch.fadeLevel > g_ch.fadeTarget) {
        g_ch.fadeLevel--;
    }
    if (g_ch.fadeLevel == g_ch.fadeTarget) {
        g_ch.fadeState = 0;
    }
}

// The effect channels that play follow their sources (centred ones only while a fade runs).
void UpdateEffectChannels() {
    for (int c = 0; c < SND_EFFECT_CHANNELS; c++) {
        if (!Playing(g_ch.effectSample[size_t(c)])) {
            continue;
        }
        FXVoice& r = g_ch.effect[size_t(c)];
        if (r.flags & SndRecPositional) {
            Snd_EffectPlacement(r);
            r.volume = Snd_EffectLoudness(r);
            Snd_ApplyEffectVolume(r, c);
        } else if (g_ch.fadeState != 0) {
            Snd_ApplyEffectVolume(r, c);
        }
    }
}

} // namespace

SndChannels& Snd_Channels() {
    return g_ch;
}

// Covers every slot, not just those in use, and stops no voice; Snd_StopLoops does that.
void Snd_ClearCyclicRecords() {
    for (CyclicFX& r : g_ch.cyclic) {
        ClearRecord(r);
    }
    g_ch.cyclicCount = 0;
}

// Emptying the queue as well keeps effects that still wait there from starting later.
void Snd_ClearEffects() {
    for (KitSample* s : g_ch.effectSample) {
        if (Playing(s)) {
            AIL_stop_sample(s);
        }
    }
    g_ch.effect.fill(FXVoice{});
    g_ch.queue.fill(FXVoice{});
}

// Flags and ids stay, so a prepared record that still ranks as audible is started again by its
// next Snd_UpdateChannel.
void Snd_StopLoops() {
    for (CyclicFX& r : g_ch.cyclic) {
        if (r.sample) {
            AIL_stop_sample(r.sample);
        }
    }
    for (CyclicFX& b : g_ch.background) {
        if (b.sample) {
            AIL_stop_sample(b.sample);
        }
    }
}

void ClearAllSoundFX() {
    if (g_sndCore.noSound) {
        // Nothing plays, but the looping records point at positions their owners are freeing.
        Snd_ClearCyclicRecords();
        return;
    }
    Snd_ClearEffects();
    for (CyclicFX& r : g_ch.cyclic) {
        if (r.sample) {
            AIL_stop_sample(r.sample);
        }
        // Without the active flag, and with the count at 0 below, no later update follows the
        // position pointers left in these records.
        r.flags = 0;
        r.id = -1;
    }
    g_ch.cyclicCount = 0;
    if (g_sndCore.driver) {
        for (CyclicFX& b : g_ch.background) {
            if (Playing(b.sample)) {
                AIL_stop_sample(b.sample);
            }
            b.flags = 0;
        }
    }
}

void WaitDoneAllSoundFX() {
    if (g_sndCore.noSound) {
        return;
    }
    const uint32_t start = vdos::Clock100();
    while (vdos::Clock100() - start < kWaitDoneTicks) {
        // Samples used by the voice output are part of the kit's count, so they are allowed for;
        // otherwise running speech would hold up the wait.
        if (AIL_active_sample_count(g_sndCore.driver) <= Snd_Voice().GetUsedEmitters()) {
            return;
        }
        vdos::Idle();
    }
}

void Snd_SetCyclicRate(CyclicFX& record) {
    const SoundPreset* p = Snd_Preset(record.preset);
    const SoundSample* s = p ? Snd_Sample(p->sample) : nullptr;
    if (!s) {
        return;
    }
    // A pitch of 1024 plays at the sample's own rate; 2048 turns 11025 Hz into 22050. The product
    // is formed in 64 bits because it can exceed 32 before the division.
    int64_t rate = int64_t(p->pitch) * int64_t(s->rate) / 1024;
    record.rate = int32_t(std::min<int64_t>(rate, INT32_MAX));
}

// Sets the voice up silent and does not start it; Snd_UpdateChannel does that once the rank
// allows. Before the samples are loaded, or without a voice, it returns with the record
// unprepared.
void Snd_PrepareCyclic(CyclicFX& record) {
    if (g_sndCore.noSound || g_sndCore.state != SndSamplesLoaded || !record.sample) {
        return;
    }
    const SoundPreset* p = Snd_Preset(record.preset);
    const SoundSample* s = p ? Snd_Sample(p->sample) : nullptr;
    if (!s) {
        return;
    }
    // Starting from 0 makes the loop swell in. The pan value is in 1/512 steps, so 64 is still the
    // centre: 64 / 512 + 64 = 64.
    record.smoothVolume = 0;
    record.smoothPan = 64;
    Snd_SetCyclicRate(record);
    AIL_stop_sample(record.sample);
    // Initialising puts the voice back to the kit's defaults, so every setting has to come after
    // it.
    AIL_init_sample(record.sample);
    AIL_set_sample_loop_block(record.sample, 0, -1);
    // A loop count of 0 repeats without end.
    AIL_set_sample_loop_count(record.sample, 0);
    AIL_set_sample_address(record.sample, s->data, s->data ? s->length : 0);
    AIL_set_sample_type(record.sample, s->format & 3, s->format & 1);
    AIL_set_sample_volume(record.sample, 0);
    AIL_set_sample_playback_rate(record.sample, record.rate);
    AIL_set_sample_pan(record.sample, 0);
    record.flags |= SndRecPrepared;
}

// Brings one voice a step closer to its target, so volume and pan glide over successive calls.
// Being disabled, a zero key or a rank above 18 cuts it off at once.
void Snd_UpdateChannel(CyclicFX& record, int32_t rank) {
    if (!(record.flags & SndRecPrepared)) {
        return;
    }
    const SoundSettings& e = Snd_Edited();
    const bool loop = record.position != nullptr;
    const bool enabled = loop ? e.continuousFX != 0 : e.nature != 0;
    const int64_t step = loop ? e.volumeFX : e.volumeNature;
    const bool playing = Playing(record.sample);
    if (rank > kLastFadingRank || record.rankKey == 0 || !enabled) {
        if (playing) {
            AIL_stop_sample(record.sample);
        }
        record.smoothVolume = 0;
        return;
    }
    record.smoothPan += (record.pan * 512 - record.smoothPan) / 10;
    if (rank > kLastAudibleRank) {
        record.smoothVolume -= record.smoothVolume / 10;
        // A smoothed volume of 4096 is kit volume 8. From the full 65024 it takes 27 calls to get
        // below that.
        if (playing && record.smoothVolume < 4096) {
            AIL_stop_sample(record.sample);
            record.smoothVolume = 0;
        }
        return;
    }
    // The divisor is 15 x 128, so at step 15 a volume of 127 x 128 = 16256 gives 65024, which is
    // kit volume 127. The first call from silence reaches 6502, or kit volume 12.
    int64_t target = int64_t(record.volume) * 512 * step / 1920;
    record.smoothVolume += int32_t((target - record.smoothVolume) / 10);
    AIL_set_sample_volume(record.sample, std::clamp(record.smoothVolume / 512, 0, 127));
    AIL_set_sample_pan(record.sample, std::clamp(record.smoothPan / 512 + 64, 0, 127));
    AIL_set_sample_playback_rate(record.sample, record.rate);
    // Started only after volume, pan and rate are set, so it does not begin with stale values.
    if (!playing) {
        AIL_start_sample(record.sample);
    }
}

void Snd_SetBackgroundFX(int channel, const char* name, int32_t position) {
    if (g_sndCore.noSound || g_sndCore.state < SndPresets || channel < 0 ||
        channel >= SND_BACKGROUND_CHANNELS) {
        return;
    }
    // Cleared first, so that "none" or a failed lookup leaves the channel inactive.
    g_ch.background[size_t(channel)].flags = 0;
    if (!name || !*name || strcasecmp(name, "none") == 0) {
        return;
    }
    // With sound off or no presets the index is -1, which SetBackground turns away.
    int32_t index = LoadSound(name, SndPresetOneShot);
    SetBackground(channel, index, position);
}

void Snd_SetBackgroundChannel(int channel, int32_t preset) {
    if (channel < 0 || channel >= SND_BACKGROUND_CHANNELS) {
        return;
    }
    SetBackground(channel, preset, 0);
}

// The environment number is also the index of its background channel. That channel is updated at
// rank 0 and the other active ones are stopped; if nature sounds are off or the channel is
// inactive, all four fall silent.
void Snd_SetEnvironmentFX(int environment) {
    if (g_sndCore.noSound || environment < 0 || environment >= SND_BACKGROUND_CHANNELS ||
        g_sndCore.state != SndSamplesLoaded) {
        return;
    }
    g_ch.environment = environment;
    g_ch.environmentMask = 1 << environment;
    CyclicFX& current = g_ch.background[size_t(environment)];
    if (Snd_Edited().nature && (current.flags & SndRecActive)) {
        if (!(current.flags & SndRecPrepared)) {
            Snd_PrepareCyclic(current);
        }
        for (int c = 0; c < SND_BACKGROUND_CHANNELS; c++) {
            CyclicFX& b = g_ch.background[size_t(c)];
            if (b.flags & SndRecActive) {
                b.rankKey = kBackgroundRank;
                Snd_UpdateChannel(b, c == environment ? 0 : kSilentRank);
            }
        }
        return;
    }
    for (CyclicFX& b : g_ch.background) {
        b.rankKey = 0;
        Snd_UpdateChannel(b, kSilentRank);
    }
}

// Keeps the caller's pointer, not a copy, so the position must stay valid until the sound is
// deleted or cleared. The caller gets an id rather than the slot, since DelCyclicSoundFX moves
// records between slots.
int32_t AddCyclicSoundFX(int32_t preset, const int32_t* position) {
    if (g_sndCore.noSound || g_ch.cyclicCount >= SND_CYCLIC_MAX || !Snd_Preset(preset) || !position) {
        return -1;
    }
    const int32_t index = g_ch.cyclicCount;
    CyclicFX& r = g_ch.cyclic[size_t(index)];
    ClearRecord(r);
    r.preset = preset;
    r.position = position;
    // Seeding the last position and clock keeps the first pitch update from seeing a jump.
    r.lastX = position[0];
    r.lastY = position[1];
    r.lastClock = g_ch.soundClock;
    r.pitchFactor = kPitchRest;
    r.smoothPan = 64;
    r.flags = SndRecActive | SndRecPositional;
    r.id = ++g_ch.idCounter;
    g_ch.order[size_t(index)] = index;
    Snd_PrepareCyclic(r);
    g_ch.cyclicCount++;
    return r.id;
}

void DelCyclicSoundFX(int32_t id) {
    if (id == -1) {
        return;
    }
    int32_t freed = -1;
    for (int32_t i = 0; i < g_ch.cyclicCount; i++) {
        const CyclicFX& r = g_ch.cyclic[size_t(i)];
        if ((r.flags & SndRecActive) && r.id == id) {
            freed = i;
            break;
        }
    }
    // The record is forgotten even while sound is off: it points at its owner's position,
    // which is about to go.
    if (freed < 0) {
        if (!g_sndCore.noSound) {
            ERROR("Sound: Cannot remove loop fx");
        }
        return;
    }
    CyclicFX& gone = g_ch.cyclic[size_t(freed)];
    if (g_sndCore.state >= SndSamplesLoaded && gone.sample) {
        AIL_stop_sample(gone.sample);
    }
    gone.flags = 0;
    // Closes the gap in both arrays. With five records and order 4,1,0,3,2, deleting slot 1 first
    // puts the last entry in its place, giving 4,2,0,3; record 4 then moves to slot 1 and its
    // entry is renamed, giving 1,2,0,3.
    const int32_t last = --g_ch.cyclicCount;
    for (int32_t k = 0; k <= last; k++) {
        if (g_ch.order[size_t(k)] == freed) {
            g_ch.order[size_t(k)] = g_ch.order[size_t(last)];
            break;
        }
    }
    if (freed == last) {
        return;
    }
    // The last record moves into the hole with its voice; the freed voice goes to the end.
    KitSample* voice = gone.sample;
    // The copy takes the moved sound's own voice along, so it plays on undisturbed. Handing the
    // freed voice to the last slot keeps each voice owned by exactly one slot.
    gone = g_ch.cyclic[size_t(last)];
    ClearRecord(g_ch.cyclic[size_t(last)]);
    g_ch.cyclic[size_t(last)].sample = voice;
    for (int32_t k = 0; k < last; k++) {
        if (g_ch.order[size_t(k)] == last) {
            g_ch.order[size_t(k)] = freed;
            break;
        }
    }
}

// Must stay a strict comparison: std::sort requires that equal keys compare false both ways.
bool Snd_CompareLoudness(int32_t a, int32_t b) {
    return g_ch.cyclic[size_t(a)].rankKey > g_ch.cyclic[size_t(b)].rankKey;
}

// All keys are refreshed before the sort reads them. Only indices are sorted, so records and their
// voices stay in their slots.
void Snd_UpdateCyclic() {
    for (int32_t i = 0; i < g_ch.cyclicCount; i++) {
        CyclicFX& r = g_ch.cyclic[size_t(i)];
        if (r.flags & SndRecPrepared) {
            UpdateCyclicRecord(r);
        }
    }
    std::sort(g_ch.order.begin(), g_ch.order.begin() + g_ch.cyclicCount, Snd_CompareLoudness);
}

void SetEarsPosition(int32_t x, int32_t y, int32_t z, int32_t heading) {
    if (g_sndCore.noSound || g_sndCore.state != SndSamplesLoaded) {
        return;
    }
    // Comes first because the placement and distances worked out below are relative to the
    // listener.
    Snd_Ears() = SndEars{.x = x, .y = y, .z = z, .heading = heading};
    FadeStep();
    Snd_ServiceQueue();
    UpdateEffectChannels();
    // With continuous effects off the ranking is skipped, but the update below still runs, and
    // that is what stops the loops.
    if (Snd_Edited().continuousFX) {
        Snd_UpdateCyclic();
    }
    if (g_sndCore.loopSamplesLoaded) {
        for (int32_t i = 0; i < g_ch.cyclicCount; i++) {
            Snd_UpdateChannel(g_ch.cyclic[size_t(g_ch.order[size_t(i)])], i);
        }
    }
    for (int c = 0; c < SND_BACKGROUND_CHANNELS; c++) {
        CyclicFX& b = g_ch.background[size_t(c)];
        if (b.flags & SndRecActive) {
            b.rankKey = kBackgroundRank;
            Snd_UpdateChannel(b, c == g_ch.environment ? 0 : kSilentRank);
        }
    }
}

// The level itself moves only in FadeStep, through SetEarsPosition. States 2 here and 3 in
// Snd_SetFadeTarget act alike there.
void Snd_DimForMenu() {
    g_ch.fadeState = 2;
    g_ch.fadeTarget = kMenuDim;
}

void Snd_SetFadeTarget(int32_t target) {
    g_ch.fadeTarget = target;
    g_ch.fadeState = 3;
}

void RefreshSoundSources() {
    if (g_sndCore.noSound) {
        return;
    }
    Snd_ServiceCD();
    Snd_Watchdog();
}

// Only drops the pointers: it neither stops nor releases the voices.
void Snd_ForgetHandles() {
    g_ch.effectSample.fill(nullptr);
    for (CyclicFX& r : g_ch.cyclic) {
        r.sample = nullptr;
    }
    for (CyclicFX& b : g_ch.background) {
        b.sample = nullptr;
    }
}

void Snd_ChannelsTestReset() {
    g_ch = SndChannels{};
    Snd_Ears() = SndEars{};
    // A value-initialised record has id 0, while an unused one is marked by -1.
    for (CyclicFX& r : g_ch.cyclic) {
        r.id = -1;
    }
}
