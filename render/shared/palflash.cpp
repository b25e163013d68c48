// Palette flashes every renderer keeps: pain and bonus levels, their decay, the flash sequence,
// the current palette and palette mixing.
#include "render/shared/palflash.h"

#include "common/angles.h"

#include <algorithm>

// Keeps the strength of the screen's colour flashes and mixes palettes for them. The register
// functions raise levels in the shared PalFlash, PalFlash_Step lowers them by the time passed and
// moves the flash sequence on, and PalFlash_SequenceLevel turns the sequence's position into a
// strength. A stamp of 0 means that no time has been counted yet, so the next step only records
// the time.
PalFlashState PalFlash;
Palette CurrentPalette;

namespace {

using LevelRoutine = int (*)(int t, int duration, int amplitude);
// In the order of LevelFunc.
constexpr LevelRoutine kLevelRoutines[] = {lSin, lConst, lInvSin};
// The table is indexed by the LevelFunc value, so a new value without a routine must not compile.
static_assert(std::size(kLevelRoutines) == size_t(LevelFunc::Count));

void StopSequence() {
    PalFlash.seqIndex = -1;
    PalFlash.seqStamp = 1;
}

int Decay(int level, uint32_t stamp, uint32_t now, int rate) {
    if (level <= 0 || stamp == 0) {
        return level;
    }
    // The signed 64-bit difference turns a clock that went back into no elapsed time instead of a
    // huge one. Level 30 at rate 2 after 5 ticks gives 20.
    const int64_t elapsed = std::max<int64_t>(0, int64_t(now) - int64_t(stamp));
    return int(std::max<int64_t>(0, level - rate * elapsed));
}

void StepSequence(uint32_t now) {
    PalFlashState& s = PalFlash;
    if (s.seqIndex < 0) {
        return;
    }
    if (s.seqStamp != 0 && now >= s.seqStamp) {
        s.seqElapsed += int(now - s.seqStamp);
        while (s.seqElapsed >= FlashSequence[s.seqIndex].duration) {
            // Time left over is carried into the next step, so one late call can pass several
            // steps.
            s.seqElapsed -= FlashSequence[s.seqIndex].duration;
            s.seqIndex++;
            if (s.seqIndex >= FLASH_STEPS) {
                StopSequence();
                return;
            }
            if (FlashSequence[s.seqIndex].restart) {
                // A step marked restart drops the carried time, so it begins at its start however
                // late the call came.
                s.seqElapsed = 0;
            }
        }
    }
    s.seqStamp = now;
}

} // namespace

const std::array<FlashStep, FLASH_STEPS> FlashSequence = {{
    {0, 7, 28, {255, 255, 255}, LevelFunc::Sin},
    {1, 1, 28, {255, 255, 255}, LevelFunc::Const},
    {0, 4, 28, {255, 255, 255}, LevelFunc::InvSin},
    {0, 4, 25, {0, 0, 0}, LevelFunc::Sin},
    {0, 68, 26, {0, 0, 0}, LevelFunc::Const},
    {0, 25, 25, {0, 0, 0}, LevelFunc::InvSin},
}};

int lSin(int t, int duration, int amplitude) {
    // A one-tick step has no rise: it stands at full strength (the formula would divide by 0).
    if (duration <= 1) {
        return amplitude;
    }
    // Maps t = 0..duration-1 to table indices 0..1024, rounded: with duration 7, t = 3 gives 512
    // and t = 6 gives 1024.
    const int index = (t * 1024 + (duration - 1) / 2) / (duration - 1);
    return int((int64_t(SinTab[index & ANGLE_MASK]) * amplitude + 32768) >> 16);
}

int lConst(int, int, int amplitude) {
    return amplitude;
}

int lInvSin(int t, int duration, int amplitude) {
    return amplitude - lSin(t, duration, amplitude);
}

void RegisterPalette_Pain(int strength) {
    if (strength <= 0) {
        return;
    }
    const int p = strength + 25;
    // Only a stronger hit replaces the level, so a weak one neither lowers it nor delays its
    // decay. Strength 10 registers as 35.
    if (PalFlash.pain < p) {
        PalFlash.pain = p;
        PalFlash.painStamp = 0;
    }
}

void RegisterPalette_Bonus(int flags) {
    if (flags & 1) {
        // The level is set, not added to, so repeated bonuses restart the flash without building
        // it up. At its rate of 4, 16 fades in 4 ticks.
        PalFlash.bonus1 = 16;
        PalFlash.bonus1Stamp = 0;
    }
    if (flags & 2) {
        PalFlash.bonus2 = 22;
        PalFlash.bonus2Stamp = 0;
    }
}

void RegisterPalette_Blind(int) {}

void PalFlash_Step(uint32_t now, int dead, int leaving) {
    PalFlashState& s = PalFlash;
    // Clearing comes before the decay, so nothing of these levels is left in this step. Leaving,
    // unlike death, lets the bonus flashes run out.
    if (dead) {
        s.pain = s.bonus1 = s.bonus2 = 0;
        StopSequence();
    } else if (leaving) {
        s.pain = 0;
        StopSequence();
    }
    // The rate is chosen once from the level at the start of the step: 35 after 5 ticks falls to
    // 25, although it passes 28 on the way.
    s.pain = Decay(s.pain, s.painStamp, now, s.pain > 28 ? 2 : 1);
    s.bonus1 = Decay(s.bonus1, s.bonus1Stamp, now, 4);
    s.bonus2 = Decay(s.bonus2, s.bonus2Stamp, now, 2);
    s.painStamp = s.bonus1Stamp = s.bonus2Stamp = now;
    StepSequence(now);
}

int PalFlash_SequenceLevel() {
    if (PalFlash.seqIndex < 0) {
        return 0;
    }
    const FlashStep& step = FlashSequence[PalFlash.seqIndex];
    const int level = kLevelRoutines[int(step.level)](PalFlash.seqElapsed, step.duration, step.amplitude);
    return std::max(0, level);
}

bool PalFlash_Idle() {
    const PalFlashState& s = PalFlash;
    return s.pain == 0 && s.bonus1 == 0 && s.bonus2 == 0 && s.seqIndex < 0;
}

void BuildMixPalette(Palette& dst, const Palette& src, const Palette& target, int a) {
    for (int i = 1; i <= 254; i++) {
        const RGB s = src[i];
        const RGB t = target[i];
        // The share a counts in 32nds, 0 giving src and 32 giving target; values beyond that range
        // would overshoot. The division cuts towards zero: from 100 to 50 with a = 10 gives 100 -
        // 15 = 85.
        dst[i] = RGB{uint8_t(s.R + (t.R - s.R) * a / 32), uint8_t(s.G + (t.G - s.G) * a / 32),
                     uint8_t(s.B + (t.B - s.B) * a / 32)};
    }
    // The two end entries stay pure black and white whatever the flash, so the loop leaves them
    // out.
    dst[0] = RGB{0, 0, 0};
    dst[255] = RGB{255, 255, 255};
}
