// Emitters: one output buffer holding one sample of one preset. The buffer work (creation,
// duplication, play, placement) comes with the one-shot and looping sounds.
#pragma once
#include <cstdint>

class TPreset;

struct TEmitter {
    TPreset* preset = nullptr;
    TEmitter* next = nullptr; // same preset
    TEmitter* prev = nullptr;
    uint32_t flags = 0;
    int32_t sampleIndex = 0;
};

// Unlinks the emitter from its preset and destroys it. Caller holds the emitter lock.
void Emitter_Destroy(TEmitter* emitter);
