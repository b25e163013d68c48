// The player's weapons: the gun table and frame programs, the arm's per-tick logic, the shots with
// their recoil, FindArm, the arm pictures in hand and the weapons screen's information pictures.
#include "world/hero/arms.h"

#include "base/error.h"
#include "base/sfs.h"
#include "common/angles.h"
#include "common/bytes.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "common/poison.h"
#include "platform/sys/sysfile.h"
#include "world/core/environ.h"
#include "world/core/targeting.h"
#include "world/hero/hero.h"
#include "world/hero/heroact.h"
#include "world/hero/heromove.h"
#include "world/shots/grenade.h"
#include "world/shots/mine.h"
#include "world/shots/projectile.h"
#include "world/shots/spark.h"
#include "world/shots/tornado.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

namespace {

// Where a shot leaves the gun: ahead of the eye and below it (16.16).
constexpr int32_t kMuzzleAhead = 196608;
// About 1.34 below the eye: 87837 / 65536.
constexpr int32_t kMuzzleLift = -87837;
// Elevation a lobbed gun adds to the view's pitch.
constexpr int kLobLift = 114;
// Ticks of lowering and raising the arm.
constexpr int32_t kSwitchTicks = 19;
constexpr int32_t kTopSpeed = 131072; // 2.0 per tick
// Speed gained per point of recoil strength, 16.16: the strongest gun's 22 gives 22 x 1700 =
// 37400, about 0.57 per tick.
constexpr int32_t kRecoilUnit = 1700;

// The texture an arm picture is held in (the renderer's gun texture reads this many bytes).
constexpr int32_t kArmTexWidth = ARM_DATA_PITCH;
constexpr int32_t kArmTexHeight = ARM_DATA_ROWS;
// Each picture takes one whole texture in memory, however small the picture itself is.
constexpr int32_t kArmTexBytes = kArmTexWidth * kArmTexHeight;
constexpr int32_t kInfoWidth = 640;
constexpr int32_t kInfoHeight = 480;
constexpr int32_t kInfoHeader = 8;

// A picture frame. With ticks 0 it holds until the trigger or a gun change moves it on; step is
// relative to the frame's own index, while lower is an absolute index.
constexpr ArmFrame P(int picture, int ticks, int step = 0, int lower = ARM_NO_LOWER) {
    return ArmFrame{uint8_t(picture), int8_t(step), uint8_t(lower), uint8_t(ticks), 0, 0};
}
constexpr ArmFrame SH(int shift) {
    return ArmFrame{ARM_SHIFT, int8_t(shift), ARM_NO_LOWER, 0, 0, 0};
}
// The target is an absolute frame index, unlike the relative step of a picture frame.
constexpr ArmFrame J(int frame) {
    return ArmFrame{ARM_JUMP, int8_t(frame), ARM_NO_LOWER, 0, 0, 0};
}
// A frame with an empty hand. The mine launcher rests its lowering on one: its lower index 2 names
// a frame that shows nothing and has 0 ticks, so nothing is drawn while the arm goes down.
constexpr ArmFrame NONE(int ticks, int lower) {
    return ArmFrame{ARM_NONE, 0, uint8_t(lower), uint8_t(ticks), 0, 0};
}
constexpr ArmFrame SND{ARM_SOUND, 0, ARM_NO_LOWER, 0, 0, 0};
constexpr ArmFrame FIRE{ARM_FIRE, 0, ARM_NO_LOWER, 0, 0, 0};

// Frame 1 is the rest frame: a held trigger steps from it through SH(-2) into the shot. Frame 12
// steps back by 9 to frame 3, which skips the rest frame, so held fire repeats every
// 1+1+2+5+3+3+5+1 = 21 ticks. Inserting or removing a frame means recounting the steps, lower
// indexes and jumps.
constexpr ArmFrame kPlasma[] = {SH(1),   P(0, 0, 1, 0), SH(-2),  P(1, 1), SND,     FIRE,           P(1, 1),
                                P(2, 2), P(3, 5),       P(4, 3), P(5, 3), P(0, 5), P(0, 1, -9, 0), J(0)};
// Several late frames carry a trigger step, so fire can resume at different points of the
// wind-down. Frame 11 goes back by 7 to frame 4, past the wind-up of frame 3, and held fire then
// repeats every 1+1+2+2+2+1 = 9 ticks. Frame 17 goes back by 14 to frame 3 and includes the
// wind-up again.
constexpr ArmFrame kMachine[] = {SH(1),   P(0, 0, 1, 0),  SH(-2),  P(1, 2),         P(2, 1), FIRE,
                                 SND,     P(2, 1),        P(3, 2), P(4, 2),         P(5, 2), P(6, 1, -7, 0),
                                 P(6, 2), P(1, 1, -9, 0), P(1, 2), P(0, 1, -11, 0), P(0, 2), P(0, 7, -14, 0),
                                 J(0)};
constexpr ArmFrame kSpark[] = {SH(1),   P(0, 0, 1, 0), SH(-2),  P(1, 1), SND,      FIRE,           P(1, 2),
                               P(2, 4), P(3, 4),       P(4, 4), P(5, 4), P(0, 10), P(0, 1, -9, 0), J(0)};
constexpr ArmFrame kFlame[] = {SH(1),   P(0, 0, 1, 0), SH(-2),  P(1, 1), SND,     FIRE,           P(1, 2),
                               P(2, 2), P(3, 6),       P(4, 4), P(5, 4), P(0, 6), P(0, 1, -9, 0), J(0)};
// There is no trigger step at the end: the program jumps to the start and comes to rest on frame
// 1, where PlayerArmsLogic steps on in the same tick if the trigger is held. The cycle is
// therefore still the plain sum, 1+2+3+2+3+14 = 25 ticks.
constexpr ArmFrame kCannon[] = {SH(1), P(0, 0, 1, 0), SH(-2),  P(1, 1), P(2, 2),  SND,
                                FIRE,  P(3, 3),       P(2, 2), P(1, 3), P(0, 14), J(0)};
// The last picture steps back by 10 to frame 2, the SH(-2), rather than to frame 3. That shift
// takes no ticks, so the timing is the same as with a step to frame 3.
constexpr ArmFrame kGrenade[] = {SH(1),   P(0, 0, 1, 0), SH(-2),          P(1, 1), SND,
                                 FIRE,    P(1, 2),       P(2, 5),         P(3, 6), P(4, 6),
                                 P(5, 6), P(0, 19),      P(0, 1, -10, 0), J(0)};
constexpr ArmFrame kRocket[] = {SH(1),   P(0, 0, 1, 0), SH(-2),          P(1, 1), SND,
                                FIRE,    P(1, 2),       P(2, 4),         P(3, 4), P(4, 4),
                                P(5, 4), P(0, 21),      P(0, 1, -10, 0), J(0)};
constexpr ArmFrame kTornado[] = {SH(1),    P(0, 0, 1, 0),  SH(-2),  P(1, 1), SND,
                                 FIRE,     P(1, 2),        P(2, 4), P(3, 4), P(4, 4),
                                 P(0, 30), P(0, 1, -8, 0), J(0)};
constexpr ArmFrame kMegaFlame[] = {SH(1),   P(0, 0, 1, 0), SH(-2),         P(1, 1), SND,
                                   FIRE,    P(1, 2),       P(2, 4),        P(3, 4), P(4, 4),
                                   P(5, 6), P(0, 19),      P(0, 1, -9, 0), J(0)};
// Its last frame once ran on past the end of the program; it ends with a jump to the start like
// every other program.
constexpr ArmFrame kMine[] = {SH(1), P(0, 0, 2, 0), NONE(0, 2), SH(-2),      P(1, 1),       SND, P(1, 2),
                              FIRE,  P(2, 4),       P(3, 4),    NONE(22, 2), P(4, 4, 0, 2), J(0)};

// Sound handles by gun number; 0 for a gun that PrepareArms was not asked to prepare.
std::array<int32_t, N_GUNS> g_gunSound{};

void LoadGunSound(int gun) {
    g_gunSound[size_t(gun)] = WorldSvc.loadSoundByName(GunTable[size_t(gun)].sound);
}

// Fires one shot of a gun: exactly one of aimed and lobbed is given, and a null aimed selects the
// lobbed path. It runs from the ARM_FIRE frame in ArmCadrChanged. The creators' results do not
// come back here, so recoil and ammunition are charged whether or not a shot object was made.
void Shoot(int gun, AimedCreateFn aimed, LobbedCreateFn lobbed) {
    HeroRecord& h = HeroData;
    if (aimed != nullptr) {
        TryToFire(aimed, h.shownHeading);
    } else {
        // The lift of 114 is about 10 degrees, with 4096 units to a turn.
        CenterFire(lobbed, h.shownHeading, h.pitch + kLobLift);
    }
    Player_ArmBlownAway(GunTable[size_t(gun)].recoil);
    Hero_CountShot();
    // Ammunition is taken from the weapon in the hero's record, which is checked again here
    // because it indexes the slots.
    const int current = h.weapon;
    if (current < 0 || current >= N_GUNS) {
        return;
    }
    HeroGun& slot = h.guns[size_t(current)];
    // The last round clears GUN_LOADED but keeps GUN_CARRIED, so the gun stays owned yet fails
    // Usable. PlayerArmsLogic then lowers it at the next frame that allows lowering.
    if (--slot.ammo <= 0) {
        slot.state = GUN_CARRIED;
        slot.ammo = 0;
    }
}

// clang-format off
void PreparePlasmaGun() { LoadGunSound(GUN_PLASMA); }
void PrepareMachineGun() { LoadGunSound(GUN_MACHINE); }
void PrepareSparkGun() { LoadGunSound(GUN_SPARK); }
void PrepareFlameThrower() { LoadGunSound(GUN_FLAME); }
void PrepareMiniCannon() { LoadGunSound(GUN_CANNON); }
void PrepareGrenadeLauncher() { LoadGunSound(GUN_GRENADE); }
void PrepareRocketLauncher() { LoadGunSound(GUN_ROCKET); }
void PrepareTornadoLauncher() { LoadGunSound(GUN_TORNADO); }
void PrepareMegaFlameThrower() { LoadGunSound(GUN_MEGAFLAME); }
void PrepareMineLauncher() { LoadGunSound(GUN_MINE); }
void ShootPlasmaGun() { Shoot(GUN_PLASMA, CreatePlasma, nullptr); }
void ShootMachineGun() { Shoot(GUN_MACHINE, CreateBullet, nullptr); }
void ShootSparkGun() { Shoot(GUN_SPARK, CreateSpark, nullptr); }
void ShootFlameThrower() { Shoot(GUN_FLAME, CreateFlame, nullptr); }
void ShootMiniCannon() { Shoot(GUN_CANNON, CreateShell, nullptr); }
void ShootGrenadeLauncher() { Shoot(GUN_GRENADE, nullptr, CreateGrenade); }
void ShootRocketLauncher() { Shoot(GUN_ROCKET, CreateRocket, nullptr); }
void ShootTornadoLauncher() { Shoot(GUN_TORNADO, nullptr, CreateTornado); }
void ShootMegaFlameThrower() { Shoot(GUN_MEGAFLAME, nullptr, CreateNapalm); }
void ShootMineLauncher() { Shoot(GUN_MINE, nullptr, CreateMine); }
// clang-format on

template <size_t N>
constexpr GunInfo GunRow(const char* name, const char* arm, const char* info, const char* sound,
                         int32_t recoil, int32_t maxAmmo, bool lobbed, void (*prepare)(), void (*shoot)(),
                         const ArmFrame (&program)[N]) {
    // The frame count comes from the array's own size, so editing a program cannot leave a stale
    // length in the table.
    return GunInfo{name, arm, info, sound, recoil, maxAmmo, lobbed, prepare, shoot, program, int32_t(N)};
}

// The range test comes first, so -1 and NO_GUN can be passed and simply count as not usable.
bool Usable(int gun) {
    return gun >= 0 && gun < N_GUNS && HeroData.guns[size_t(gun)].state == GUN_USABLE;
}

// The program follows armFrames, which holds the gun number plus one, with 0 for no gun. That
// makes armFrames - 1 a valid table index wherever this returns a program; callers rely on it.
const ArmFrame* CurrentProgram(int32_t* frames) {
    const int gun = HeroData.armFrames - 1;
    if (gun < 0 || gun >= N_GUNS) {
        *frames = 0;
        return nullptr;
    }
    *frames = GunTable[size_t(gun)].frames;
    return GunTable[size_t(gun)].program;
}

bool OutsideProgram(int32_t frame, int32_t frames) {
    return frame < 0 || frame >= frames;
}

// The frame drawn: the one at armFrame, or the program's first when armFrame lies outside it; null
// without a program. The hero's record is left as the ticks left it, so that how often frames are
// drawn cannot change the world.
const ArmFrame* ShownFrame() {
    int32_t frames = 0;
    const ArmFrame* program = CurrentProgram(&frames);
    if (program == nullptr) {
        return nullptr;
    }
    return &program[OutsideProgram(HeroData.armFrame, frames) ? 0 : HeroData.armFrame];
}

// The same frame for the ticks that step the program: armFrame is kept inside it.
const ArmFrame* CurrentFrame() {
    int32_t frames = 0;
    if (CurrentProgram(&frames) != nullptr && OutsideProgram(HeroData.armFrame, frames)) {
        HeroData.armFrame = 0;
    }
    return ShownFrame();
}

// True for the frames a program can rest on. ARM_SHIFT and ARM_JUMP also use arg, so this test
// keeps their argument from being taken for a trigger step.
bool IsPicture(const ArmFrame& f) {
    return f.op < ARM_PICTURES || f.op == ARM_NONE;
}

// Puts a gun's program at its start and begins raising the arm. armFrames must be set before
// ArmCadrChanged, which finds the program through it and runs on to the rest frame. The count then
// falls from 19 to 0 in PlayerArmsLogic.
void TakeGun(int gun) {
    HeroRecord& h = HeroData;
    h.armFrames = gun + 1;
    h.armFrame = 0;
    ArmCadrChanged();
    h.armSwitchCount = kSwitchTicks;
    h.armSwitchDir = 1;
}

// Sends the arm to the frame named by lower and starts the count at 1; it rises until it passes
// 19. The caller must have ruled out ARM_NO_LOWER, since 255 lies outside the programs and would
// be reset to frame 0.
void StartLowering(const ArmFrame& f) {
    HeroRecord& h = HeroData;
    h.armFrame = f.lower;
    ArmCadrChanged();
    h.armSwitchDir = -1;
    h.armSwitchCount = 1;
}

// A held trigger moves a frame with a trigger step on by that step instead of to the next frame, once
// the frame has been shown for its ticks: the loop's shots come at the sum of the frames' ticks.
bool TriggerSteps(const ArmFrame& f, bool fire) {
    // A pending gun change, an arm still moving or an empty gun refuses the step. The program then
    // runs on to its end and its rest frame, where the change can take place.
    return fire && f.arg != 0 && IsPicture(f) && HeroData.armSwitchDir == 0 && HeroData.wantedWeapon < 0 &&
           Usable(HeroData.weapon);
}

// ---- arm pictures ----

struct ArmPics {
    std::array<std::array<ArmDirEntry, ARM_PICTURES>, N_GUNS> dir{};
    std::array<std::array<ArmPicture, ARM_PICTURES>, N_GUNS> pics{};
    // Bytes the gun's pictures need in pixels: one full texture for each picture that is not
    // empty.
    std::array<uint32_t, N_GUNS> total{};
    char extension[8] = ".txr";
    int accelerated = 1;
    int read = 0;
    int32_t viewWidth = 0, viewHeight = 0, screenWidth = 0, screenHeight = 0;
    // Of loadedGun only. The buffer is kept from gun to gun, so that a change of gun maps no
    // fresh memory; what the loaded gun's pictures do not use is poisoned.
    std::vector<uint8_t> pixels;
    // The gun whose pixels are held, -1 for none. DrawArm compares it with the gun in hand to
    // decide on loading.
    int loadedGun = -1;
    // Sway factors indexed by walkPhase 0..31, filled by BuildBob.
    std::array<std::array<int32_t, 2>, 32> bob{};
};
ArmPics g_arm;

void ArmFileName(char* out, size_t size, int gun, const char* extension) {
    std::snprintf(out, size, "guns\\%s%s", GunTable[size_t(gun)].armFile, extension);
}

// The walking bob of the arm: (-cos, sin) of walkPhase x pi / 31, 16.16.
void BuildBob() {
    // Dividing by 31 makes the last of the 32 entries land on pi: x runs from -65536 at 0 to 65536
    // at 31, while y starts and ends at 0 and peaks in the middle.
    for (size_t i = 0; i < g_arm.bob.size(); i++) {
        const double a = double(i) * 3.141592653589793 / 31.0;
        g_arm.bob[i] = {int32_t(std::lround(-std::cos(a) * 65536)),
                        int32_t(std::lround(std::sin(a) * 65536))};
    }
}

// Rebuilds the scaled picture records from the directories. It also sets the data pointers to
// null, so pixels loaded earlier have to be loaded again afterwards.
void ScalePictures() {
    for (int g = 0; g < N_GUNS; g++) {
        uint32_t total = 0;
        for (int i = 0; i < ARM_PICTURES; i++) {
            const ArmDirEntry& e = g_arm.dir[size_t(g)][size_t(i)];
            // From the 640-wide design to the view, through a rounded 16.16 fraction. For x = 320
            // and a view 1024 wide: 320/640 is 32768, times 1024 and shifted back gives 512.
            const int64_t x = ((int64_t(e.x) * 65536 + 320) / 640 * g_arm.viewWidth + 32768) >> 16;
            g_arm.pics[size_t(g)][size_t(i)] =
                ArmPicture{e.width, e.height, int32_t(x), nullptr, e.dataWidth, e.dataHeight};
            if (e.width > 0 && e.height > 0) {
                // This must count the same pictures, at the same size, as LoadAndScaleArmPics
                // stores, or its writes would run past the buffer.
                total += uint32_t(kArmTexBytes);
            }
        }
        g_arm.total[size_t(g)] = total;
    }
}

uint8_t InfoColour(int v) {
    return UniformInfoCoder[size_t(std::clamp(v, 0, int(UniformInfoCoder.size()) - 1))];
}

// One view pixel of the information picture: the average of a box of source pixels, the bright
// ones (above 64) preferred over the dark grey ramp.
int InfoPixel(const uint8_t* src, int sx, int sy, int bw, int bh) {
    int n = 0;
    int sumBright = 0;
    int m = 0;
    int sumDark = 0;
    for (int y = sy; y < sy + bh && y < kInfoHeight; y++) {
        for (int x = sx; x < sx + bw && x < kInfoWidth; x++) {
            const int v = src[size_t(y) * kInfoWidth + size_t(x)];
            if (v > 64) {
                n++;
                sumBright += v - 65;
            } else {
                m++;
                sumDark += v;
            }
        }
    }
    if (n > 0) {
        // The rounded mean is taken above 65, so the result stays in the bright range. Pixels 70,
        // 73, 10 and 0 give (1 + 5 + 8) / 2 + 65 = 72; the two dark ones do not count.
        return (n / 2 + sumBright) / n + 65;
    }
    if (m > 0 && sumDark != 0) {
        return (sumDark + m / 2) / m;
    }
    return 0;
}

} // namespace

// Rows must stand in the order of the Gun enumeration, because the table is indexed by gun number.
// The lobbed flag has to agree with the creator the row's shoot routine passes to Shoot.
const std::array<GunInfo, N_GUNS> GunTable = {
    GunRow("PlasmaGun", "gPlasma", "iPlasma", "PlrGunPlasma", 0, 80, false, PreparePlasmaGun, ShootPlasmaGun,
           kPlasma),
    GunRow("MachineGun", "gMachin", "iMachin", "PlrGunMachinGun", 0, 200, false, PrepareMachineGun,
           ShootMachineGun, kMachine),
    GunRow("SparkGun", "gSpark", "iSpark", "PlrGunSpark", 0, 50, false, PrepareSparkGun, ShootSparkGun,
           kSpark),
    GunRow("FlameThrower", "gFlame", "iFlame", "PlrGunFlame", 10, 30, false, PrepareFlameThrower,
           ShootFlameThrower, kFlame),
    GunRow("MiniCannon", "gCannon", "iCannon", "PlrGunCannon", 14, 30, false, PrepareMiniCannon,
           ShootMiniCannon, kCannon),
    GunRow("GrenadeLauncher", "gGrenad", "iGrenad", "PlrGunGrenade", 17, 20, true, PrepareGrenadeLauncher,
           ShootGrenadeLauncher, kGrenade),
    GunRow("RocketLauncher", "gRocket", "iRocket", "PlrGunRocket", 0, 16, false, PrepareRocketLauncher,
           ShootRocketLauncher, kRocket),
    GunRow("TornadoLauncher", "gTornad", "iTornad", "PlrGunTornado", 9, 10, true, PrepareTornadoLauncher,
           ShootTornadoLauncher, kTornado),
    GunRow("MegaFlameThrower", "gMegaFl", "iMegaFl", "PlrGunMegaFlame", 22, 12, true, PrepareMegaFlameThrower,
           ShootMegaFlameThrower, kMegaFlame),
    GunRow("MineLauncher", "gMine", "iMine", "PlrGunMine", 6, 8, true, PrepareMineLauncher, ShootMineLauncher,
           kMine),
};

int32_t GunMaxAmmo(int gun) {
    return gun >= 0 && gun < N_GUNS ? GunTable[size_t(gun)].maxAmmo : 0;
}

void PrepareArms(uint32_t gunMask) {
    // Handles are cleared first, so a gun left out of this mask does not keep one from an earlier
    // call. Mask 0x21, for example, prepares guns 0 and 5.
    g_gunSound.fill(0);
    for (int g = 0; g < N_GUNS; g++) {
        if (gunMask & (1u << g)) {
            GunTable[size_t(g)].Prepare();
        }
    }
}

// Fires at the target found, if there is one. When the creator returns 0 for it, or nothing was
// found, the shot goes to the plain aim point instead, so the creator may be called twice for one
// shot.
void TryToFire(AimedCreateFn create, int heading) {
    const int found = PrepareShootTarget(kMuzzleAhead, kMuzzleLift);
    const int hero = HeroData.playerIndex;
    if (found && create(hero, heading & ANGLE_MASK, ShootTarget.gun, ShootTarget.target) != 0) {
        return;
    }
    create(hero, heading & ANGLE_MASK, ShootTarget.gun, ShootTarget.aim);
}

void CenterFire(LobbedCreateFn create, int heading, int elevation) {
    // Called for the muzzle position it leaves in ShootTarget.gun. Whether a target was found does
    // not matter to a lobbed shot.
    PrepareShootTarget(kMuzzleAhead, kMuzzleLift);
    create(HeroData.playerIndex, heading & ANGLE_MASK, elevation & ANGLE_MASK, ShootTarget.gun);
}

void Player_ArmBlownAway(int32_t strength) {
    HeroRecord& h = HeroData;
    // On the ground and out of a dive the recoil has no effect.
    if (strength <= 0 || (h.state != HERO_DIVING && !h.jumping)) {
        return;
    }
    // Adding 2048, half a turn, to both angles turns the push against the view.
    const int heading = h.shownHeading + 2048;
    const int elevation = h.pitch + 2048;
    const int32_t f = kRecoilUnit * strength;
    // The half turn makes the cosine of a normal pitch negative. Without the absolute value it
    // would cancel the reversed heading and push the hero forward.
    const int32_t flat = std::abs(Cos(elevation));
    h.vx += FixMul(FixMul(flat, Cos(heading)), f);
    h.vy += FixMul(FixMul(flat, Sin(heading)), f);
    h.vz += FixMul(Sin(elevation), f);
    h.speed = ApproxDist2D(h.vx, h.vy);
    // The cap looks at horizontal speed only. A diving hero's speed is recomputed with the
    // vertical part, but only when no cropping was needed.
    if (h.speed > kTopSpeed) {
        CropHighXYSpeed(h.speed, kTopSpeed);
    } else if (h.state == HERO_DIVING) {
        h.speed = ApproxDist3D(h.vx, h.vy, h.vz);
    }
}

int FindArm(int wanted) {
    if (Usable(wanted)) {
        return wanted;
    }
    // -1, NO_GUN and an unusable mine launcher start the search at 8, from where it can only go
    // down. Guns 0..8 start at their own number.
    const int start = wanted >= 0 && wanted <= 8 ? wanted : 8;
    // With 3 wanted and only 1 and 5 usable, distance 2 tries 5 before 1 and returns 5. The d > 0
    // test avoids trying the start gun twice.
    for (int d = 0; d <= 8; d++) {
        if (start + d <= 8 && Usable(start + d)) {
            return start + d;
        }
        if (d > 0 && start - d >= 0 && Usable(start - d)) {
            return start - d;
        }
    }
    return Usable(GUN_MINE) ? GUN_MINE : -1;
}

// Carries out sound, shift, jump and fire frames one after another within the same tick, and stops
// at the first frame that shows a picture or an empty hand. Callers move armFrame first and then
// call this; arriving at ARM_FIRE is what fires the gun.
void ArmCadrChanged() {
    int32_t frames = 0;
    const ArmFrame* program = CurrentProgram(&frames);
    if (program == nullptr) {
        return;
    }
    HeroRecord& h = HeroData;
    // a program that jumps into a loop of frames that show nothing would never end
    for (int guard = 0; guard < 4 * frames; guard++) {
        // Stepping past either end restarts the program at frame 0.
        if (h.armFrame < 0 || h.armFrame >= frames) {
            h.armFrame = 0;
        }
        const ArmFrame& f = program[h.armFrame];
        switch (f.op) {
        case ARM_SOUND:
            WorldSvc.soundFXmono(g_gunSound[size_t(h.armFrames - 1)]);
            h.armFrame++;
            break;
        case ARM_SHIFT:
            h.armShift = f.arg;
            h.armFrame++;
            break;
        case ARM_JUMP:
            h.armFrame = f.arg;
            break;
        case ARM_FIRE:
            // The raised object limit covers just this shot; the normal one must be restored
            // before the program goes on.
            SetAddOthObjLimitHigh();
            GunTable[size_t(h.armFrames - 1)].Shoot();
            SetAddOthObjLimitNormal();
            h.armFrame++;
            break;
        default:
            // A frame with 0 ticks leaves the timer at 0. PlayerArmsLogic counts down only timers
            // above 0, so such a frame holds.
            h.armTimer = f.ticks;
            return;
        }
    }
    h.armTimer = 0;
}

// One tick of the arm, in a fixed order: find a gun if none is held, advance the running frame,
// take the player's selection, then handle lowering, raising or firing. The frame timer also runs
// while the arm moves up or down.
void PlayerArmsLogic(const PlayerAction& action) {
    HeroRecord& h = HeroData;
    const bool fire = (action.flags & ACT_FIRE) != 0;
    // With no gun in hand the search is repeated each tick, so a gun that becomes usable is raised
    // by itself. The rest of the logic waits for the next tick.
    if (h.weapon < 0 || h.weapon >= N_GUNS) {
        h.weapon = FindArm(-1);
        if (h.weapon >= 0) {
            h.wantedWeapon = -1;
            ResetLoadedArmPics();
            TakeGun(h.weapon);
        }
        return;
    }
    if (h.armTimer > 0 && --h.armTimer == 0) {
        const ArmFrame* f = CurrentFrame();
        // When a frame's time is up, a held trigger takes its step if it has one; otherwise the
        // program goes to the next frame.
        h.armFrame += f != nullptr && TriggerSteps(*f, fire) ? f->arg : 1;
        ArmCadrChanged();
    }
    const int selection = action.flags & ACT_GUN_MASK;
    if (selection >= 1 && selection <= N_GUNS) {
        // Selections 1..10 stand for guns 0..9. Usability is not checked here: FindArm settles it
        // once the arm is down, so asking for an empty gun brings the nearest usable one.
        h.wantedWeapon = selection - 1;
    } else if (selection == ACT_BEST_GUN) {
        const int best = FindArm(-1);
        if (best >= 0 && best != h.weapon) {
            // NO_GUN is not negative, so it counts as a pending change. The best gun is chosen
            // only after lowering, by the state of the slots at that moment.
            h.wantedWeapon = NO_GUN;
        }
    }
    if (h.armSwitchDir == 0) {
        const ArmFrame* f = CurrentFrame();
        if (f == nullptr) {
            return;
        }
        // If the current frame does not allow lowering, the request stays pending and is tried
        // again each tick, so a shot under way is finished first.
        if (h.wantedWeapon >= 0 && f->lower != ARM_NO_LOWER) {
            StartLowering(*f);
        } else if (!Usable(h.weapon)) {
            if (f->lower != ARM_NO_LOWER) {
                // An empty gun asks for itself, which makes FindArm search outward from its number
                // for a replacement.
                h.wantedWeapon = h.weapon;
                StartLowering(*f);
            }
        } else if (h.armTimer == 0 && TriggerSteps(*f, fire)) {
            h.armFrame += f->arg;
            ArmCadrChanged();
        }
    } else if (h.armSwitchDir < 0) {
        // Counting from 1 until it passes 19 takes 19 ticks. Only then is the gun exchanged, with
        // the old arm out of the way.
        if (++h.armSwitchCount > kSwitchTicks) {
            h.weapon = FindArm(h.wantedWeapon);
            h.wantedWeapon = -1;
            // The old gun's pixels are dropped; DrawArm loads the new ones when they are first
            // needed.
            ResetLoadedArmPics();
            if (h.weapon < 0) {
                // Without a program nothing is drawn or stepped, and the next tick searches for a
                // gun again.
                h.armFrames = 0;
            } else {
                TakeGun(h.weapon);
            }
        }
    } else if (--h.armSwitchCount <= 0) {
        h.armSwitchDir = 0;
    }
}

int ArmDir_Parse(const uint8_t dir[ARM_DIR_SIZE], int64_t fileSize,
                 std::array<ArmDirEntry, ARM_PICTURES>& out, uint32_t* total) {
    // Pixels follow the 192-byte directory without gaps, so each offset is the sum of the sizes
    // before it. The sum is 64-bit to stay clear of overflow.
    int64_t offset = ARM_DIR_SIZE;
    for (int i = 0; i < ARM_PICTURES; i++) {
        const uint8_t* p = dir + 24 * i;
        ArmDirEntry e{GetI32(p), GetI32(p + 4), GetI32(p + 8), 0, GetI32(p + 16), GetI32(p + 20)};
        // Empty pictures pass. The size limits matter later: LoadAndScaleArmPics reads rows into a
        // buffer one texture row wide and writes them into one texture per picture.
        if (e.width < 0 || e.height < 0 || e.width > kArmTexWidth || e.height > kArmTexHeight ||
            e.dataWidth < 0 || e.dataHeight < 0 || e.dataWidth > e.width || e.dataHeight > e.height ||
            e.x < -kInfoWidth || e.x > kInfoWidth) {
            return 0;
        }
        e.offset = int32_t(offset);
        offset += int64_t(e.width) * e.height;
        out[size_t(i)] = e;
    }
    // Trailing bytes in the file are accepted, but missing pixels are not. On failure total is
    // left unset and out may already hold some entries.
    if (offset > fileSize) {
        return 0;
    }
    *total = uint32_t(offset - ARM_DIR_SIZE);
    return 1;
}

void InitializeArmPics(const char* extension, int accelerated) {
    ResetLoadedArmPics();
    std::snprintf(g_arm.extension, sizeof g_arm.extension, "%s", extension);
    g_arm.accelerated = accelerated;
    BuildBob();
    for (int g = 0; g < N_GUNS; g++) {
        char name[64];
        ArmFileName(name, sizeof name, g, extension);
        const SFSFile f = SFS_open(name, SYS_O_RDONLY | SYS_O_BINARY);
        if (f < 0) {
            ERROR("RD: Can't find %s", name);
        }
        uint8_t dir[ARM_DIR_SIZE];
        const int32_t size = SFS_lseek(f, 0, 2);
        const bool read =
            size >= ARM_DIR_SIZE && SFS_lseek(f, 0, 0) == 0 && SFS_read(f, dir, ARM_DIR_SIZE) == ARM_DIR_SIZE;
        // The file is closed before the result is judged, so a failed read does not leave it open.
        const bool closed = SFS_close(f) >= 0;
        uint32_t total = 0;
        if (!read || !closed || !ArmDir_Parse(dir, size, g_arm.dir[size_t(g)], &total)) {
            ERROR("Error in arm file");
        }
    }
    // Set once the ten directories are in; until then LoadAndScaleArmPics loads nothing.
    g_arm.read = 1;
    ScalePictures();
}

void RecomputeArmVisualities(int32_t viewWidth, int32_t viewHeight, int32_t screenWidth,
                             int32_t screenHeight) {
    g_arm.viewWidth = viewWidth;
    g_arm.viewHeight = viewHeight;
    g_arm.screenWidth = screenWidth;
    g_arm.screenHeight = screenHeight;
    ScalePictures();
    ResetLoadedArmPics();
}

// Clearing keeps the vector's capacity, and the whole of it is poisoned so that a stale read shows
// up. The data pointers are set to null because they pointed into this buffer.
void ResetLoadedArmPics() {
    g_arm.pixels.clear();
    Mem_Poison(g_arm.pixels.data(), g_arm.pixels.capacity());
    g_arm.loadedGun = -1;
    for (auto& gun : g_arm.pics) {
        for (ArmPicture& p : gun) {
            p.data = nullptr;
        }
    }
}

void LoadAndScaleArmPics(int gun) {
    ResetLoadedArmPics();
    if (gun < 0 || gun >= N_GUNS || !g_arm.read) {
        return;
    }
    const size_t total = g_arm.total[size_t(gun)];
    // The buffer must be unpoisoned before assign writes to it. Afterwards only the part beyond
    // this gun's total is poisoned again.
    Mem_Unpoison(g_arm.pixels.data(), g_arm.pixels.capacity());
    try {
        g_arm.pixels.assign(total, 0);
    } catch (const std::bad_alloc&) {
        NoMemoryERROR("arm pic");
    }
    Mem_Poison(g_arm.pixels.data() + total, g_arm.pixels.capacity() - total);
    char name[64];
    ArmFileName(name, sizeof name, gun, g_arm.extension);
    const SFSFile f = SFS_open(name, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        ERROR("RD: Can't find %s", name);
    }
    std::vector<uint8_t> row(kArmTexWidth);
    size_t at = 0;
    for (int i = 0; i < ARM_PICTURES; i++) {
        const ArmDirEntry& e = g_arm.dir[size_t(gun)][size_t(i)];
        // Empty pictures take no room, and their data pointer stays null.
        if (e.width <= 0 || e.height <= 0) {
            continue;
        }
        uint8_t* dst = g_arm.pixels.data() + at;
        if (SFS_lseek(f, e.offset, 0) != e.offset) {
            SFS_close(f);
            ERROR("Error in arm file");
        }
        // rows of the texture the renderer reads: the picture's rows from the left, the rest clear
        for (int y = 0; y < e.height; y++) {
            // File rows are packed at the picture's width while texture rows are kArmTexWidth
            // apart, hence the reading row by row.
            if (SFS_read(f, row.data(), uint32_t(e.width)) != e.width) {
                SFS_close(f);
                ERROR("Error in arm file");
            }
            for (int x = 0; x < e.width; x++) {
                // Colours are translated while loading, so the stored pixels depend on the
                // UniformCoder of that moment and need reloading if it changes.
                dst[size_t(y) * kArmTexWidth + size_t(x)] = UniformCoder[row[size_t(x)]];
            }
        }
        // The pointer stays valid until the next reset or load, since the buffer was given its
        // full size before the loop.
        g_arm.pics[size_t(gun)][size_t(i)].data = dst;
        at += kArmTexBytes;
    }
    if (SFS_close(f) < 0) {
        ERROR("Error in arm file");
    }
    g_arm.loadedGun = gun;
}

const ArmPicture* ArmPictureOf(int gun, int picture) {
    if (gun < 0 || gun >= N_GUNS || picture < 0 || picture >= ARM_PICTURES) {
        return nullptr;
    }
    // For numbers in range the result is not null; its data is null unless that gun's pixels are
    // loaded and the picture is not empty.
    return &g_arm.pics[size_t(gun)][size_t(picture)];
}

void DrawArm() {
    const HeroRecord& h = HeroData;
    if (h.weapon < 0 || h.weapon >= N_GUNS) {
        return;
    }
    const ArmFrame* f = ShownFrame();
    // An empty-hand frame leaves here, so the aiming cross is not drawn either.
    if (f == nullptr || f->op >= ARM_PICTURES) {
        return;
    }
    // Pictures follow the running program, as in CurrentProgram, not the weapon number.
    const int gun = h.armFrames - 1;
    if (g_arm.loadedGun != gun) {
        LoadAndScaleArmPics(gun);
    }
    int64_t x = f->dx;
    int64_t y = f->dy;
    if (h.armShift != -1 && g_arm.screenWidth > 0) {
        // View to screen ratio in 16.16. With both 640 wide and a screen 480 high, ux and uy are
        // each 32.0, so a full armBob of 65536 sways the arm 32 pixels to either side.
        const int64_t r = (int64_t(g_arm.viewWidth) << 16) / g_arm.screenWidth;
        const std::array<int32_t, 2>& b = g_arm.bob[size_t(std::clamp(h.walkPhase, 0, 31))];
        const int64_t ux = (r * g_arm.screenWidth + 10) / 20;
        const int64_t uy = (r * g_arm.screenHeight + 7) / 15;
        x += (((ux * h.armBob) >> 16) * b[0]) >> 32;
        y += (((uy * h.armSwimBob) >> 16) * b[1]) >> 32;
    }
    if (h.armSwitchDir != 0) {
        // Pushes the arm down by count/20 of 0.4 of the view's height (26214 is 0.4 in 16.16). At
        // count 19 and height 480 that is 182 pixels.
        y += (int64_t(h.armSwitchCount) * g_arm.viewHeight * 26214 + 10) / 20 >> 16;
    }
    if (RendFuncs.DrawGunImage != nullptr) {
        RendFuncs.DrawGunImage(int(x), int(y), &g_arm.pics[size_t(gun)][f->op], nullptr);
    }
    WorldSvc.showTargCross();
}

// Reduces or enlarges the 640 x 480 picture to the view. For bad sizes or gun numbers out is left
// untouched.
void LoadArmInfoPicture(int gun, uint8_t* out, int32_t viewWidth, int32_t viewHeight) {
    if (gun < 0 || gun >= N_GUNS || viewWidth <= 0 || viewHeight <= 0) {
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "guns\\%s.pip", GunTable[size_t(gun)].infoFile);
    const SFSFile f = SFS_open(name, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        ERROR("Can't load %s", name);
    }
    std::vector<uint8_t> src(size_t(kInfoWidth) * kInfoHeight);
    const bool read = SFS_lseek(f, kInfoHeader, 0) == kInfoHeader &&
                      SFS_read(f, src.data(), uint32_t(src.size())) == int32_t(src.size());
    if (SFS_close(f) < 0 || !read) {
        ERROR("Error in arm file");
    }
    // The box is one pixel larger than the whole-number ratio so that no source column is skipped.
    // A view 400 wide steps 1.6 columns and gets a box of 2; one 320 wide gets 3, with some
    // overlap. At 640 and above single pixels are copied or repeated.
    const int bw = viewWidth >= kInfoWidth ? 1 : kInfoWidth / viewWidth + 1;
    const int bh = viewHeight >= kInfoHeight ? 1 : kInfoHeight / viewHeight + 1;
    for (int y = 0; y < viewHeight; y++) {
        const int sy = int(int64_t(y) * kInfoHeight / viewHeight);
        for (int x = 0; x < viewWidth; x++) {
            const int sx = int(int64_t(x) * kInfoWidth / viewWidth);
            out[size_t(y) * size_t(viewWidth) + size_t(x)] =
                InfoColour(InfoPixel(src.data(), sx, sy, bw, bh));
        }
    }
}
