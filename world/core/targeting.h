// Targeting: directions and distances between objects, line of sight over the land, the
// visibility ranges, where a moving target will be when a shot arrives, the launch angle of lobbed
// shots, the player's automatic aim, and small helpers of the shooters and the AI.
#pragma once
#include "world/core/objects.h"

#include <array>
#include <cstdint>

// Visibility ranges (16.16) by 2 x (looker under water) + (looked-at under water): [0] the view
// distance, [1] and [2] between air and water (nobody sees anybody), [3] the underwater distance.
// Mission loading fills [0] and [3].
extern std::array<int32_t, 4> VisibilityTable;
inline constexpr int32_t VISIBILITY_ACROSS_WATER = 22;
// The mission's gravity per tick squared (16.16), set by mission loading.
extern int32_t MissionGravity;
// How far the player's automatic aim looks (16.16), a mission setting.
extern int32_t AutotargetRange;

// The aiming error of predicted shots: every prediction moves k (16.16, 0..17100) by step
// (+-1900), so successive shots lead their target by varying amounts.
extern int32_t PredictErrorK;
extern int32_t PredictErrorStep;

// The results of PrepareShootTarget.
struct ShotAim {
    int32_t gun[3];    // where the shot leaves the gun
    int32_t aim[3];    // the point it is aimed at
    int32_t depth;     // the depth of the target found (2000 units: none)
    int32_t target[3]; // the target's aim point
};
extern ShotAim ShootTarget;

// Flight time of a shot between two points, in ticks (0 or less: it cannot get there).
using TravelTimeFn = int32_t (*)(const int32_t from[3], const int32_t to[3]);

int ComputeAngleByFWDelta(int32_t dx, int32_t dy);
int ComputeAngle(int i, int j);
int ComputeAngleIfFar(int i, int j, int r);
int ComputeVisibility(int i, int j, int32_t range);
int ComputeVisibility2(int32_t x, int32_t y, int32_t z, int object, int32_t range);
int CountObjects(int army, int type);
int FindGuarden(int i);
int32_t fwRandInRanges(int32_t lo, int32_t hi);
void PredictTargetPoint(const int32_t from[3], TravelTimeFn travel, int target, int32_t out[3]);
int PredictTarget_FireFromPoint(int heading, int cone, const int32_t from[3], TravelTimeFn travel, int target,
                                int32_t out[3]);
int PredictTarget_FireFromCircle(int32_t radius, int32_t centre[3], TravelTimeFn travel, int target,
                                 int32_t out[3]);
int SolveSquareEquation(double a, double b, double c, double* root1, double* root2);
int ComputeParabolaAngle(int minAngle, int maxAngle, int32_t speed, int32_t minDistance, int32_t maxDistance,
                         int32_t fromX, int32_t fromY, int32_t fromZ, int32_t toX, int32_t toY, int32_t toZ,
                         int32_t* flightTime);
int PrepareShootTarget(int32_t ahead, int32_t lift);

// The horizontal distance of a 16.16 vector as the visibility test measures it.
int32_t VisibilityDistance(int32_t dx, int32_t dy);
// The depth-step index (0..249) of a depth: the last step not farther than it, looked up at 1/8 unit.
int DepthCodeOf(int32_t depth);
