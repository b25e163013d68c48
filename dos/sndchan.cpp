// The sound layer's voices: clearing the effect channels, the cyclic records and the background
// channels; preparing a looping voice; the background channels chosen by the sound environment,
// with their smoothed volume and pan; and the per-frame CD and driver service.
#include "dos/sndchan.h"

#include "dos/sndbank.h"
#include "dos/sndcd.h"
#include "dos/sndint.h"
#include "dos/sndvoice.h"
#include "platform/vdos/vdos.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>

namespace {

SndChannels g_ch;

// Ticks of the run-time clock (1/100 s) the wait for the voices takes at most.
constexpr uint32_t kWaitDoneTicks = 500;
// Rank keys: a background channel counts as this loud; ranks beyond these fall silent.
constexpr int32_t kBackgroundRank = 100;
constexpr int32_t kLastAudibleRank = 6;
constexpr int32_t kLastFadingRank = 18;
constexpr int32_t kSilentRank = 4096;

void ClearRecord(CyclicFX& r) {
    KitSample* keep = r.sample;
    r = CyclicFX{};
    r.sample = keep;
    r.id = -1;
}

bool Playing(KitSample* s) {
    return s && AIL_sample_status(s) == KitSamplePlaying;
}

void SetBackground(int channel, int32_t presetIndex, int32_t position) {
    const SoundPreset* p = Snd_Preset(presetIndex);
    if (!p) {
        return;
    }
    CyclicFX& b = g_ch.background[size_t(channel)];
    b.preset = presetIndex;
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

} // namespace

SndChannels& Snd_Channels() {
    return g_ch;
}

void Snd_ClearCyclicRecords() {
    for (CyclicFX& r : g_ch.cyclic) {
        ClearRecord(r);
    }
    g_ch.cyclicCount = 0;
}

void Snd_ClearEffects() {
    for (KitSample* s : g_ch.effectSample) {
        if (Playing(s)) {
            AIL_stop_sample(s);
        }
    }
    g_ch.effect.fill(FXVoice{});
    g_ch.queue.fill(FXVoice{});
}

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
        return;
    }
    Snd_ClearEffects();
    for (CyclicFX& r : g_ch.cyclic) {
        if (r.sample) {
            AIL_stop_sample(r.sample);
        }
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
    int64_t rate = int64_t(p->pitch) * int64_t(s->rate) / 1024;
    record.rate = int32_t(std::min<int64_t>(rate, INT32_MAX));
}

void Snd_PrepareCyclic(CyclicFX& record) {
    if (g_sndCore.noSound || g_sndCore.state != SndSamplesLoaded || !record.sample) {
        return;
    }
    const SoundPreset* p = Snd_Preset(record.preset);
    const SoundSample* s = p ? Snd_Sample(p->sample) : nullptr;
    if (!s) {
        return;
    }
    record.smoothVolume = 0;
    record.smoothPan = 64;
    Snd_SetCyclicRate(record);
    AIL_stop_sample(record.sample);
    AIL_init_sample(record.sample);
    AIL_set_sample_loop_block(record.sample, 0, -1);
    AIL_set_sample_loop_count(record.sample, 0);
    AIL_set_sample_address(record.sample, s->data, s->data ? s->length : 0);
    AIL_set_sample_type(record.sample, s->format & 3, s->format & 1);
    AIL_set_sample_volume(record.sample, 0);
    AIL_set_sample_playback_rate(record.sample, record.rate);
    AIL_set_sample_pan(record.sample, 0);
    record.flags |= SndRecPrepared;
}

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
        if (playing && record.smoothVolume < 4096) {
            AIL_stop_sample(record.sample);
            record.smoothVolume = 0;
        }
        return;
    }
    int64_t target = int64_t(record.volume) * 512 * step / 1920;
    record.smoothVolume += int32_t((target - record.smoothVolume) / 10);
    AIL_set_sample_volume(record.sample, std::clamp(record.smoothVolume / 512, 0, 127));
    AIL_set_sample_pan(record.sample, std::clamp(record.smoothPan / 512 + 64, 0, 127));
    AIL_set_sample_playback_rate(record.sample, record.rate);
    if (!playing) {
        AIL_start_sample(record.sample);
    }
}

void SetBackgroundFX(int channel, const char* name, int32_t position) {
    if (g_sndCore.noSound || g_sndCore.state < SndPresets || channel < 0 ||
        channel >= SND_BACKGROUND_CHANNELS) {
        return;
    }
    g_ch.background[size_t(channel)].flags = 0;
    if (!name || !*name || strcasecmp(name, "none") == 0) {
        return;
    }
    int32_t index = LoadSound(name, SndPresetOneShot);
    SetBackground(channel, index, position);
}

void Snd_SetBackgroundChannel(int channel, int32_t preset) {
    if (channel < 0 || channel >= SND_BACKGROUND_CHANNELS) {
        return;
    }
    SetBackground(channel, preset, 0);
}

void SetEnvironmentFX(int environment) {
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
    for (CyclicFX& r : g_ch.cyclic) {
        r.id = -1;
    }
}
