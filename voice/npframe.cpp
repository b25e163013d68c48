// Voice frames: the sender that cuts the resampled speech into coded frames, the receiver that
// decodes relayed frames (filling gaps) into the playback ring, and the playback voice's refill
// with volume and pan by the talker's place.
#include "voice/npint.h"
#include "voice/voicesvc.h"

#include "net/netint.h"

#include "platform/win32/trace.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

using Hold = std::lock_guard<std::mutex>;

// Cuts captured speech into 180-sample coded messages and turns received messages back into sound.
// Np_ExecClient empties the capture ring through TakeFrame and SendFrame; Np_ClientHandler feeds
// PlayFrame, which decodes into the slot's ring; Np_RefillPlayback moves blocks of that ring to
// the sound kit. The ring, its fill count and its thresholds are shared by receiver and refill, so
// they are touched under the slot's lock. Np_ResetCoders and Np_ClearSlot have to run before the
// status leaves NpOff, since the sender and receiver do nothing until then.
constexpr int kMaxQueue = 24576;
constexpr int kMinQueue = 2 * kNpPlayBlock;
constexpr int kMaxWaitMs = 2600;
constexpr int kAdjustCalls = 500;
constexpr int kSilencePiece = 2048;

NpSender g_send;
NpSlot g_slot;

// The loudness codes: the first index of each code (index = average magnitude / 128).
struct LoudStep {
    int from;
    int code;
};
// Rows must rise by their first number and start at 0, because MakeLoudness only steps forward. An
// average of 4000 gives index 31, which falls in the row starting at 28 and so gets code 19.
constexpr LoudStep kLoudSteps[] = {
    {0, 0},   {2, 4},   {3, 6},   {4, 8},   {5, 9},    {6, 10},   {7, 11},   {8, 12},   {10, 13},
    {12, 14}, {14, 15}, {16, 16}, {20, 17}, {23, 18},  {28, 19},  {33, 20},  {40, 21},  {47, 22},
    {56, 23}, {67, 24}, {80, 25}, {96, 26}, {115, 27}, {137, 28}, {164, 29}, {196, 30}, {234, 31},
};

constexpr std::array<uint8_t, 256> MakeLoudness() {
    std::array<uint8_t, 256> t{};
    size_t step = 0;
    for (int i = 0; i < 256; i++) {
        while (step + 1 < std::size(kLoudSteps) && kLoudSteps[step + 1].from <= i) {
            step++;
        }
        t[size_t(i)] = uint8_t(kLoudSteps[step].code);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kLoudness = MakeLoudness();
static_assert(kLoudness[0] == 0 && kLoudness[2] == 4 && kLoudness[32] == 19 && kLoudness[255] == 31);

// Voice goes out wherever this program has a player of its own.
bool Sends() {
    const int role = Np_Svc().Role();
    return role == NetRole_Client || NetRole_LocalClient(role);
}

// These two lines send near messages without asking for free space; the other lines use channel
// messages and must leave kNpGuardFree bytes over.
bool Unguaranteed(int line) {
    return line == kNpLineNear || line == 0;
}

// With length 1 only the tag goes out and value is not sent.
void PutControl(uint8_t tag, int value, int length) {
    const uint8_t body[2] = {tag, uint8_t(value)};
    Np_Svc().ClientPut(NpMsg_Tagged, body, length);
}

// A message without a body marks the end of speech: the relay sets the sender to Listening and the
// receiver pauses its slot. With markFull, a lack of room is remembered for Np_NetFull.
void SendEmpty(bool markFull) {
    if (Unguaranteed(g_send.line)) {
        Np_Svc().ClientPut(NpMsg_Near, nullptr, 0);
    } else if (Np_Svc().ClientGFreeLen() > kNpGuardFree) {
        Np_Svc().ClientPut(NpMsg_Channel, nullptr, 0);
    } else if (markFull) {
        g_send.queueFull = 1;
    }
}

// One frame of the sender: silence detection, then a coded frame or an empty one.
void SendFrame(const std::array<int16_t, kNpFrameSamples>& pcm, int average) {
    NpCapture& c = Np_Capture();
    // A frame counts as sound if its level is above 2048 or jumps by more than 511 from the frame
    // before, so a steady low hum counts as silence. Each other frame adds 180: after 44 of them
    // the count is 7920 and frames are still coded, the 45th makes 8100 and an empty message goes
    // out instead. The cap keeps the count from overflowing.
    if (std::abs(average - g_send.prevAverage) > 511 || average > 2048) {
        g_send.silence = 0;
    } else {
        g_send.silence = std::min(g_send.silence + kNpFrameSamples, 1 << 30);
    }
    g_send.prevAverage = average;
    if (g_send.silence < kNpSilent) {
        std::array<uint8_t, kNpFrameBody> body{};
        NpLpc_Encode(g_send.encoder.get(), pcm, std::span<uint8_t, 7>(body.data() + 1, 7));
        {
            // The timer routine lowers the meter, so raising it needs the capture lock.
            Hold hold(c.lock);
            c.meter = std::max(c.meter, average);
        }
        // The top three bits carry the sequence number and the low five the loudness: seq 13 and
        // average 4000 give 5 * 32 + 19 = 179.
        body[0] = uint8_t((g_send.seq % 8) * 32 + Np_LoudnessCode(average));
        if (Unguaranteed(g_send.line)) {
            Np_Svc().ClientPut(NpMsg_Near, body.data(), kNpFrameBody);
        } else if (Np_Svc().ClientGFreeLen() >= kNpFrameBody + kNpGuardFree) {
            Np_Svc().ClientPut(NpMsg_Channel, body.data(), kNpFrameBody);
        }
    } else {
        // Half-duplex talk ends itself on the 84th silent frame in a row (15120 samples).
        // Np_SpeakOnOff changes the status, so further frames from the same pass do not toggle it
        // back.
        if (c.status.load() == NpHalfTalking && c.autoQuit && g_send.silence >= kNpAutoQuit) {
            Np_SpeakOnOff();
        }
        SendEmpty(true);
    }
    // The number moves on even when a frame found no room, which lets the receiver see the gap and
    // fill it.
    g_send.seq++;
}

// Takes a frame out of the resample ring: false while fewer than 180 samples wait.
bool TakeFrame(std::array<int16_t, kNpFrameSamples>& pcm, int& average) {
    NpCapture& c = Np_Capture();
    Hold hold(c.lock);
    // The mask gives the right count after write has wrapped: write 100 and read 8000 give -7900 &
    // 8191 = 292 waiting samples.
    if (((c.write - c.read) & (kNpRing - 1)) < kNpFrameSamples) {
        return false;
    }
    int sum = 0;
    for (int16_t& v : pcm) {
        // The gain is a power of two, and the clamp keeps loud speech from wrapping: with shift 3,
        // a sample of 5000 becomes 40000 and is held at 32767.
        const int s = std::clamp(int(c.ring[size_t(c.read)]) * (1 << c.gainShift), -32768, 32767);
        v = int16_t(s);
        sum += std::abs(s);
        c.read = (c.read + 1) & (kNpRing - 1);
    }
    average = sum / kNpFrameSamples;
    return true;
}

// Writes samples at the ring's end (lock held), dropping the oldest 180 at a time when full.
void RingWrite(const int16_t* pcm, int count, int talker) {
    NpSlot& s = g_slot;
    // The count must not exceed the ring size; callers pass at most kSilencePiece samples.
    while (s.fill + count > kNpPlayRing) {
        s.read = (s.read + kNpFrameSamples) % kNpPlayRing;
        s.fill -= kNpFrameSamples;
    }
    int at = (s.read + s.fill) % kNpPlayRing;
    for (int i = 0; i < count; i++) {
        s.ring[size_t(at)] = pcm ? pcm[i] : 0;
        // One talker is kept per 180 ring positions, and the last writer of a block owns it. The
        // ring is not a multiple of 180, so the 183rd block covers only 8 samples.
        s.talkers[size_t(at / kNpFrameSamples)] = uint8_t(talker);
        at = (at + 1) % kNpPlayRing;
    }
    s.fill += count;
}

// Plays one frame for the talker: a filler repeats the stored frame's parameters.
void PlayFrame(int talker, const uint8_t* code, bool lost) {
    NpSlot& s = g_slot;
    // The decoder carries state from frame to frame, so another talker starts with a fresh one and
    // without the stored frame of the previous talker.
    if (s.decoderTalker != talker) {
        s.decoder = NpLpc_NewDecoder();
        s.stored = 0;
        s.decoderTalker = talker;
    }
    std::array<uint8_t, kNpCodeBytes> frame;
    // Without a stored frame, a filler decodes the code passed in, which is that of the frame that
    // has just arrived.
    if (lost && s.stored) {
        frame = s.storedCode;
    } else {
        std::memcpy(frame.data(), code, kNpCodeBytes);
        if (!lost) {
            s.storedCode = frame;
            s.stored = 1;
        }
    }
    std::array<int16_t, kNpFrameSamples> pcm;
    NpLpc_Decode(s.decoder.get(), frame, pcm);
    // Decoding is finished before the lock is taken, so the refill is not held up by it.
    Hold hold(s.lock);
    if (s.paused) {
        // After a pause, silence is added up to one frame short of the threshold, so the frame
        // written below starts playback at once. With a threshold of 2048 and an empty ring, 1868
        // silent samples plus 180 of speech make 2048.
        const int want = s.startThreshold - kNpFrameSamples;
        while (s.fill < want) {
            RingWrite(nullptr, std::min(want - s.fill, kSilencePiece), kNpNoTalker);
        }
        s.paused = 0;
    }
    RingWrite(pcm.data(), kNpFrameSamples, talker);
    // Clearing the flag lets Np_RefillPlayback take from the ring again once the fill reaches the
    // threshold.
    s.underrun = 0;
}

void Place(KitSample* voice, int talker) {
    const VoiceSvc& svc = Np_Svc();
    int32_t x = 0, y = 0;
    // The test below 16 also keeps out kNpNoTalker, so a silent block never asks for a player's
    // place.
    if (talker < 16 && g_send.line == kNpLineNear && svc.PlayerPlace(talker, &x, &y)) {
        const int32_t dx = x - svc.EarsX(), dy = y - svc.EarsY();
        const NpPlacement p = Np_Placement(svc.ApproxDistance(dx, dy), svc.AngleToEars(dx, dy));
        AIL_set_sample_volume(voice, p.volume);
        AIL_set_sample_pan(voice, p.pan);
        Hold hold(g_slot.lock);
        g_slot.positioned = 1;
        return;
    }
    bool reset = false;
    {
        Hold hold(g_slot.lock);
        // Volume and pan are put back once, on the first block without a placed talker, and the
        // kit is called only after the lock is released.
        reset = g_slot.positioned != 0;
        g_slot.positioned = 0;
    }
    if (reset) {
        AIL_set_sample_volume(voice, Np_Settings().digitalLineVolume);
        AIL_set_sample_pan(voice, 64);
    }
}

} // namespace

NpSender& Np_Sender() {
    return g_send;
}

NpSlot& Np_Slot() {
    return g_slot;
}

int Np_LoudnessCode(int average) {
    return kLoudness[size_t(std::clamp(average / 128, 0, 255))];
}

// On the near line QueueSize serves as milliseconds and also as the smallest sample count.
// QueueSize 1000 gives 8000 samples, or 44 frames, times 181 = 7964. On a channel, 500 ms with the
// same QueueSize gives 22 * 181 = 3982. The time part stops at 20815, so only a large QueueSize
// reaches kMaxQueue.
int Np_QueueSamples(int ms, int line, int queueSize) {
    if (line == kNpLineNear) {
        ms = queueSize;
    }
    // QueueSize comes from the settings file as any number: a wait below nothing is no wait.
    int samples = std::clamp(ms, 0, kMaxWaitMs) * kNpPlayRate / 1000 / kNpFrameSamples * 181;
    samples = std::max(samples, queueSize);
    samples = std::min(samples, kMaxQueue);
    return std::max(samples, kMinQueue);
}

// Angle 0 is straight ahead and 256 is fully to one side. Angle 0 gives p 63 and pan 63, angle 256
// gives p 127 and pan 95, and angle 512, behind, comes back to p 64 and pan 64.
NpPlacement Np_Placement(int32_t d, int32_t a) {
    int p = a > 256 ? 192 - a / 4 : a < -256 ? -a / 4 - 64 : a / 4 + 63;
    // Distance counts in whole 65536ths: up to 24 the volume is full, 48 gives 8192 and so 64, and
    // from 384 on it stays at 8. The first test also prevents a division by zero.
    int v = d < 65536 ? 16384 : std::clamp(393216 / (d >> 16), 1024, 16384);
    if (std::abs(a) >= 256) {
        // Sounds from behind are weakened: at angle 512 the divisor is 255, about half volume,
        // while at 256 it is 129 and hardly matters.
        v = v * 128 / ((64 - std::abs(p - 64)) * 2 + 127);
    }
    return NpPlacement{std::clamp(v / 128, 0, 127), std::clamp(p, 0, 127) / 2 + 32};
}

void Np_ResetCoders() {
    g_send.encoder = NpLpc_NewEncoder();
    g_slot.decoder = NpLpc_NewDecoder();
    g_slot.decoderTalker = -1;
    g_slot.stored = 0;
    // With -1 here the next frame is taken as a first one and no gap is filled before it.
    g_slot.lastSeq = -1;
    g_slot.lastTalker = -1;
}

// No real value equals -1, so the next Np_ExecClient pass sends both controls again.
void Np_ForgetControls() {
    g_send.lastG = -1;
    g_send.lastM = -1;
}

void Np_StartTalk() {
    // Without this, the silence that ended the last talk would end the new one at its first quiet
    // frame.
    g_send.silence = 0;
}

void Np_ClearSlot() {
    Hold hold(g_slot.lock);
    g_slot.ring.fill(0);
    g_slot.talkers.fill(kNpNoTalker);
    g_slot.read = g_slot.fill = 0;
    g_slot.playingTalker = kNpNoTalker;
    g_slot.playout = Np_QueueSamples(Np_Settings().queueSize, kNpLineNear, Np_Settings().queueSize);
    // Playback waits until this many samples have gathered.
    g_slot.startThreshold = g_slot.playout;
    g_slot.underrun = g_slot.paused = g_slot.positioned = 0;
}

int Np_Line() {
    return g_send.line;
}

int Np_DoInput() {
    const int status = Np_Capture().status.load();
    return (status == NpHalfTalking || status == NpFullDuplex) && g_send.silence < kNpSilent ? 1 : 0;
}

int Np_NetFull() {
    const int full = g_send.queueFull;
    // Reading clears the flag, so a full queue is reported once.
    g_send.queueFull = 0;
    return full;
}

void Np_AdjustQueue(int ms) {
    const int samples = Np_QueueSamples(ms, g_send.line, Np_Settings().queueSize);
    Hold hold(g_slot.lock);
    // Only the target changes; the refill copies it to startThreshold at the next underrun, so
    // running playback is not interrupted.
    g_slot.playout = samples;
}

void Np_SetLine(int line) {
    if (!Sends()) {
        return;
    }
    PutControl('C', line, 2);
    Np_AdjustQueue(Np_Svc().ServerPing() * 2);
    g_send.line = line;
}

void Np_SwitchChannel() {
    const int line = g_send.line;
    // The order is near, 0, 1 and so on up to kNpChannels - 1, then near again.
    Np_SetLine(line == kNpLineNear ? 0 : line >= kNpChannels - 1 ? kNpLineNear : line + 1);
}

void Np_ExecClient() {
    NpCapture& c = Np_Capture();
    const int status = c.status.load();
    if (status == NpOff) {
        return;
    }
    const bool sends = Sends();
    if (sends) {
        const int count = 1;
        if (count != g_send.lastG) {
            PutControl('G', count, 2);
            g_send.lastG = count;
        }
        const int m = Np_GetPhoneMode() == 0 || status == NpFullMuted ? 1 : 0;
        if (m != g_send.lastM) {
            PutControl(m == 1 || g_send.lastM == -1 ? 'E' : 'D', 0, 1);
            g_send.lastM = m;
        }
        // Repeated on each pass, so a relay slot that a join has set to the near line learns the
        // chosen line again.
        Np_SetLine(g_send.line);
    }
    if (status == NpFullMuted) {
        // Muting counts as silence already reached, so after unmuting nothing is coded until a
        // frame counts as sound.
        g_send.silence = kNpSilent;
        SendEmpty(false);
        g_send.seq++;
    } else {
        std::array<int16_t, kNpFrameSamples> pcm;
        int average = 0;
        // Frames are taken out even when this program does not send, or the ring would fill up and
        // later record halves be dropped.
        while (TakeFrame(pcm, average)) {
            if (sends) {
                SendFrame(pcm, average);
            }
        }
    }
    if (++g_send.calls >= kAdjustCalls) {
        g_send.calls = 0;
        Np_AdjustQueue(Np_Svc().ServerPing() * 2);
    }
}

int Np_ClientHandler(int type, const uint8_t* body, int length) {
    if (Np_Capture().status.load() == NpOff) {
        return 0;
    }
    if (type == NpMsg_Tagged) {
        return 1;
    }
    if (type < NpMsg_Near || type > NpMsg_Spare2) {
        return 0;
    }
    NpSlot& s = g_slot;
    if (length == 0) {
        // The timer's refill shares the slot, hence the lock. Forgetting the sequence number keeps
        // the next talk from opening with fillers.
        Hold hold(s.lock);
        s.paused = 1;
        s.lastSeq = -1;
        return 1;
    }
    if (length != kNpFrameBody || !body) {
        return 1; // not a frame: dropped
    }
    // The relay has replaced the loudness in these five bits with the talker's number.
    int talker = body[0] & 31;
    if (talker >= 16) {
        talker = 0;
    }
    const int seq = body[0] >> 5;
    int gap = 0;
    if (s.lastSeq >= 0) {
        // The number wraps at 8: last 6 and now 1 give a gap of 3, so two fillers precede the
        // frame. An equal number counts as a full round of 8, with seven fillers.
        gap = (seq - s.lastSeq) & 7;
        gap = gap == 0 ? 8 : gap;
    }
    s.lastSeq = seq;
    if (talker != s.lastTalker) {
        // Two talkers count their frames separately, so a change of talker says nothing about
        // loss.
        gap = 0;
        Win32_Trace("voice: player %d talks", talker); // who is heard, for the end-to-end runs
    }
    s.lastTalker = talker;
    for (int i = 1; i < gap; i++) {
        PlayFrame(talker, body + 1, true);
    }
    PlayFrame(talker, body + 1, false);
    return 1;
}

void Np_RefillPlayback() {
    NpSlot& s = g_slot;
    // Loops until the kit has no free buffer, so one call can fill several.
    for (;;) {
        KitSample* voice = nullptr;
        {
            Hold hold(s.lock);
            // The pointer is copied under the lock and used after it, because kit calls are made
            // without holding it.
            voice = s.voice;
        }
        if (!voice) {
            return;
        }
        const int32_t buffer = AIL_sample_buffer_ready(voice);
        if (buffer < 0) {
            return;
        }
        std::array<int16_t, kNpPlayBlock> block{};
        int talker = kNpNoTalker;
        {
            Hold hold(s.lock);
            if (!s.underrun && s.fill >= s.startThreshold) {
                // Once started, playback runs on without a threshold until less than a block is
                // left.
                s.startThreshold = 0;
                // Read before the position moves: the whole block counts as the talker of its
                // first sample.
                talker = s.talkers[size_t(s.read / kNpFrameSamples)];
                if (s.fill >= kNpPlayBlock) {
                    for (int16_t& v : block) {
                        v = s.ring[size_t(s.read)];
                        s.read = (s.read + 1) % kNpPlayRing;
                    }
                    s.fill -= kNpPlayBlock;
                } else {
                    // Fewer than 1024 samples are left; they are dropped, the block stays silent
                    // and playback waits for a new frame and the full threshold.
                    s.read = s.fill = 0;
                    s.startThreshold = s.playout;
                    std::fill(s.ring.begin(), s.ring.begin() + kNpPlayBlock, int16_t(0));
                    s.underrun = 1;
                    talker = kNpNoTalker;
                }
            }
            s.playingTalker = talker;
        }
        std::array<uint8_t, 2 * kNpPlayBlock> bytes;
        for (size_t i = 0; i < block.size(); i++) {
            // The kit gets signed 16-bit samples low byte first: -2 becomes FE FF.
            bytes[2 * i] = uint8_t(block[i]);
            bytes[2 * i + 1] = uint8_t(uint16_t(block[i]) >> 8);
        }
        AIL_load_sample_buffer(voice, uint32_t(buffer), bytes.data(), uint32_t(bytes.size()));
        Place(voice, talker);
    }
}
