// Palette effects: the current palette, pain and bonus flashes, the flash sequence, mixing and fades.
#pragma once
#include "render/palette.h"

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
    int bonus1 = 0;
    uint32_t bonus1Stamp = 0;
    int bonus2 = 0;
    uint32_t bonus2Stamp = 0;
    int seqIndex = -1;     // -1: no sequence
    int seqElapsed = 0;    // ticks in the current step
    uint32_t seqStamp = 1; // 0 just started, 1 idle
};
extern PalFlashState PalFlash;

// Rebuilt by every RegisterPalette: what the frame's palette state is made of.
extern uint32_t PaletteState;
inline constexpr uint32_t PALSTATE_CHANGED = 1u << 30;

extern Palette CurrentPalette;

void SetNewPalette(const Palette& palette);
void ForceReSetPalette();
void RegisterPalette_Pain(int strength);
void RegisterPalette_Bonus(int flags);
void RegisterPalette_Blind(int x);
void RegisterPalette(int dead, int underWater, int skyFade);

void BuildMixPalette(Palette& dst, const Palette& src, const Palette& target, int a);
void FadePalUp(const Palette& palette, int delay);
void FadePalDown(int delay);
