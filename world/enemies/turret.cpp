// Turret enemies: eleven kinds of fixed gun emplacement on levelled land. They re-aim at intervals,
// swing their guns at a rate the AI factor sets and fire bursts from two barrels within a narrow cone;
// they follow the land when craters lower it and die in a blast that leaves a crater.
#include "world/enemies/turret.h"
#include "world/core/camera.h"
#include "world/shots/shots.h"

#include <cstddef>

namespace {

constexpr int kTurrets = OT_TUR_K - OT_TUR_A + 1;

struct TurretRow {
    int32_t levelling; // for LandElevate, centimetres
    TurretKind gun;
};

constexpr EnemyParams P(int32_t size, int32_t blast, int32_t death, int32_t hit) {
    return Turret_Params(size, blast, death, hit);
}

// clang-format off
constexpr std::array<TurretRow, kTurrets> kKinds = {{
    {400, {P(160, 150, 100, 30), {{4, 12, 1}, 9, 6, {140, 40, 8}, {47, 15, 5}, {16, 69, 5}}, kTurretMachineGun}},
    {450, {P(190, 160, 110, 30), {{2, 8, 1}, 15, 16, {140, 40, 8}, {50, 19, 5}, {18, 69, 5}}, kTurretGun}},
    {550, {P(180, 155, 105, 35), {{1, 3, 1}, 30, 25, {190, 85, 8}, {70, 30, 5}, {11, 38, 5}}, kTurretCannon}},
    {550, {P(210, 170, 120, 35), {{2, 5, 1}, 24, 18, {140, 70, 8}, {70, 28, 5}, {11, 39, 5}}, kTurretCannon}},
    {450, {P(260, 220, 130, 40), {{1, 4, 1}, 30, 16, {150, 48, 8}, {60, 25, 5}, {14, 50, 5}}, kTurretCannon}},
    {450, {P(270, 225, 140, 40), {{2, 6, 1}, 12, 14, {135, 52, 8}, {44, 16, 5}, {20, 71, 5}}, kTurretPlasma}},
    {450, {P(250, 215, 120, 40), {{1, 4, 1}, 40, 20, {200, 60, 8}, {70, 25, 5}, {10, 36, 5}}, kTurretGrenade}},
    {450, {P(270, 225, 130, 40), {{2, 8, 1}, 28, 18, {150, 58, 8}, {57, 17, 5}, {18, 55, 5}}, kTurretFlame}},
    {450, {P(280, 230, 140, 42), {{2, 6, 1}, 25, 18, {190, 65, 8}, {70, 30, 5}, {9, 34, 5}}, kTurretGrenade}},
    {450, {P(280, 240, 140, 42), {{1, 3, 1}, 40, 30, {180, 75, 8}, {60, 30, 5}, {9, 34, 5}}, kTurretRocket}},
    {450, {P(280, 240, 140, 42), {{1, 6, 1}, 35, 28, {180, 80, 8}, {60, 30, 5}, {9, 34, 5}}, kTurretRocket}},
}};
// clang-format on

constexpr EnemyDeath kDeath = Turret_Death(3);

std::array<EnemyDerived, kTurrets> g_derived;
std::array<int32_t, kTurrets> g_shotSound;
int32_t g_blastSound;

// "Tur_?" with the letter of the subtype.
std::array<char, 8> PhaseName(size_t subtype) {
    return Enemy_PhaseName("Tur_", subtype);
}

size_t SubtypeOf(int type) {
    return Enemy_Subtype(type, OT_TUR_A, kTurrets, "Turret");
}

size_t SubtypeOf(const TurretArea& a) {
    return Enemy_AreaSubtype(a.subtype, kTurrets);
}

} // namespace

void Turret_Stand(Object& o, int32_t cell, const EnemyDerived& d) {
    o.z = Turret_CellHeight(cell) + d.floatOffset;
    o.underWater = o.z + o.top < WaterLevel ? 1 : 0;
}

void TurretRelations(int type) {
    Enemy_MarkUsed(kKinds[SubtypeOf(type)].gun.arms.shotType, true);
}

int TurretInitPhases(int type) {
    const size_t s = SubtypeOf(type);
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_shotSound[s] = WorldSvc.loadSoundByName(kKinds[s].gun.arms.shotSound);
    WorldSvc.addObjectPhaseByName(PhaseName(s).data());
    return 1;
}

int TurretInitPhases2(int type) {
    const size_t s = SubtypeOf(type);
    g_derived[s] = Enemy_Derive(kKinds[s].gun.params, PhaseName(s).data());
    return 1;
}

int TurretPlace(Object* o, ObjectPlace* place) {
    *o = Object{};
    TurretArea& a = TurretWords(o);
    Turret_Place(o, place, a, OT_TUR_A, g_derived[SubtypeOf(place->type)]);
    a.targetTimer = Random() % 20;
    a.lookTimer = Random() % 20;
    a.gunSide = Random() & 1;
    Enemy_Register(o, 1);
    return 1;
}

int TurretPlace2(Object* o, int pass) {
    const TurretArea& a = TurretWords(o);
    const size_t s = SubtypeOf(a);
    return Turret_Place2(o, pass, a, kKinds[s].levelling, g_derived[s]);
}

void TurretMove() {
    const int self = CurObjIndex;
    TurretArea& a = TurretWords(&ObjectsArray[self]);
    const size_t s = SubtypeOf(a);
    Turret_Move(self, a, kKinds[s].gun, g_derived[s], kDeath, g_blastSound, g_shotSound[s],
                [](Object&, TurretArea&) { return 0; });
}

// No manoeuvre and no turn: only the damage and the pain reaction.
int TurretHit() {
    Object& o = ObjectsArray[CurObjIndex];
    TurretArea& a = TurretWords(&o);
    return Enemy_HitWith(a, HitDamage, 0, kKinds[SubtypeOf(a)].gun.params.hitPieceSize, false);
}
