// Sound mixing cost: 32 playing buffers (2D and 3D, 8- and 16-bit, mono and stereo, pitched),
// mixed into 44.1 kHz stereo; "core_share" is the share of one core per second of audio.
#include "platform/dsound/dsound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kFrames = 4410; // 0.1 s of output per iteration

// The index spreads the properties: every fourth buffer is stereo, every third 8-bit, odd ones run
// at 22050 Hz. The caller owns the returned reference.
IDirectSoundBuffer* MakeBuffer(IDirectSound* ds, int i) {
    WORD channels = WORD(i % 4 == 3 ? 2 : 1);
    WORD bits = WORD(i % 3 == 0 ? 8 : 16);
    DWORD rate = i % 2 ? 22050 : 44100;
    WAVEFORMATEX f{WAVE_FORMAT_PCM,           channels, rate, rate * channels * bits / 8,
                   WORD(channels * bits / 8), bits,     0};
    // DirectSound takes only mono buffers in 3D and doesn't allow panning with it, hence the
    // either-or in the flags.
    bool is3D = channels == 1 && i % 2 == 0;
    DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | (is3D ? DSBCAPS_CTRL3D : DSBCAPS_CTRLPAN);
    // One second of sound: buffer 3 is 8-bit stereo at 22050 Hz, so 44,100 bytes.
    DSBUFFERDESC d{DSBUFFERDESC_SIZE, flags, rate * f.nBlockAlign, &f};
    IDirectSoundBuffer* b = nullptr;
    ds->CreateSoundBuffer(&d, &b, nullptr);
    void *p1, *p2;
    DWORD n1, n2;
    // Locking the whole buffer from offset 0 gives a single piece, so filling p1 is enough.
    b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    auto* p = static_cast<uint8_t*>(p1);
    for (DWORD k = 0; k < n1; k++) {
        p[k] = uint8_t(128 + 100 * std::sin(double(k) * 0.01 * (i + 1)));
    }
    b->Unlock(p1, n1, p2, n2);
    b->SetVolume(-100 * (i % 10));
    // From 0.8 to 1.42 times the buffer's own rate, so the mixer has to resample.
    b->SetFrequency(DWORD(rate * (0.8 + 0.02 * i)));
    if (is3D) {
        IDirectSound3DBuffer* b3 = nullptr;
        b->Query3DBuffer(&b3);
        b3->SetPosition(float(i) - 16.0f, 0.0f, float(i % 7) + 1.0f, DS3D_IMMEDIATE);
        b3->SetMinDistance(2.0f, DS3D_IMMEDIATE);
    } else {
        b->SetPan(LONG(i * 50 - 800));
    }
    // Looping keeps all 32 sounding however many iterations run.
    b->Play(0, 0, DSBPLAY_LOOPING);
    return b;
}

void BM_Mix32(benchmark::State& state) {
    DSoundMachine m;
    // No device is played to; the timed loop asks for the sound itself through DSound_MixInto.
    m.sink = DSoundSink::Null;
    DSound_SetMachine(m);
    auto create = reinterpret_cast<DirectSoundCreateFn>(
        DSound_GetProcAddress(DSound_LoadLibrary("dsound.dll"), "DirectSoundCreate"));
    IDirectSound* ds = nullptr;
    create(nullptr, &ds, nullptr);
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    IDirectSoundBuffer* primary = nullptr;
    DSBUFFERDESC pd{DSBUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr};
    ds->CreateSoundBuffer(&pd, &primary, nullptr);
    std::vector<IDirectSoundBuffer*> buffers;
    for (int i = 0; i < 32; i++) {
        buffers.push_back(MakeBuffer(ds, i));
    }
    // Two interleaved channels, so twice the frame count.
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        // Each call mixes the next 0.1 s, so ten iterations taking 1 ms each give a core_share of
        // 0.01.
        DSound_MixInto(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // audio seconds per second of run time, inverted: seconds of one core per second of audio
    state.counters["core_share"] =
        benchmark::Counter(double(state.iterations()) * kFrames / 44100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Buffers go before the device that made them.
    for (IDirectSoundBuffer* b : buffers) {
        b->Release();
    }
    primary->Release();
    ds->Release();
}
BENCHMARK(BM_Mix32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
