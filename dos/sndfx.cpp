// The DOS sound layer's one-shot effects: refusals and environment variants, the queue of
// positional effects with its priority victim, the search for a channel under the preset's
// instance limit, starting a voice with the user's volume, and the briefing's raw samples.
#include "dos/sndfx.h"

#include "common/bytes.h"
#include "dos/sndbank.h"
#include "dos/snddriver.h"
#include "dos/sndint.h"
#include "dos/sndpos.h"
#include "dos/sndsettings.h"

#include <algorithm>

namespace {

// Listener updates a delayed effect waits: delays above this count down by the step.
constexpr int32_t kDelayDue = 199;
constexpr int32_t kDelayStep = 27;
constexpr int32_t kRawVolume = 30;
// The channel's record of a raw sample: the loudness that gives the raw volume at full effects
// volume, so that re-applying the record during a fade keeps it.
constexpr int32_t kRawRecordVolume = kRawVolume * 1920 / 15;

bool Playing(KitSample* s) {
    return s && AIL_sample_status(s) == KitSamplePlaying;
}

bool Loaded(const SoundPreset* p) {
    return p && (p->flags & SndPresetLoaded);
}

// Effects play only with sound on and the marked samples loaded.
bool Refused(int32_t preset) {
    return g_sndCore.noSound || g_sndCore.state < SndSamplesLoaded || !Snd_Preset(preset);
}

KitSample* EffectVoice(int channel) {
    if (channel < 0 || channel >= SND_EFFECT_CHANNELS) {
        return nullptr;
    }
    return Snd_Channels().effectSample[size_t(channel)];
}

// The queue entry the new effect takes: a free one, else the quietest of those whose priority
// is not below every priority met so far; -1 drops the effect.
int QueueSlot(const FXVoice& effect, uint16_t priority) {
    const SndChannels& ch = Snd_Channels();
    for (int i = 0; i < SND_QUEUE_ENTRIES; i++) {
        if (!(ch.queue[size_t(i)].flags & SndRecActive)) {
            return i;
        }
    }
    uint32_t lowest = priority;
    int victim = -1;
    for (int i = 0; i < SND_QUEUE_ENTRIES; i++) {
        const FXVoice& q = ch.queue[size_t(i)];
        const SoundPreset* p = Snd_Preset(q.preset);
        const uint32_t qp = p ? p->priority : 0;
        if (qp < lowest) {
            lowest = qp;
            continue;
        }
        if (q.volume < effect.volume) {
            victim = i;
        }
    }
    return victim;
}

} // namespace

bool Snd_InEnvironment(const SoundPreset& p) {
    const int32_t env = (p.flags & SndPresetEnvMask) >> 8;
    return env == 0 || (env & Snd_Channels().environmentMask) != 0;
}

int32_t Snd_EnvironmentVariant(int32_t preset) {
    const SoundPreset* p = Snd_Preset(preset);
    // A chain from a damaged bank may loop: it is walked at most once round the table.
    for (int32_t steps = 0; p && steps <= Snd_PresetCount(); steps++) {
        if (Snd_InEnvironment(*p)) {
            return preset;
        }
        if (p->next == 0) {
            return -1;
        }
        preset = p->next;
        p = Snd_Preset(preset);
    }
    return -1;
}

void Snd_ApplyEffectVolume(const FXVoice& record, int channel) {
    KitSample* voice = EffectVoice(channel);
    if (!voice) {
        return;
    }
    const int64_t volume = int64_t(Snd_Edited().volumeFX) * record.volume / 1920;
    AIL_set_sample_volume(voice, int32_t(std::clamp<int64_t>(volume, 0, 127)));
    AIL_set_sample_pan(voice, std::clamp(record.pan + 64, 0, 127));
}

int Snd_FindEffectChannel(int32_t preset) {
    const SoundPreset* p = Snd_Preset(preset);
    if (!Loaded(p) || !Snd_InEnvironment(*p)) {
        return -1;
    }
    const SndChannels& ch = Snd_Channels();
    int free = -1;
    int instance = -1;
    int instances = 0;
    for (int c = 0; c < SND_EFFECT_CHANNELS; c++) {
        if (!Playing(ch.effectSample[size_t(c)])) {
            free = c;
        } else if (ch.effect[size_t(c)].preset == preset) {
            instances++;
            instance = c;
        }
    }
    if (instances < p->instances) {
        return free;
    }
    // A limit of 0 from the bank leaves no instance to restart: the effect is not played.
    if (instance < 0) {
        return -1;
    }
    KitSample* voice = ch.effectSample[size_t(instance)];
    // The newest instance is restarted only once it has been heard for a quarter second.
    if (AIL_sample_position(voice) < uint32_t(std::max(g_sndConfig.active.samplingRate, 0) / 4)) {
        return -1;
    }
    AIL_set_sample_position(voice, 0);
    Snd_ApplyEffectVolume(ch.effect[size_t(instance)], instance);
    return -instance - 2;
}

int Snd_StartEffect(int channel) {
    KitSample* voice = EffectVoice(channel);
    const FXVoice& record = Snd_Channels().effect[size_t(std::max(channel, 0))];
    const SoundPreset* p = Snd_Preset(record.preset);
    const SoundSample* s = p ? Snd_Sample(p->sample) : nullptr;
    if (!voice || !s || !s->data) {
        return 0;
    }
    AIL_stop_sample(voice);
    AIL_init_sample(voice);
    AIL_set_sample_address(voice, s->data, s->length);
    AIL_set_sample_type(voice, s->format & 3, s->format & 1);
    const int64_t rate = int64_t(s->rate) * p->pitch / 1024;
    AIL_set_sample_playback_rate(voice, int32_t(std::min<int64_t>(rate, INT32_MAX)));
    Snd_ApplyEffectVolume(record, channel);
    AIL_start_sample(voice);
    return 1;
}

int32_t SoundFX(int32_t preset, int32_t tag, int32_t x, int32_t y, int32_t z) {
    (void)tag;
    (void)z;
    if (Refused(preset)) {
        return -1;
    }
    const int32_t chosen = Snd_EnvironmentVariant(preset);
    const SoundPreset* p = Snd_Preset(chosen);
    if (!Loaded(p)) {
        return -1;
    }
    FXVoice effect{};
    effect.preset = chosen;
    effect.x = x;
    effect.y = y;
    effect.flags = SndRecActive | SndRecPositional;
    Snd_EffectPlacement(effect);
    effect.volume = Snd_EffectLoudness(effect);
    effect.delay = (p->flags & SndPresetDelay) ? effect.distance * 50 / 33 : 0;
    const int slot = QueueSlot(effect, p->priority);
    if (slot >= 0) {
        Snd_Channels().queue[size_t(slot)] = effect;
    }
    return 1;
}

int32_t Snd_SoundFXmono(int32_t preset, int32_t tag, int32_t volume) {
    (void)tag;
    if (Refused(preset)) {
        return -1;
    }
    const int32_t chosen = Snd_EnvironmentVariant(preset);
    if (!Loaded(Snd_Preset(chosen))) {
        return -1;
    }
    const int channel = Snd_FindEffectChannel(chosen);
    if (channel < 0) {
        return 0;
    }
    FXVoice& record = Snd_Channels().effect[size_t(channel)];
    record = FXVoice{};
    record.preset = chosen;
    record.volume = std::clamp(volume, 0, 127) * 128;
    return Snd_StartEffect(channel);
}

void Snd_ServiceQueue() {
    SndChannels& ch = Snd_Channels();
    for (FXVoice& q : ch.queue) {
        if (!(q.flags & SndRecActive)) {
            continue;
        }
        if (q.delay > kDelayDue) {
            q.delay -= kDelayStep;
            continue;
        }
        const int channel = Snd_FindEffectChannel(q.preset);
        if (channel >= 0) {
            ch.effect[size_t(channel)] = q;
            Snd_StartEffect(channel);
        }
        q = FXVoice{};
    }
}

void Snd_PlayRawSample(std::span<const uint8_t> record, int loop, int channel) {
    KitSample* voice = EffectVoice(channel);
    if (!g_sndCore.driver || !voice || Playing(voice) || record.size() < SND_RAW_HEADER) {
        return;
    }
    const int32_t rate = GetI32(&record[0]);
    const int32_t channels = GetI32(&record[4]);
    const int32_t bits16 = GetI32(&record[8]);
    const uint32_t length = std::min<uint32_t>(GetU32(&record[12]), uint32_t(record.size() - SND_RAW_HEADER));
    FXVoice& r = Snd_Channels().effect[size_t(channel)];
    r = FXVoice{};
    r.preset = -1;
    r.volume = kRawRecordVolume;
    AIL_init_sample(voice);
    AIL_set_sample_type(voice, (bits16 ? 1 : 0) + (channels == 2 ? 2 : 0), bits16 ? KIT_SAMPLE_SIGNED : 0);
    AIL_set_sample_playback_rate(voice, rate);
    AIL_set_sample_volume(voice, kRawVolume);
    AIL_set_sample_pan(voice, 64);
    AIL_set_sample_address(voice, record.data() + SND_RAW_HEADER, length);
    if (loop) {
        AIL_set_sample_loop_block(voice, 0, -1);
        AIL_set_sample_loop_count(voice, 0);
    }
    AIL_start_sample(voice);
}

void Snd_StopRawSample(int channel) {
    KitSample* voice = EffectVoice(channel);
    if (!g_sndCore.driver || !voice) {
        return;
    }
    AIL_stop_sample(voice);
    AIL_init_sample(voice);
}
