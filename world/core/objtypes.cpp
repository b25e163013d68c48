// The object-type and soul-object-type tables, one row per type in the order mission files and the
// network rely on; the handlers come from the families' headers.
#include "world/core/objects.h"
#include "world/enemies/aero.h"
#include "world/enemies/ball.h"
#include "world/enemies/bee.h"
#include "world/enemies/boat.h"
#include "world/enemies/car.h"
#include "world/enemies/carrier.h"
#include "world/enemies/cluster.h"
#include "world/enemies/factory.h"
#include "world/enemies/frog.h"
#include "world/enemies/karlson.h"
#include "world/enemies/mushroom.h"
#include "world/enemies/popup.h"
#include "world/enemies/sub.h"
#include "world/enemies/suicide.h"
#include "world/enemies/tank.h"
#include "world/enemies/turret.h"
#include "world/enemies/walker.h"
#include "world/hero/player.h"
#include "world/shots/crater.h"
#include "world/shots/debris.h"
#include "world/shots/effects.h"
#include "world/shots/grenade.h"
#include "world/shots/lightning.h"
#include "world/shots/mine.h"
#include "world/shots/projectile.h"
#include "world/shots/rain.h"
#include "world/shots/spark.h"
#include "world/shots/tornado.h"
#include "world/statics/bonus.h"
#include "world/statics/building.h"
#include "world/statics/exit.h"
#include "world/statics/fan.h"
#include "world/statics/finish.h"
#include "world/statics/flower.h"
#include "world/statics/lamp.h"
#include "world/statics/tree.h"
#include "world/statics/volcano.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// A type's own values; its family gives the handlers.
struct ObjTypeRow {
    // Repeats the row's own index. It does not decide where the row goes; RowsInOrder compares the
    // two, so a row put in the wrong place stops the build instead of shifting the numbers of the
    // types after it.
    ObjTypeId id;
    // Copied into the fixed 24-byte name of ObjType, so at most 23 characters fit beside the
    // terminator. It is also the key that GetObjTypeByName searches for, so renaming a type makes
    // mission lines with the old name unknown.
    const char* name;
    // Read only while the table is built: the handlers are copied out of the family, and nothing
    // at run time follows this pointer. Rows that share a family, such as the eight tanks, get
    // identical handlers and differ only in the numbers here and in their type.
    const ObjFamily* family;
    int32_t armourClass; // column of the damage tables
    uint8_t maxEnergy;   // energy when placed; repair stops here
    uint8_t repairStep;  // energy a repair adds
    EnergyBonusValues energyBonus;
};

// Columns: type, name, family, armour class, energy, repair step, the energy bonus it drops.
constexpr ObjTypeRow kObjRows[] = {
    {OT_PLAYER, "Player", &PlayerFamily, 3, 100, 0, {0, 0, 0}},
    {OT_EXIT, "Exit", &ExitFamily, 1, 0, 0, {0, 0, 0}},
    {OT_NAVIGATE, "Navigate", &NavigateFamily, 0, 0, 0, {0, 0, 0}},
    {OT_BOATA, "BoatA", &BoatFamily, 0, 55, 2, {5, 13, 1}},
    {OT_BOATB, "BoatB", &BoatFamily, 0, 35, 2, {5, 12, 1}},
    {OT_SUB_A, "Sub_A", &SubFamily, 0, 75, 1, {6, 13, 1}},
    {OT_SUB_B, "Sub_B", &SubFamily, 0, 80, 1, {5, 13, 1}},
    {OT_SUB_C, "Sub_C", &SubFamily, 0, 90, 3, {7, 15, 1}},
    {OT_AEROA, "AeroA", &AeroFamily, 0, 35, 1, {5, 14, 1}},
    {OT_AEROB, "AeroB", &AeroFamily, 0, 45, 1, {8, 19, 1}},
    {OT_AEROC, "AeroC", &AeroFamily, 0, 30, 1, {6, 16, 1}},
    {OT_BALL, "Ball", &BallFamily, 0, 30, 3, {4, 9, 1}},
    {OT_MUSHROOM, "Mushroom", &MushroomFamily, 0, 25, 2, {4, 10, 1}},
    {OT_BEE, "Bee", &BeeFamily, 0, 70, 1, {7, 17, 2}},
    {OT_KARLSON, "Karlson", &KarlsonFamily, 0, 36, 1, {5, 14, 2}},
    {OT_CARRIER, "Carrier", &CarrierFamily, 0, 55, 5, {3, 8, 1}},
    {OT_CAR, "Car", &CarFamily, 0, 60, 2, {5, 15, 2}},
    {OT_SUICIDE, "Suicide", &SuicideFamily, 0, 17, 5, {0, 0, 0}},
    {OT_TANKA, "TankA", &TankFamily, 1, 160, 3, {7, 19, 1}},
    {OT_TANKB, "TankB", &TankFamily, 1, 160, 3, {7, 19, 1}},
    {OT_TANKC, "TankC", &TankFamily, 1, 160, 3, {7, 19, 1}},
    {OT_TANKD, "TankD", &TankFamily, 0, 65, 2, {5, 15, 1}},
    {OT_TANKE, "TankE", &TankFamily, 0, 65, 2, {5, 15, 1}},
    {OT_TANKF, "TankF", &TankFamily, 0, 65, 2, {5, 15, 1}},
    {OT_TANKG, "TankG", &TankFamily, 0, 65, 2, {5, 15, 1}},
    {OT_TANKH, "TankH", &TankFamily, 0, 65, 2, {5, 15, 1}},
    {OT_WALKER, "Walker", &WalkerFamily, 1, 55, 3, {5, 15, 1}},
    {OT_WALKERB, "WalkerB", &WalkerFamily, 1, 54, 3, {5, 15, 1}},
    {OT_FROG, "Frog", &FrogFamily, 1, 50, 3, {5, 15, 1}},
    {OT_FROGB, "FrogB", &FrogFamily, 1, 45, 3, {5, 15, 1}},
    {OT_CLUSTER, "Cluster", &ClusterFamily, 0, 30, 1, {2, 8, 1}},
    {OT_POP_A, "Pop_A", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_B, "Pop_B", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_C, "Pop_C", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_D, "Pop_D", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_E, "Pop_E", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_F, "Pop_F", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_G, "Pop_G", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_H, "Pop_H", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_I, "Pop_I", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_J, "Pop_J", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_K, "Pop_K", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_POP_L, "Pop_L", &PopupFamily, 0, 90, 3, {3, 10, 1}},
    {OT_TUR_A, "Tur_A", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_TUR_B, "Tur_B", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_TUR_C, "Tur_C", &TurretFamily, 1, 110, 2, {3, 9, 1}},
    {OT_TUR_D, "Tur_D", &TurretFamily, 1, 110, 2, {3, 9, 1}},
    {OT_TUR_E, "Tur_E", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_TUR_F, "Tur_F", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_TUR_G, "Tur_G", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_TUR_H, "Tur_H", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_TUR_I, "Tur_I", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_TUR_J, "Tur_J", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_TUR_K, "Tur_K", &TurretFamily, 0, 110, 2, {3, 9, 1}},
    {OT_FACTA, "FactA", &FactoryFamily, 1, 200, 10, {10, 23, 1}},
    {OT_FAN_A, "Fan_A", &FanFamily, 0, 50, 1, {2, 5, 1}},
    {OT_FAN_B, "Fan_B", &FanFamily, 0, 50, 1, {2, 5, 1}},
    {OT_FAN_C, "Fan_C", &FanFamily, 0, 50, 1, {2, 5, 1}},
    {OT_BLD_A, "Bld_A", &BldFamily, 0, 50, 1, {3, 7, 1}},
    {OT_BLD_B, "Bld_B", &BldFamily, 0, 50, 1, {3, 7, 1}},
    {OT_BLD_C, "Bld_C", &BldFamily, 0, 50, 1, {3, 6, 1}},
    {OT_BLD_D, "Bld_D", &BldFamily, 0, 50, 1, {3, 6, 1}},
    {OT_BLD_E, "Bld_E", &BldFamily, 0, 50, 4, {5, 9, 1}},
    {OT_BLD_F, "Bld_F", &BldFamily, 0, 50, 2, {2, 6, 1}},
    {OT_BLD_G, "Bld_G", &BldFamily, 1, 190, 15, {7, 15, 1}},
    {OT_LAMP, "Lamp", &LampFamily, 0, 10, 5, {1, 2, 1}},
    {OT_TREEA, "TreeA", &TreeFamily, 2, 3, 0, {0, 0, 0}},
    {OT_TREEB, "TreeB", &TreeFamily, 2, 3, 0, {0, 0, 0}},
    {OT_TREEC, "TreeC", &TreeFamily, 2, 3, 0, {0, 0, 0}},
    {OT_TREED, "TreeD", &TreeFamily, 2, 3, 0, {0, 0, 0}},
    {OT_FLOWERA, "FlowerA", &FlowerFamily, 2, 2, 0, {0, 0, 0}},
    {OT_FLOWERB, "FlowerB", &FlowerFamily, 2, 2, 0, {0, 0, 0}},
    {OT_VOLCANO, "Volcano", &VolcanoFamily, 1, 0, 0, {0, 0, 0}},
    {OT_FINISH, "Finish", &FinishFamily, 0, 0, 0, {0, 0, 0}},
    {OT_LIGHTNING, "Lightning", &LightningFamily, 1, 0, 0, {0, 0, 0}},
    {OT_DROPPINGS, "Droppings", &DroppingsFamily, 1, 0, 0, {0, 0, 0}},
};

// A soul type has no numbers of its own in this table. The 21 bonus rows differ only in id and
// name, so their common handlers can tell them apart only by the type they are given or the type
// in the record.
struct SoulTypeRow {
    SoulTypeId id;
    const char* name;
    const SoulFamily* family;
};

// Types 0..23 cannot be placed by a mission; types 24..44 are the bonuses.
constexpr SoulTypeRow kSoulRows[] = {
    {ST_ACTION, "Action", &ActionFamily},
    {ST_PLASMA, "Plasma", &PlasmaFamily},
    {ST_BULLET, "Bullet", &BulletFamily},
    {ST_HARPOON, "Harpoon", &HarpoonFamily},
    {ST_SPARK, "Spark", &SparkFamily},
    {ST_FLAME, "Flame", &FlameFamily},
    {ST_SHELL, "Shell", &ShellFamily},
    {ST_GRENADE, "Grenade", &GrenadeFamily},
    {ST_ROCKET, "Rocket", &RocketFamily},
    {ST_TORNADO, "Tornado", &TornadoFamily},
    {ST_NAPALM, "Napalm", &NapalmFamily},
    {ST_MINE, "Mine", &MineFamily},
    {ST_PIECE, "Piece", &PieceFamily},
    {ST_EXPLODE, "Explode", &ExplodeFamily},
    {ST_FXNAPALM, "FxNapalm", &FxNapalmFamily},
    {ST_FXFLAME, "FxFlame", &FxFlameFamily},
    {ST_CRACKER, "Cracker", &CrackerFamily},
    {ST_FXPLASMA, "FxPlasma", &FxPlasmaFamily},
    {ST_SPARKEX, "SparkEx", &SparkExFamily},
    {ST_SPARKFA, "SparkFa", &SparkFaFamily},
    {ST_FXPUFF, "FxPuff", &FxPuffFamily},
    {ST_FXSPARK, "FxSpark", &FxSparkFamily},
    {ST_FXBULLET, "FxBullet", &FxBulletFamily},
    {ST_FXSHELL, "FxShell", &FxShellFamily},
    {ST_BON_ENERGY, "BonEnergy", &BonusFamily},
    {ST_BON_APLASMAGUN, "BonAPlasmaGun", &BonusFamily},
    {ST_BON_AMACHINEGUN, "BonAMachineGun", &BonusFamily},
    {ST_BON_ASPARKGUN, "BonASparkGun", &BonusFamily},
    {ST_BON_AFLAMETHROWER, "BonAFlameThrower", &BonusFamily},
    {ST_BON_AMINICANNON, "BonAMiniCannon", &BonusFamily},
    {ST_BON_AGRENADELAUNCHER, "BonAGrenadeLauncher", &BonusFamily},
    {ST_BON_AROCKETLAUNCHER, "BonARocketLauncher", &BonusFamily},
    {ST_BON_ATORNADOLAUNCHER, "BonATornadoLauncher", &BonusFamily},
    {ST_BON_AMEGAFLAMETHROWER, "BonAMegaFlameThrower", &BonusFamily},
    {ST_BON_AMINELAUNCHER, "BonAMineLauncher", &BonusFamily},
    {ST_BON_GPLASMAGUN, "BonGPlasmaGun", &BonusFamily},
    {ST_BON_GMACHINEGUN, "BonGMachineGun", &BonusFamily},
    {ST_BON_GSPARKGUN, "BonGSparkGun", &BonusFamily},
    {ST_BON_GFLAMETHROWER, "BonGFlameThrower", &BonusFamily},
    {ST_BON_GMINICANNON, "BonGMiniCannon", &BonusFamily},
    {ST_BON_GGRENADELAUNCHER, "BonGGrenadeLauncher", &BonusFamily},
    {ST_BON_GROCKETLAUNCHER, "BonGRocketLauncher", &BonusFamily},
    {ST_BON_GTORNADOLAUNCHER, "BonGTornadoLauncher", &BonusFamily},
    {ST_BON_GMEGAFLAMETHROWER, "BonGMegaFlameThrower", &BonusFamily},
    {ST_BON_GMINELAUNCHER, "BonGMineLauncher", &BonusFamily},
};

// Each row sits at its own type's index, every type has a row, and no name is given twice: the
// enum, the table and the names in mission files agree.
template <class Row, size_t N> constexpr bool RowsInOrder(const Row (&rows)[N], size_t count) {
    // The length is compared first, so a type added to the enum without a row, or a row without a
    // type, fails here whatever the order of the rest.
    if (N != count) {
        return false;
    }
    for (size_t i = 0; i < N; i++) {
        // Size leaves out the terminator, so 23 characters pass and 24 are refused. The longest
        // name now, BonAMegaFlameThrower, has 20. Soul names are measured against ObjType's array
        // too, so the name arrays of ObjType and SoulObjType must keep the same size.
        if (size_t(rows[i].id) != i || std::string_view(rows[i].name).size() >= sizeof(ObjType::name)) {
            return false;
        }
        // Comparing with earlier rows only covers each pair once: row 3 is checked against rows 0,
        // 1 and 2. Two equal names would leave the binary search by name to return whichever it
        // met first. The cost is paid only while compiling.
        for (size_t j = 0; j < i; j++) {
            if (std::string_view(rows[i].name) == std::string_view(rows[j].name)) {
                return false;
            }
        }
    }
    return true;
}
// Later code indexes both tables by type number without looking at id, and this check is what
// makes that correct for the object types.
static_assert(RowsInOrder(kObjRows, OT_COUNT), "object type rows out of order");
static_assert(RowsInOrder(kSoulRows, ST_COUNT), "soul type rows out of order");
// The counts are written out on purpose as plain numbers: adding a type to both the enum and its
// table satisfies the checks above but still stops here, because type numbers are shared with data
// outside the program.
static_assert(OT_COUNT == 76 && ST_COUNT == 45, "mission files and the network number 76 and 45 types");
// Ties the enum's bonus range to its make-up, 1 + 10 + 10. With the bonuses at types 24 to 44 the
// sum is 44 - 24 + 1 = 21, so a gun added without its two bonus types, or a type slipped into the
// range, needs this line looked at.
static_assert(ST_LAST_BONUS - ST_FIRST_BONUS + 1 == 21, "the energy bonus, ten ammunitions, ten guns");

// Copies up to and including the terminator and leaves the rest of the array alone. The callers
// pass a name already set to zeros, so "Lamp" writes 5 bytes and the other 19 stay 0. A source of
// N or more characters would end up without a terminator; RowsInOrder rules that out for the table
// rows.
template <size_t N> constexpr void CopyName(char (&to)[N], const char* from) {
    for (size_t i = 0; i < N; i++) {
        to[i] = from[i];
        // Tested after the copy, so that the terminator itself is written too.
        if (from[i] == 0) {
            return;
        }
    }
}

// Joins each row's own values with its family's handlers, so that a call at run time needs one
// look-up by type. Entry 18, TankA, gets its handlers from TankFamily and armour class 1, energy
// 160 and repair step 3 from its row.
constexpr std::array<ObjType, N_OBJ_TYPES> ObjTable() {
    std::array<ObjType, N_OBJ_TYPES> t{};
    for (size_t i = 0; i < t.size(); i++) {
        const ObjTypeRow& r = kObjRows[i];
        // Handlers the family left unset arrive with the defaults of ObjFamily: Predict is then
        // StaticPredict and AddDraw is Sprite_AddDraw, while Move, Hit and the others are null.
        const ObjFamily& f = *r.family;
        // The initialisers must keep the order in which ObjType declares its members. A member
        // left out would quietly become zero or null, so a new handler has to be added to
        // ObjFamily, to ObjType and to this list. The phase base stays 0 until InitObjectTypes
        // gives a used type its real one.
        t[i] = ObjType{.id = r.id,
                       .name = {},
                       .AddDraw = f.AddDraw,
                       .Move = f.Move,
                       .Hit = f.Hit,
                       .Predict = f.Predict,
                       .Relations = f.Relations,
                       .InitPhases = f.InitPhases,
                       .InitPhases2 = f.InitPhases2,
                       .Place = f.Place,
                       .Place2 = f.Place2,
                       .phaseBase = 0,
                       .armourClass = r.armourClass,
                       .soundWord = f.soundWord,
                       .maxEnergy = r.maxEnergy,
                       .repairStep = r.repairStep,
                       .energyBonus = r.energyBonus};
        // An array member cannot be initialised from a pointer, so the name is filled in
        // separately. It has to follow the assignment above, which would otherwise wipe it.
        CopyName(t[i].name, r.name);
    }
    return t;
}

// The same joining for soul types. A family that sets no Place or Place2 passes on WErrPlacPlace
// and WErrPlac2Place2, which report an error when a mission tries to place such a type. A null Hit
// is a valid value here and means that records of the type do not collide.
constexpr std::array<SoulObjType, N_SOUL_TYPES> SoulTable() {
    std::array<SoulObjType, N_SOUL_TYPES> t{};
    for (size_t i = 0; i < t.size(); i++) {
        const SoulTypeRow& r = kSoulRows[i];
        const SoulFamily& f = *r.family;
        t[i] = SoulObjType{.id = r.id,
                           .name = {},
                           .AddDraw = f.AddDraw,
                           .Move = f.Move,
                           .Hit = f.Hit,
                           .Relations = f.Relations,
                           .InitPhases = f.InitPhases,
                           .InitPhases2 = f.InitPhases2,
                           .Place = f.Place,
                           .Place2 = f.Place2,
                           .phaseBase = 0};
        // As in ObjTable, this must come after the whole entry has been assigned.
        CopyName(t[i].name, r.name);
    }
    return t;
}

} // namespace

// Built while compiling; only the phase bases and the Player row's armour class change at run time.
constinit std::array<ObjType, N_OBJ_TYPES> ObjTypes = ObjTable();
// With constinit the build fails if the table cannot be computed while compiling, so the handlers
// are in place before any static constructor runs. It does not make the table const, which
// InitObjectTypes needs in order to write the phase bases.
constinit std::array<SoulObjType, N_SOUL_TYPES> SoulObjTypes = SoulTable();

// No range check: the caller must pass a real type. A deleted object's type is 255, far beyond the
// 76 rows, which is why RepairObjects tests the type before calling this.
int ObjTypeMaxEnergy(int type) {
    return ObjTypes[size_t(type)].maxEnergy;
}
// Has the same precondition as ObjTypeMaxEnergy. A step of 0, as for Player and the trees, means
// that RepairObjects leaves the object's energy as it is.
int ObjTypeRepairStep(int type) {
    return ObjTypes[size_t(type)].repairStep;
}
// Accepts any number, unlike the two look-ups above: 255 from a deleted record gives three zeros,
// the same answer as a type that drops nothing. BoatA gives {5, 13, 1}: 5 energy at AI factor 1,
// 13 at factor 0, and a spread of 1.
EnergyBonusValues ObjTypeEnergyBonus(int type) {
    if (type < 0 || type >= N_OBJ_TYPES) {
        return EnergyBonusValues{0, 0, 0};
    }
    return ObjTypes[size_t(type)].energyBonus;
}
