// The two DOS builds' renderer forms: the renderer slot table each fills at start (KuvMMX with the
// map-level and MMX routines, Kuv with the plain ones), the landscape set-up each uses, and each
// build's processor test and banner line.
//
// A DOS program's entry sets the renderer up in this order:
//   1. SoftBuildInUse().StartUp(): non-zero is the exit code of a machine the build cannot run on
//      (KuvMMX without MMX prints its refusal); Kuv always starts.
//   2. the banner, ending with SoftBuildInUse().bannerLine (empty in Kuv);
//   3. Init_Rend() (the program links softrender_mmx or softrender_plain): the slot table, the
//      rain layer's view, splashes and (KuvMMX) water marks; then the world's renderer slots
//      (Soft_FillWorldSlots, softrender/worldview.h), the shell's picture loader = Soft_PicLoad
//      (softrender/picload.h) and SoftSvc (softrender/softsvc.h) filled by the entry.
// Missions then load through the slots; slot 1 (BeginLoading) forgets the previous mission's
// pictures and rain marks.
#pragma once
#include "world/rendslots.h"

struct SoftBuild {
    RendSlots slots;
    // Sets the landscape up for a detail 0..5: the renderer the scene calls and its tables.
    void (*SetLandRenderer)(int detail);
    // The build's start on this machine: 0 to go on, else the program's exit code.
    int (*StartUp)();
    // The banner's last line ("" for none).
    const char* bannerLine;
};
static_assert(sizeof(SoftBuild) == sizeof(RendSlots) + 3 * sizeof(void (*)()),
              "a build is its slots, two routines and a banner line");

extern const SoftBuild SoftBuildMMX;   // KuvMMX
extern const SoftBuild SoftBuildPlain; // Kuv (library softrender_plain)
// The build in force: KuvMMX's until a start-up chooses.
extern const SoftBuild* SoftBuildInForce;
// The build of this program (the one its Init_Rend fills the slots with).
const SoftBuild& SoftBuildInUse();

// Makes the build the one in force, fills RendFuncs with its slots and hands the rain layer the
// software view, the splashes and (KuvMMX) the water marks.
void Soft_InitRend(const SoftBuild& build);
// The DOS form: each DOS program links the one of its build (softrender_mmx or softrender_plain).
void Init_Rend();

// Slot 0: the tables stay until the next mission replaces them.
void Soft_DataUnloading();
