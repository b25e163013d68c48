// The mission's sky, water, tide and fog: the [Atmosphere] and [Water] sections of the loading
// mission read into the world's environment (world/core/environ.h) and handed to the renderer's sky
// and water slots.
#pragma once
#include <cstdint>

// Sky speed, the air's fog, the renderer's sky slot.
void LoadSky();
// The tide and the water's fog, the renderer's water slot, and the armies' visibility ranges from
// both fogs; a mission without water gets the level -1000.0, a still tide and no call of the slot.
void LoadWater();
// The fog record of a medium (FOG_AIR reads [Atmosphere], FOG_WATER [Water]).
void LoadFogRanges(int medium);

// A water depth of the mission (mission units, 0.24 world units each) as a 16.16 level; the value is
// first clamped to -32768..32767 so that the level fits.
int32_t MissionDepthToLevel(double depth);
