// The camera: where the renderer looks from each tick (in the hero's eyes, flying over the land
// after the teleport out, or following an object in a battle), the water side it is on, the tide
// of the water level, and the hand-over of the hero's screen effects to the palette.
#pragma once
#include "common/depthstep.h"
#include "world/core/environ.h"

#include <array>
#include <cstdint>

void InitCam();
// One tick of the tide.
void WaterUpDown();
// Places the camera for this tick.
void RecomputeCamPos();
// Starts the camera's free flight near (x, y) after the hero has teleported out.
void Cam_Init_AfterTeleport(int32_t x, int32_t y);
void Cam_Init_InHero();
void Cam_Init_BattleMode();
// The object a battle camera watches next: a living one from a random place in the live list, else
// the first living factory, else 0; -1 (and no random draw) when the list is empty.
int SelectNewObjBattle();
// Hands the hero's screen effects of this frame to the palette effects.
void CameraRegisterPalette();

// The view range: the last depth step cast and the greatest distance (16.16).
extern int32_t CamViewLast;
extern int32_t CamViewFar;
// Whether the camera is under the water.
extern int32_t CamUnderWater;
// The present water level (16.16; negative without water): the mission's tide's, under the name the
// world reads it by.
inline int32_t& WaterLevel = Tide.level;

// The battle camera and the flight after the teleport, kept between ticks.
struct BattleCamera {
    int32_t watched = -1; // object index, -1 none
    int32_t x = 0, y = 0, z = 0, heading = 0;
    int32_t timer = 1; // ticks before the next choice
    int32_t locked = 0;
};
struct FlightCamera {
    int32_t x = 0, y = 0, z = 0, heading = 0;
    int32_t pitch = 0;
    int32_t turnRate = 0;
    int32_t turnTimer = 1;
};
extern BattleCamera BattleCam;
extern FlightCamera FlightCam;

// The flight's limits (16.16): the lowest and highest clearance over the ground and the ceiling.
inline constexpr int32_t CAM_FLIGHT_LOWEST = 458850;
inline constexpr int32_t CAM_FLIGHT_HIGHEST = 655360000;
inline constexpr int32_t CAM_FLIGHT_CEILING = 7288395;
// How far the camera keeps from the water surface (16.16).
inline constexpr int32_t CAM_WATER_GAP = 20000;

// The camera's bob by the hero's walk phase and its dip by the landing timer (16.16).
extern const std::array<int32_t, 32> CamBobTable;
extern const std::array<int32_t, 22> CamDipTable;
