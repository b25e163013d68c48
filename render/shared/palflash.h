// Palette flashes that every renderer keeps: the current game palette, the pain and bonus levels the
// game registers, their decay over ticks, the flash sequence and palette mixing. Each renderer
// turns them into the frame's palette or tint with its own RegisterPalette.
#pragma once
#include "render/shared/palette.h"

#include <array>
#include <cstdint>

// Level of a sequence step at elapsed tick t of a step lasting `duration` ticks.
int lSin(int t, int duration, int amplitude);
int lConst(int t, int duration, int amplitude);
int lInvSin(int t, int duration, int amplitude);

enum class LevelFunc : uint8_t { Sin, Const, InvSin, Count };

struct FlashStep {
    int32_t restart;   // non-zero: the elapsed count starts at 0 when this step begins
    int32_t duration;  // ticks
    int32_t amplitude; // level at full strength
    RGB color;
    LevelFunc level; // index into the level functions
};

inline constexpr int FLASH_STEPS = 6;
extern const std::array<FlashStep, FLASH_STEPS> FlashSequence;

// Flash state. A time stamp of 0 means "set this frame": the level does not decay yet.
struct PalFlashState {
    int pain = 0;
    uint32_t painStamp = 0;
    int bonus1 = 0; // the first bonus flash
    uint32_t bonus1Stamp = 0;
    int bonus2 = 0; // the second bonus flash (the software renderer's blinding)
    uint32_t bonus2Stamp = 0;
    int seqIndex = -1;     // -1: no sequence
    int seqElapsed = 0;    // ticks in the current step
    uint32_t seqStamp = 1; // 0 just started, 1 idle
};
extern PalFlashState PalFlash;

// The game's palette, set by SetNewPalette; the 2D layer and the fonts take colours from it.
extern Palette CurrentPalette;

void RegisterPalette_Pain(int strength);
void RegisterPalette_Bonus(int flags);
void RegisterPalette_Blind(int x);

// The bookkeeping every RegisterPalette begins a frame with, at tick `now`: a dead hero loses
// every flash and a hero who is leaving the mission his pain; then the levels decay and the
// sequence steps on.
void PalFlash_Step(uint32_t now, int dead, int leaving);
// The running sequence step's level, 0 when no sequence runs.
int PalFlash_SequenceLevel();
// No flash is left to fade: no pain, no bonus level and no sequence running.
bool PalFlash_Idle();

void BuildMixPalette(Palette& dst, const Palette& src, const Palette& target, int a);
