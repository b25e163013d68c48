// Voice chat's state machine: starting and stopping the voice input, the talk key, the recording
// buffer in conventional memory, and the 100 Hz timer routine with its resampler to 8000 Hz.
#include "common/bytes.h"
#include "platform/vdos/dpmi.h"
#include "platform/vdos/memory.h"
#include "voice/npint.h"
#include "voice/voicesvc.h"

#include <algorithm>
#include <array>

namespace {

// Starts and stops voice input and fills the 8000 Hz ring that the frame sender reads.
// Np_InitInput prepares buffer, coders and playback voice before recording and the timer start;
// Np_DoneInput stops the timer first, then recording, then the voice. Np_TimerTick takes each
// finished record half, resamples it, refills playback and ages the meters. The atomic status in
// g_cap steers all of this: Np_SpeakOnOff moves half duplex between ready and talking, and full
// duplex between open and muted.
constexpr int kFracOne = 8192;
constexpr int kMaxGain = 6;
constexpr int kBufferTries = 16;
constexpr int kMeterTicks = 20;
constexpr int kOverloadClips = 30;

NpCapture g_cap;
int g_enabled = 1;

using Hold = std::lock_guard<std::mutex>;

void TimerCallback(uint32_t) {
    Np_TimerTick();
}

int Fail(const char* text, int result) {
    g_cap.message = text;
    return result;
}

bool CrossesPage(uint32_t linear) {
    // Compares the pages of the first and last byte: 0x1F000 ends at 0x1FFFF and fits, while
    // 0x1F800 ends at 0x207FF and crosses.
    return (linear >> 16) != ((linear + 2 * kNpHalf - 1) >> 16);
}

// 4096 bytes of conventional memory that do not cross a 64 KB page (a DMA transfer cannot).
bool GetRecordBuffer() {
    NpCapture& c = g_cap;
    // A buffer from an earlier start is kept and used again.
    if (c.bufferLinear == 0) {
        std::array<uint16_t, kBufferTries> unusable{};
        int tries = 0;
        for (; tries < kBufferTries; tries++) {
            uint16_t segment = 0, selector = 0, largest = 0;
            if (vdos::AllocDosMemory((2 * kNpHalf) / 16, &segment, &selector, &largest) != vdos::DPMI_OK) {
                c.message = "Insufficient DOS memory available\n";
                break;
            }
            if (!CrossesPage(uint32_t(segment) * 16)) {
                c.bufferLinear = uint32_t(segment) * 16;
                c.bufferSelector = selector;
                break;
            }
            // Unusable blocks are held until the search ends, or the next request could return the
            // same memory. The good block is not in this list and so is not freed below.
            unusable[size_t(tries)] = selector;
        }
        for (int i = 0; i < tries; i++) {
            vdos::FreeDosMemory(unusable[size_t(i)]);
        }
        if (c.bufferLinear == 0) {
            return false;
        }
    }
    std::array<uint8_t, 2 * kNpHalf> silence;
    // The recording is unsigned 8-bit, where 128 is silence.
    silence.fill(128);
    vdos::MemWrite(c.bufferLinear, silence.data(), uint32_t(silence.size()));
    const uint32_t segment = c.bufferLinear / 16;
    // The driver gets segment and offset in one word: segment 0x1F00 gives 0x1F000000, and
    // 0x1F000800 for the second half.
    PutU32(c.driver->status + KIT_STATUS_REC_HALF0, segment << 16);
    PutU32(c.driver->status + KIT_STATUS_REC_HALF1, segment << 16 | kNpHalf);
    return true;
}

// The timer routine reads the rate and step under the lock: a talk key may start a recording
// while it runs.
void ResetResampler(int rate) {
    Hold hold(g_cap.lock);
    g_cap.recordRate = rate;
    g_cap.ring.fill(0);
    g_cap.write = g_cap.read = g_cap.frac = 0;
    g_cap.lastHalf = 0;
    // Output samples per input sample in 8192ths: 5944 at 11025 Hz, 2972 at 22050 and 1486 at
    // 44100. It stays below 8192, so one input never moves the ring by more than one place.
    g_cap.step = kNpPlayRate * kFracOne / rate;
}

int StartRecording(int rate) {
    KitCall regs{};
    regs.bx = uint16_t(rate);
    // The driver answers 0 for success, which is turned into 1 here.
    return AIL_call_driver(g_cap.driver->drvr, KitCallRecordStart, &regs, &regs) == 0;
}

void StopRecording() {
    KitCall regs{};
    AIL_call_driver(g_cap.driver->drvr, KitCallRecordStop, &regs, &regs);
}

void ReleaseSlot() {
    NpSlot& s = Np_Slot();
    KitSample* voice = nullptr;
    {
        Hold hold(s.lock);
        // Taking the pointer out under the lock first means a later refill finds no voice and
        // returns.
        voice = s.voice;
        s.voice = nullptr;
    }
    if (voice) {
        AIL_stop_sample(voice);
        AIL_release_sample_handle(voice);
    }
}

int16_t Clamp16(int v) {
    return int16_t(std::clamp(v, -32768, 32767));
}

// One record half into the ring (lock held): nearest sample at 11025 Hz, a box filter with
// linear weights at 22050 and 44100 Hz.
void Resample(const uint8_t* half) {
    NpCapture& c = g_cap;
    constexpr int mask = kNpRing - 1;
    for (int i = 0; i < kNpHalf; i++) {
        const int b = half[i];
        if (b < 2 || b > 253) {
            c.clips++;
        }
        if (c.recordRate == 11025) {
            c.frac += c.step;
            // Until the fraction passes one, the next input overwrites the same place: 5944 stays,
            // 11888 moves on and leaves 3696.
            if (c.frac >= kFracOne) {
                c.frac -= kFracOne;
                c.write = (c.write + 1) & mask;
            }
            c.ring[size_t(c.write)] = int16_t(b * 64 - 8192);
            continue;
        }
        // The input is shared between two neighbouring outputs. At 22050 Hz from fraction 0, v =
        // 100 adds 5219 * 100 / 256 = 2038 to the current place and 2972 * 100 / 256 = 1160 to the
        // next.
        const int v = b - 128;
        int n = c.frac + c.step;
        const size_t next = size_t((c.write + 1) & mask);
        if (n < kFracOne) {
            c.ring[size_t(c.write)] = Clamp16(c.ring[size_t(c.write)] + (kFracOne - 1 - n) * v / 256);
            c.ring[next] = Clamp16(c.ring[next] + v * n / 256);
        } else {
            n -= kFracOne;
            c.ring[next] = Clamp16(c.ring[next] + (kFracOne - 1 - n) * v / 256);
            // Set rather than added: this place may still hold old sound, and later inputs add to
            // it.
            c.ring[size_t((c.write + 2) & mask)] = int16_t(v * n / 256);
            c.write = int(next);
        }
        c.frac = n;
    }
}

void TakeRecordHalf() {
    NpCapture& c = g_cap;
    if (!c.driver || c.bufferLinear == 0) {
        return;
    }
    const int filling = GetU16(c.driver->status + KIT_STATUS_REC_FILLING);
    // The driver names the half it is filling. Nothing is ready until that changes, and a value
    // above 1 names no half.
    if (filling > 1 || filling == c.lastHalf) {
        return;
    }
    std::array<uint8_t, kNpHalf> half;
    // The half not being filled is the finished one.
    vdos::MemRead(c.bufferLinear + uint32_t(filling ^ 1) * kNpHalf, half.data(), kNpHalf);
    Hold hold(c.lock);
    // Recorded even if the half is then dropped, so it is not looked at again. At 11025 Hz a half
    // adds 1486 samples, which fits on top of a backlog below 6144.
    c.lastHalf = filling;
    if (((c.write - c.read) & (kNpRing - 1)) < kNpRingBacklog) {
        Resample(half.data());
    }
}

int MicGainFor(int rate) {
    const int mic = Np_Settings().micLevel;
    // At the higher rates more inputs add up in one output, so the shift is lowered to match:
    // level 3 gives 3, 2 and 1. Level 0 would go negative, which Np_InitInput clamps.
    return rate == 22050 ? mic - 1 : rate == 44100 ? mic - 2 : mic;
}

// The sound layer's forms of the routines that differ in shape.
void DoneInputOf(int) {
    Np_DoneInput();
}

} // namespace

NpCapture& Np_Capture() {
    return g_cap;
}

int Np_Status() {
    return g_cap.status.load();
}

int Np_GetPhoneMode() {
    if (!g_enabled) {
        return 0;
    }
    // 2 is returned only while full duplex is running unmuted; off and muted both give 1.
    return g_cap.halfDuplex || g_cap.status.load() != NpFullDuplex ? 1 : 2;
}

void Np_SetHalfDuplex(int on) {
    g_cap.halfDuplex = on ? 1 : 0;
}

int Np_HalfDuplex() {
    return g_cap.halfDuplex;
}

const char* Np_MessageText() {
    return g_cap.message.c_str();
}

int Np_InitInput(KitDriver* driver) {
    NpCapture& c = g_cap;
    const VoiceSvc& svc = Np_Svc();
    Np_ForgetControls();
    // Settings are read before the gain, volume and queue length are taken from them below.
    Np_ReadSettings(Np_Settings());
    svc.PhoneSimplexMode();
    g_enabled = svc.PhoneMode() > 0 ? 1 : 0;
    if (!g_enabled) {
        return Fail("Phone not enabled, but called InitInput", 1);
    }
    // A null driver means the one from an earlier call is used again.
    if (driver) {
        c.driver = driver;
    }
    if (!c.driver) {
        return Fail("DIG driver not installed", 0);
    }
    if (c.status.load() != NpOff) {
        return Fail("Function already called", 1);
    }
    int32_t rate = 0, format = 0;
    AIL_digital_configuration(c.driver, &rate, &format);
    const int duplex = format >= 0 && format < KIT_FORMAT_CODES ? c.driver->formats[format].duplex : 0;
    if (duplex == 0) {
        return Fail("This DIG driver not supports recording", 0);
    }
    // A driver that can do both at once still runs half duplex if that was asked for.
    const bool full = !c.halfDuplex && duplex == 2;
    if (full) {
        if (rate != 11025 && rate != 22050 && rate != 44100) {
            return Fail("Invalid record rate", 0);
        }
        if (!GetRecordBuffer()) {
            return 0;
        }
        c.recordRate = rate;
        c.gainShift = MicGainFor(rate);
    } else {
        c.recordRate = 11025;
        c.gainShift = Np_Settings().micLevel;
        if (!GetRecordBuffer()) {
            return Fail("Cannot allocate recording buffer: no memory", 0);
        }
    }
    c.gainShift = std::clamp(c.gainShift, 0, kMaxGain);
    Np_ResetCoders();
    Np_ClearSlot();
    NpSlot& s = Np_Slot();
    KitSample* voice = AIL_allocate_sample_handle(c.driver);
    if (!voice) {
        return Fail("cannot allocate sample handles", 0);
    }
    AIL_init_sample(voice);
    AIL_set_sample_volume(voice, Np_Settings().digitalLineVolume);
    AIL_set_sample_pan(voice, 64);
    AIL_set_sample_type(voice, 1, KIT_SAMPLE_SIGNED);
    AIL_set_sample_playback_rate(voice, kNpPlayRate);
    {
        Hold hold(s.lock);
        s.voice = voice;
    }
    // The ring is empty at this point, so the voice gets silent blocks to begin with.
    Np_RefillPlayback();
    ResetResampler(c.recordRate);
    if (full) {
        if (!StartRecording(c.recordRate)) {
            // The voice is given back on failure; the record buffer stays for another attempt.
            ReleaseSlot();
            return Fail("driver initialization error", 0);
        }
        c.status.store(NpFullDuplex);
    } else {
        c.status.store(NpHalfReady);
    }
    Np_RefillPlayback();
    ResetResampler(c.recordRate);
    // Started last, when the status, voice and buffer that the routine uses are in place.
    c.timer = AIL_register_timer(TimerCallback);
    if (c.timer != -1) {
        AIL_set_timer_frequency(c.timer, 100);
        AIL_start_timer(c.timer);
    }
    return 1;
}

void Np_DoneInput() {
    NpCapture& c = g_cap;
    const int status = c.status.load();
    if (status == NpOff) {
        return;
    }
    // The timer goes first, so that no tick refills a voice that is being released.
    if (c.timer != -1) {
        AIL_stop_timer(c.timer);
        AIL_release_timer_handle(c.timer);
        c.timer = -1;
    }
    // Relies on the order of the status values: states that record must not come before
    // NpHalfTalking.
    if (status >= NpHalfTalking) {
        StopRecording();
    }
    ReleaseSlot();
    c.status.store(NpOff);
    Np_Svc().PhoneSimplexMode();
    Np_WriteSettings(Np_Settings());
}

int Np_FreeRecordBuffer(int free) {
    // Address 0 marks no buffer, so a second call does nothing. The status is not checked, so
    // recording must have been stopped before.
    if (free && g_cap.bufferLinear != 0) {
        vdos::FreeDosMemory(g_cap.bufferSelector);
        g_cap.bufferLinear = 0;
        g_cap.bufferSelector = 0;
    }
    return free;
}

void Np_SpeakOnOff() {
    NpCapture& c = g_cap;
    switch (c.status.load()) {
    case NpHalfReady:
        // Empties the ring, so the tail of the last talk is not sent with the new one.
        ResetResampler(11025);
        if (!StartRecording(c.recordRate)) {
            return;
        }
        // Taken once per talk; a change of the setting counts from the next one.
        c.autoQuit = Np_Settings().autoQuitSimplex;
        Np_StartTalk();
        c.status.store(NpHalfTalking);
        break;
    case NpHalfTalking:
        StopRecording();
        c.status.store(NpHalfReady);
        break;
    case NpFullDuplex:
        // The driver goes on recording while muted; the timer just stops taking the halves.
        c.status.store(NpFullMuted);
        break;
    case NpFullMuted:
        c.status.store(NpFullDuplex);
        break;
    default:
        break;
    }
}

int Np_GetMicGain(int value) {
    Hold hold(g_cap.lock);
    if (g_cap.overload) {
        return value;
    }
    // Scales value by the meter, with full value from 16384 up: value 100 at meter 4096 gives 25.
    // Overload shows the full value at once.
    return int(std::min<int64_t>(value, int64_t(value) * g_cap.meter * 2 / 32768));
}

int Np_GetUsedEmitters() {
    return g_cap.status.load() != NpOff ? 1 : 0;
}

void Np_TimerTick() {
    NpCapture& c = g_cap;
    const int status = c.status.load();
    if (status == NpOff) {
        return;
    }
    if (status != NpFullMuted) {
        TakeRecordHalf();
    }
    // While a half-duplex talk is recording, no new sound is handed to the playback voice.
    if (status != NpHalfTalking) {
        Np_RefillPlayback();
    }
    Hold hold(c.lock);
    // Each tick takes off almost 3 percent: 1000 becomes 972.
    c.meter = c.meter * 996 / 1024;
    if (++c.ticks >= kMeterTicks) {
        c.ticks = 0;
        // Clips are judged per 20 ticks, a fifth of a second; more than 30 keep overload set for
        // the next such period.
        c.overload = c.clips > kOverloadClips ? c.clips : 0;
        c.clips = 0;
    }
}

// The network set-up menu's phone rows belong to the Windows builds; the DOS builds set the
// phone up in their sound menus, so these answer as there.
int Np_GetOptions() {
    return 0;
}
void Np_SetOptions(int) {}
int Np_GetMaxEmitters() {
    return 0;
}
void Np_SetMaxEmitters(int) {}

// C++ requires these named fields in the order in which SndVoiceServices declares them.
const SndVoiceServices kNpSndServices = {
    .Status = Np_Status,
    .GetPhoneMode = Np_GetPhoneMode,
    .InitInput = Np_InitInput,
    .DoneInput = DoneInputOf,
    .FreeRecordBuffer = Np_FreeRecordBuffer,
    .GetUsedEmitters = Np_GetUsedEmitters,
    .MessageText = Np_MessageText,
    .SetHalfDuplex = Np_SetHalfDuplex,
};
