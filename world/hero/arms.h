// The player's weapons: the gun table, the guns' frame programs, the arm's per-tick logic, the shots
// and their recoil, the choice of a usable gun, the arm pictures in hand and the weapons screen's
// information pictures.
#pragma once
#include "world/core/objects.h"
#include "world/rendslots.h"

#include <array>
#include <cstdint>

struct PlayerAction;

// Gun numbers (HeroData.guns, the bonuses' kinds); NO_GUN selects or carries none.
enum Gun : int {
    GUN_PLASMA = 0,
    GUN_MACHINE = 1,
    GUN_SPARK = 2,
    GUN_FLAME = 3,
    GUN_CANNON = 4,
    GUN_GRENADE = 5,
    GUN_ROCKET = 6,
    GUN_TORNADO = 7,
    GUN_MEGAFLAME = 8,
    GUN_MINE = 9,
    NO_GUN = 10,
};

// Gun slot state bits: carried, and loaded. A gun is usable when both are set.
inline constexpr int32_t GUN_CARRIED = 1;
inline constexpr int32_t GUN_LOADED = 2;
inline constexpr int32_t GUN_USABLE = GUN_CARRIED | GUN_LOADED;

// One record of a frame program. op 0..7 shows that picture for `ticks` ticks (0: until something
// moves the arm on); the other ops act and step on at once.
enum : uint8_t {
    ARM_NONE = 0xFB,  // shows nothing
    ARM_SOUND = 0xFC, // plays the gun's firing sound
    ARM_SHIFT = 0xFD, // armShift = arg
    ARM_JUMP = 0xFE,  // armFrame = arg
    ARM_FIRE = 0xFF,  // fires the gun once
};
inline constexpr uint8_t ARM_NO_LOWER = 255;
struct ArmFrame {
    uint8_t op;
    int8_t arg;    // ARM_SHIFT: the shift; ARM_JUMP: the frame; a picture: the trigger step (0 none)
    uint8_t lower; // the frame the arm goes to when lowered from here; ARM_NO_LOWER: not from here
    uint8_t ticks;
    int32_t dx, dy; // picture offset, zero in every program
};

inline constexpr int ARM_PICTURES = 8;
inline constexpr int ARM_DIR_SIZE = ARM_PICTURES * 24;

// The gun table.
struct GunInfo {
    const char* name;
    const char* armFile;  // "guns\" + this + the arm pictures' extension
    const char* infoFile; // "guns\" + this + ".pip"
    const char* sound;    // the firing sound
    int32_t recoil;       // Player_ArmBlownAway strength (0: none)
    int32_t maxAmmo;
    bool lobbed; // thrown at the view's elevation (CenterFire) rather than aimed (TryToFire)
    void (*Prepare)();
    void (*Shoot)();
    const ArmFrame* program;
    int32_t frames;
};
extern const std::array<GunInfo, N_GUNS> GunTable;
// The most ammunition of a gun (0 for a number outside 0..9).
int32_t GunMaxAmmo(int gun);

// Runs the prepare routine (its firing sound) of every gun whose bit is set.
void PrepareArms(uint32_t gunMask);
// The arm and weapon logic of the hero's tick: gun changes, the arm's frames and the shots.
void PlayerArmsLogic(const PlayerAction& action);
// A usable gun: the wanted one (0..9) when usable, else the nearest usable of guns 0..8 (upward
// first), else the mine launcher; -1 or 10 asks for the best. -1 when none is usable.
int FindArm(int wanted);
// Runs the current gun's program from armFrame on to its next picture frame.
void ArmCadrChanged();
// Recoil of a shot in the air or under water, away from the view.
void Player_ArmBlownAway(int32_t strength);

// The creators the shoot routines hand their shots to.
using AimedCreateFn = int (*)(int shooter, int heading, const int32_t from[3], const int32_t to[3]);
using LobbedCreateFn = int (*)(int shooter, int heading, int pitch, const int32_t from[3]);
void TryToFire(AimedCreateFn create, int heading);
void CenterFire(LobbedCreateFn create, int heading, int elevation);

// Arm pictures. A file is a directory of 8 entries of six little-endian i32 (width and height on
// the 320 x 240 design screen, x on a 640-wide one, an offset the loader recomputes, the used
// width and height of the data), then the pixels of the 8 pictures, width x height bytes each.
struct ArmDirEntry {
    int32_t width, height, x, offset, dataWidth, dataHeight;
};
// Checks a directory against the file's size; the offsets are recomputed and the pixel total given.
// 0 for a bad directory.
int ArmDir_Parse(const uint8_t dir[ARM_DIR_SIZE], int64_t fileSize,
                 std::array<ArmDirEntry, ARM_PICTURES>& out, uint32_t* total);
// Program start: reads the ten directories (a bad one is the fatal "Error in arm file").
void InitializeArmPics(const char* extension, int accelerated);
// After every change of the view: the pictures scaled to it; the loaded pixels freed.
void RecomputeArmVisualities(int32_t viewWidth, int32_t viewHeight, int32_t screenWidth,
                             int32_t screenHeight);
// The current gun's pixels, mapped through the mission's uniform colours.
void LoadAndScaleArmPics(int gun);
void ResetLoadedArmPics();
// The picture a frame program shows now (null when none or not loaded), as DrawGunImage gets it.
const ArmPicture* ArmPictureOf(int gun, int picture);
// The gun in hand and the aiming cross, drawn by the renderer's scene.
void DrawArm();
// The weapons screen's picture of a gun, scaled to the view into out (viewWidth x viewHeight bytes).
void LoadArmInfoPicture(int gun, uint8_t* out, int32_t viewWidth, int32_t viewHeight);
