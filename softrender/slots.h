// The two DOS builds' renderer forms: the renderer slot table each fills at start (KuvMMX with the
// map-level and MMX routines, Kuv with the plain ones) and the landscape set-up each uses.
#pragma once
#include "world/rendslots.h"

struct SoftBuild {
    RendSlots slots;
    // Sets the landscape up for a detail 0..5: the renderer the scene calls and its tables.
    void (*SetLandRenderer)(int detail);
};
static_assert(sizeof(SoftBuild) == sizeof(RendSlots) + sizeof(void (*)()),
              "a build is its slots and one set-up");

extern const SoftBuild SoftBuildMMX;   // KuvMMX
extern const SoftBuild SoftBuildPlain; // Kuv (library softrender_plain)
// The build in force: KuvMMX's until a start-up chooses.
extern const SoftBuild* SoftBuildInForce;

// Makes the build the one in force and fills RendFuncs with its slots.
void Soft_InitRend(const SoftBuild& build);
// The DOS form: each DOS program links the one of its build (softrender_mmx or softrender_plain).
void Init_Rend();

// Slot 0: the tables stay until the next mission replaces them.
void Soft_DataUnloading();
