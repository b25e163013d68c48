// Pop-up gun enemies: twelve kinds of gun that lie retracted in the ground at half damage, rise with
// a sound when they see a target, fire bursts like the turrets while raised, sink back and wait.
// While retracted their box is cut to its lowest eighth.
#include "world/enemies/popup.h"
#include "world/core/camera.h"
#include "world/enemies/turret.h"
#include "world/shots/shots.h"

#include <cstddef>
#include <cstdio>

namespace {

// Runs a family of ground guns through the shared turret code, with a small state machine plugged
// in that decides whether the gun may fire. The object type picks a subtype index, which selects
// the row in kKinds and the slots in the global arrays. PopupInitPhases fills the sounds and
// PopupInitPhases2 the sizes and box tops, so both must have run for a type before a gun of that
// type is placed. After that the state lives in the gun's PopupArea: PopCycle moves popState and
// popTimer on, and PopupHit reads popState to scale the damage.
constexpr int kPopups = OT_POP_L - OT_POP_A + 1;
constexpr int32_t kLevelling = 450;
// The first firing step of a gun that is not raised waits this long again.
constexpr int32_t kNotRaisedWait = 5;

constexpr EnemyParams P(int32_t size, int32_t blast, int32_t death, int32_t hit) {
    return Turret_Params(size, blast, death, hit);
}

// Indexed by subtype, so the rows must stay in the order of the object types from OT_POP_A: the
// fourth row belongs to OT_POP_A + 3, whose phase names carry the letter D.
constexpr std::array<TurretKind, kPopups> kKinds = {{
    {P(160, 150, 100, 35), {{1, 3, 1}, 25, 20, {180, 75, 8}, {65, 30, 5}, {10, 43, 5}}, kTurretCannon},
    {P(190, 160, 120, 35), {{1, 4, 1}, 22, 15, {160, 70, 8}, {65, 30, 5}, {11, 42, 5}}, kTurretCannon},
    {P(180, 155, 110, 35), {{1, 3, 1}, 30, 17, {190, 75, 8}, {75, 30, 5}, {9, 50, 5}}, kTurretGrenade},
    {P(210, 180, 130, 35), {{2, 6, 1}, 11, 7, {140, 60, 8}, {50, 20, 5}, {18, 65, 5}}, kTurretMachineGun},
    {P(260, 200, 130, 40), {{1, 5, 1}, 12, 8, {140, 55, 8}, {50, 20, 5}, {18, 65, 5}}, kTurretGun},
    {P(270, 210, 140, 40), {{2, 5, 1}, 28, 13, {190, 75, 8}, {75, 30, 5}, {9, 50, 5}}, kTurretGrenade},
    {P(250, 200, 130, 40), {{1, 5, 1}, 20, 18, {170, 70, 8}, {70, 25, 5}, {20, 60, 5}}, kTurretPlasma},
    {P(270, 210, 140, 40), {{1, 5, 2}, 25, 20, {170, 70, 8}, {70, 25, 5}, {19, 60, 5}}, kTurretFlame},
    {P(280, 220, 145, 42), {{1, 3, 1}, 30, 20, {190, 72, 8}, {72, 35, 5}, {9, 38, 5}}, kTurretRocket},
    {P(280, 220, 145, 42), {{2, 6, 1}, 30, 20, {180, 75, 8}, {72, 35, 5}, {9, 38, 5}}, kTurretRocket},
    {P(280, 220, 145, 42), {{4, 13, 1}, 11, 5, {140, 65, 8}, {52, 20, 5}, {20, 67, 5}}, kTurretMachineGun},
    {P(280, 220, 145, 42), {{2, 8, 1}, 14, 7, {150, 65, 8}, {52, 20, 5}, {20, 67, 5}}, kTurretGun},
}};

constexpr EnemyDeath kDeath = Turret_Death(4);

// A slot stays zero until the init handlers have run for its subtype.
std::array<EnemyDerived, kPopups> g_derived;
std::array<PopupTops, kPopups> g_tops;
std::array<int32_t, kPopups> g_shotSound;
int32_t g_openSound, g_closeSound, g_blastSound;

size_t SubtypeOf(int type) {
    return Enemy_Subtype(type, OT_POP_A, kPopups, "Popup");
}

size_t SubtypeOf(const PopupArea& a) {
    return Enemy_AreaSubtype(a.subtype, kPopups);
}

// The box top while rising or sinking, timer ticks from the raised top.
int32_t MovingTop(const EnemyDerived& d, int32_t timer) {
    // Timer 0 gives the raised top and timer POP_MOVE_TICKS the retracted one, so rising counts
    // down and sinking counts up through the same formula. With h = 8800 the travel is 8800 - 1100
    // = 7700, and timer 10 puts the top 7000 below the raised one.
    const int32_t h = d.top - d.bottom;
    return d.top - int32_t(uint32_t(timer) * uint32_t(h - h / 8)) / POP_MOVE_TICKS;
}

// Retracted, rising, raised, sinking; the gun opens only when its target is seen at the end of a wait.
void PopCycle(Object& o, PopupArea& a, size_t s) {
    const EnemyDerived& d = g_derived[s];
    switch (a.popState) {
    case POP_RETRACTED:
        if (--a.popTimer > 0) {
            return;
        }
        if (a.alert == ALERT_SEEN) {
            a.popState = POP_RISING;
            a.popTimer = POP_MOVE_TICKS;
            o.phase = 1;
            WorldSvc.soundFX(g_openSound, ENEMY_SHOT_VOLUME, o.x, o.y, o.z);
        } else {
            // Without a target in sight the next look comes after 86 / 4 = 21 plus 0 to 179 ticks,
            // on average sooner than after the 86 to 265 ticks of a full closed wait.
            a.popTimer = POP_CLOSED_BASE / 4 + Random() % POP_CLOSED_RANGE;
        }
        return;
    case POP_RISING:
        // The timer starts at 11, so the top moves on ten ticks (10 down to 1) and the eleventh
        // sets the exact raised top.
        if (--a.popTimer > 0) {
            o.top = MovingTop(d, a.popTimer);
            if (a.popTimer <= 5) {
                o.phase = 2;
            }
            return;
        }
        a.popState = POP_RAISED;
        a.popTimer = POP_OPEN_BASE + Random() % POP_OPEN_RANGE;
        o.top = g_tops[s].raised;
        o.phase = 2;
        return;
    case POP_RAISED:
        if (--a.popTimer > 0) {
            return;
        }
        a.popState = POP_SINKING;
        // Sinking counts up from 0, unlike the other states, because MovingTop measures from the
        // raised top.
        a.popTimer = 0;
        o.phase = 1;
        WorldSvc.soundFX(g_closeSound, ENEMY_SHOT_VOLUME, o.x, o.y, o.z);
        return;
    default:
        if (++a.popTimer < POP_MOVE_TICKS) {
            o.top = MovingTop(d, a.popTimer);
            if (a.popTimer >= 5) {
                o.phase = 0;
            }
            return;
        }
        a.popState = POP_RETRACTED;
        a.popTimer = POP_CLOSED_BASE + Random() % POP_CLOSED_RANGE;
        o.phase = 0;
        o.top = g_tops[s].retracted;
        return;
    }
}

} // namespace

PopupTops Popup_Tops(int subtype) {
    // A negative subtype turns into a huge size_t, so it falls back to slot 0 just like one that
    // is too large.
    return g_tops[size_t(subtype) < size_t(kPopups) ? size_t(subtype) : 0];
}

void PopupRelations(int type) {
    Enemy_MarkUsed(kKinds[SubtypeOf(type)].arms.shotType, true);
}

int PopupInitPhases(int type) {
    const size_t s = SubtypeOf(type);
    g_openSound = WorldSvc.loadSoundByName("EnemyPopOpen");
    g_closeSound = WorldSvc.loadSoundByName("EnemyPopClose");
    g_blastSound = WorldSvc.loadSoundByName("ExplodeMesh");
    g_shotSound[s] = WorldSvc.loadSoundByName(kKinds[s].arms.shotSound);
    char pattern[12];
    // The doubled percent sign leaves a %i in the pattern for the phase number: subtype 0 gives
    // Pop_A_%i, nine bytes with the terminator.
    std::snprintf(pattern, sizeof pattern, "Pop_%c_%%i", char('A' + s));
    WorldSvc.multAddObjectPhaseByName(pattern, 1, 3);
    return 1;
}

int PopupInitPhases2(int type) {
    const size_t s = SubtypeOf(type);
    char name[8];
    std::snprintf(name, sizeof name, "Pop_%c_1", char('A' + s));
    const EnemyDerived d = Enemy_Derive(kKinds[s].params, name);
    const int32_t h = d.top - d.bottom;
    g_derived[s] = d;
    // This leaves the retracted top h / 8 above the bottom. With top 7000 and bottom -1000, h is
    // 8000 and the retracted top is 7000 - 7000 = 0.
    g_tops[s] = {d.top, d.top - (h - h / 8)};
    return 1;
}

// As a turret's, without clearing the record; it starts retracted.
int PopupPlace(Object* o, ObjectPlace* place) {
    PopupArea& a = PopupWords(o);
    const size_t s = SubtypeOf(place->type);
    Turret_Place(o, place, a, OT_POP_A, g_derived[s]);
    // Both timers start at 0 to 19, so guns placed together need not run in step.
    a.targetTimer = Random() % 20;
    a.lookTimer = Random() % 20;
    a.popTimer = POP_CLOSED_BASE + Random() % POP_CLOSED_RANGE;
    a.gunSide = Random() & 1;
    a.popState = POP_RETRACTED;
    // Must follow Turret_Place, which is handed the sizes of the raised box.
    o->top = g_tops[s].retracted;
    Enemy_Register(o, 1);
    return 1;
}

int PopupPlace2(Object* o, int pass) {
    const PopupArea& a = PopupWords(o);
    return Turret_Place2(o, pass, a, kLevelling, g_derived[SubtypeOf(a)]);
}

void PopupMove() {
    const int self = CurObjIndex;
    PopupArea& a = PopupWords(&ObjectsArray[self]);
    const size_t s = SubtypeOf(a);
    // the gun fires only while raised
    Turret_Move(self, a, kKinds[s], g_derived[s], kDeath, g_blastSound, g_shotSound[s],
                [s](Object& o, PopupArea& w) {
                    // The state is read after the cycle step, so the tick that completes the rise
                    // already returns 0 and the tick that starts the sinking already returns the
                    // wait.
                    PopCycle(o, w, s);
                    return w.popState == POP_RAISED ? 0 : kNotRaisedWait;
                });
}

// In the ground the gun takes half the damage (rounded up).
int PopupHit() {
    Object& o = ObjectsArray[CurObjIndex];
    PopupArea& a = PopupWords(&o);
    // Damage 7 becomes 4 and 1 stays 1, so the weakest hit still counts. A rising or sinking gun
    // takes full damage.
    const int32_t damage = a.popState == POP_RETRACTED ? (HitDamage + 1) / 2 : HitDamage;
    return Enemy_HitWith(a, damage, 0, kKinds[SubtypeOf(a)].params.hitPieceSize, false);
}
