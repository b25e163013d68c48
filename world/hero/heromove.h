// The local hero's move of a tick: the action, the arm, the look, and one of four motion modes
// (walking on land or through shallow water, diving, a soul's flight, the rise of a teleport),
// then the sky fade and the bobbing of the view.
#pragma once
#include <cstdint>

// The move handler's work for the local hero object: 1, or 0 when a finished teleport deleted it.
int LocalPlayerMove(int index);

// Helpers of the motion modes, on HeroData.
// Both headings turn by turn (1/4096 turn).
void HeroIncDirection(int32_t turn);
// Scales vx, vy by limit / current; speed becomes their length (with vz while diving).
void CropHighXYSpeed(int32_t current, int32_t limit);
// Multiplies the velocity by a 16.16 factor.
void MulHeroSpeed(int32_t factor);
// HeroState of an eye position: on land, wading (feet less than 2.66 under the water) or diving.
int ComputeHeroState(int32_t x, int32_t y, int32_t z);
// The terrain-following glide of z toward target, never below ground + 2.0.
void VertGlide(int32_t target, int32_t ground);
// The same, faster, on top of an object.
void VertGlideOnHead(int32_t target, int32_t ground);
// Against the object the last AnybodyHere found: 0 the hero can stand on it (at HeroStandHeight),
// 1 the hero was pushed out sideways (x or y changed).
int HeroCollision(int32_t* x, int32_t* y);
extern int32_t HeroStandHeight;
// The damage of a landing at a fall speed (per tick).
void CheckIfPlayerCrashedAfterJump(int32_t fallSpeed);
