// Lobbed shots: grenades (also dropped as bombs by aircraft) and napalm, which bursts into smaller
// fire balls in up to three stages. Both fly under the mission's gravity until they touch something.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

struct NetShot;

int Create_Grenade_(int shooter, const int32_t from[3], int heading, int pitch);
int Create_Napalm_(int shooter, const int32_t from[3], int heading, int pitch);
// A lobbed shot with a small random spread, announced to the other players in a network game.
int CreateGrenade(int shooter, int heading, int pitch, const int32_t from[3]);
int CreateNapalm(int shooter, int heading, int pitch, const int32_t from[3]);
int CreateGrenadeFromNet(int slot, const NetShot& shot);
int CreateNapalmFromNet(int slot, const NetShot& shot);
// A lob that lands on the point to; 0 when there is none within the gun's range and angles.
int CreateGrenadeAutotarget(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
int CreateNapalmAutotarget(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
// The flight time of that lob in ticks, 0 when there is none.
int32_t GrenadeAutotarget_TravelTime(const int32_t from[3], const int32_t to[3]);
int32_t NapalmAutotarget_TravelTime(const int32_t from[3], const int32_t to[3]);

// A bomb released by an aircraft flying at speed along its heading: 0 when its fall would take
// fewer than 4 or more than 360 ticks, or it would land more than 64 units from the aim point.
int CreateGrenadeDrop(int shooter, int32_t speed, const int32_t from[3], const int32_t aim[3]);
// The same test for the heading and speed an aircraft sets below before it aims: the fall's ticks or 0.
extern int32_t GrenadeDrop_Heading;
extern int32_t GrenadeDrop_Speed;
int32_t GrenadeDrop_TravelTime(const int32_t from[3], const int32_t to[3]);

// The whole square root of n for 1 <= n <= 291599; -1 for n <= 0, 1080 from 291600 (540^2) on.
int SqrtOfTicks(int32_t n);

// The end of the current grenade or napalm shot; the record is deleted.
void ExplodeGrenade(SoulObject* s, int ground, int spare);
void ExplodeNapalm(SoulObject* s, int ground, int spare);

// The Grenade family's handlers, entered through the soul-object type table.
int GrenadeMove();
int GrenadeHit();
void GrenadeRelations(int type);
int GrenadeInitPhases(int type);
int GrenadeInitPhases2(int type);
inline constexpr SoulFamily GrenadeFamily = {
    .Move = GrenadeMove,
    .Hit = GrenadeHit,
    .Relations = GrenadeRelations,
    .InitPhases = GrenadeInitPhases,
    .InitPhases2 = GrenadeInitPhases2,
};

// The Napalm family's handlers, entered through the soul-object type table.
int NapalmMove();
int NapalmHit();
void NapalmRelations(int type);
int NapalmInitPhases(int type);
int NapalmInitPhases2(int type);
inline constexpr SoulFamily NapalmFamily = {
    .Move = NapalmMove,
    .Hit = NapalmHit,
    .Relations = NapalmRelations,
    .InitPhases = NapalmInitPhases,
    .InitPhases2 = NapalmInitPhases2,
};
