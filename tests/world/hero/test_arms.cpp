// The player's weapons: the guns' firing loops, FindArm, switching guns, recoil, the arm pictures and
// the weapons screen's pictures.
#include "tests/world/arms_fixture.h"

#include "common/angles.h"
#include "common/bytes.h"
#include "common/fixed.h"
#include "tools/mkdata/mkdata.h"
#include "world/core/environ.h"
#include "world/rendslots.h"
#include "world/shots/shots.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class Arms : public ArmsTest {};

// Fire held from tick 1: the first shot comes after the ticks of the frames from the trigger's
// target to the shot, then one shot per loop (the sum of the ticks of its picture frames).
// Frame programs as the guns' rules give them:
//  plasma   1 | P1 1, P1 1, P2 2, P3 5, P4 3, P5 3, P0 5, P0 1          = 21
//  machine  2+1 | P2 1, P2 1, P3 2, P4 2, P5 2, P6 1                   = 9
//  spark    1 | 1, 2, 4, 4, 4, 4, 10, 1                                = 30
//  flame    1 | 1, 2, 2, 6, 4, 4, 6, 1                                 = 26
//  cannon   1+2 | P3 3, P2 2, P1 3, P0 14, back to P0 (0), P1 1, P2 2  = 25
//  grenade  1 | 1, 2, 5, 6, 6, 6, 19, 1                                = 46
//  rocket   1 | 1, 2, 4, 4, 4, 4, 21, 1                                = 41
//  tornado  1 | 1, 2, 4, 4, 4, 30, 1                                   = 46
//  megaflame 1 | 1, 2, 4, 4, 4, 6, 19, 1                               = 41
//  mine     1+2 | P2 4, P3 4, none 22, P4 4, back to P0 (0), P1 1, P1 2 = 37
TEST_F(Arms, EachGunFiresAtItsLoopsRateWhileFireIsHeld) {
    struct Case {
        int gun;
        const char* sound;
        int delay, interval;
    };
    const Case cases[] = {
        {GUN_PLASMA, "PlrGunPlasma", 1, 21},       {GUN_MACHINE, "PlrGunMachinGun", 3, 9},
        {GUN_SPARK, "PlrGunSpark", 1, 30},         {GUN_FLAME, "PlrGunFlame", 1, 26},
        {GUN_CANNON, "PlrGunCannon", 3, 25},       {GUN_GRENADE, "PlrGunGrenade", 1, 46},
        {GUN_ROCKET, "PlrGunRocket", 1, 41},       {GUN_TORNADO, "PlrGunTornado", 1, 46},
        {GUN_MEGAFLAME, "PlrGunMegaFlame", 1, 41}, {GUN_MINE, "PlrGunMine", 3, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GunTable[size_t(c.gun)].name);
        SetUp();
        HeroImmortal = 1; // the mines and grenades go off at his feet
        ArmWith(c.gun, 1000);
        const int soundsBefore = Played(c.sound);
        Hold(ACTION_FIRE);
        std::vector<int> shots;
        for (int t = 1; t <= 300; t++) {
            const int32_t before = HeroData.guns[size_t(c.gun)].ammo;
            Tick();
            if (HeroData.guns[size_t(c.gun)].ammo != before) {
                shots.push_back(t);
            }
        }
        Hold(ACTION_FIRE, false);
        std::vector<int> want;
        for (int t = 1 + c.delay; t <= 300; t += c.interval) {
            want.push_back(t);
        }
        EXPECT_EQ(shots, want);
        EXPECT_EQ(Played(c.sound) - soundsBefore, int(want.size())) << "the firing sound, once a shot";
        EXPECT_EQ(Hero_ShotsFired(), int32_t(want.size())) << "each shot counted once, from the hero's birth";
        EXPECT_EQ(HeroData.weapon, c.gun);
    }
}

TEST_F(Arms, AShotLeavesItsProjectileAndAReleasedTriggerStopsTheLoop) {
    ArmWith(GUN_ROCKET, 16);
    Hold(ACTION_FIRE);
    Tick(2);
    Hold(ACTION_FIRE, false);
    int rockets = 0;
    for (int i = 0; i < SoulCount; i++) {
        rockets += SoulArray[i].type == ST_ROCKET ? 1 : 0;
    }
    EXPECT_EQ(rockets, 1);
    EXPECT_EQ(HeroData.guns[GUN_ROCKET].ammo, 15);
    Tick(200);
    EXPECT_EQ(HeroData.guns[GUN_ROCKET].ammo, 15) << "one shot for one press";
    EXPECT_EQ(HeroData.armFrame, 1) << "back at the idle frame";
}

TEST_F(Arms, TheLastShotEmptiesTheGunAndFindArmTakesAnother) {
    HeroData.guns[GUN_PLASMA] = HeroGun{GUN_USABLE, 5};
    ArmWith(GUN_MACHINE, 1);
    Hold(ACTION_FIRE);
    Tick(4);
    Hold(ACTION_FIRE, false);
    EXPECT_EQ(HeroData.guns[GUN_MACHINE].state, GUN_CARRIED);
    EXPECT_EQ(HeroData.guns[GUN_MACHINE].ammo, 0);
    // the loop's frames end before the arm may go down; it then goes down over 19 ticks
    int lowered = -1;
    for (int t = 1; t <= 60 && lowered < 0; t++) {
        Tick();
        if (HeroData.weapon != GUN_MACHINE) {
            lowered = t;
        }
    }
    EXPECT_EQ(HeroData.weapon, GUN_PLASMA);
    EXPECT_EQ(HeroData.armSwitchDir, 1);
    EXPECT_EQ(HeroData.armSwitchCount, 19);
}

TEST_F(Arms, FindArmPrefersTheWantedGunThenTheNearestUpwardFirst) {
    struct Case {
        std::vector<int> usable;
        int wanted, want;
    };
    const Case cases[] = {
        {{3, 6}, 5, 6},  {{3, 6}, 4, 3}, {{3, 6}, 3, 3}, {{3, 6}, -1, 6}, {{3, 6}, 10, 6},
        {{0, 9}, -1, 0}, {{9}, -1, 9},   {{0, 9}, 9, 9}, {{2}, 9, 2},     {{}, -1, -1},
        {{8}, 0, 8},     {{0}, 8, 0},    {{1, 7}, 4, 7},
    };
    for (const Case& c : cases) {
        HeroData.guns.fill(HeroGun{});
        for (int g : c.usable) {
            HeroData.guns[size_t(g)] = HeroGun{GUN_USABLE, 1};
        }
        EXPECT_EQ(FindArm(c.wanted), c.want) << "wanted " << c.wanted;
    }
    HeroData.guns.fill(HeroGun{});
    HeroData.guns[4] = HeroGun{GUN_CARRIED, 0};
    HeroData.guns[5] = HeroGun{GUN_LOADED, 9};
    EXPECT_EQ(FindArm(4), -1) << "carried but empty, or loaded but not carried: not usable";
    EXPECT_EQ(FindArm(5), -1);
}

TEST_F(Arms, ANewGunRisesOver19TicksAndTheBestGunInHandStaysThere) {
    Tick(3);
    EXPECT_EQ(HeroData.weapon, -1) << "no usable gun: no arm";
    HeroData.guns[GUN_ROCKET] = HeroGun{GUN_USABLE, 3};
    Tick();
    EXPECT_EQ(HeroData.weapon, GUN_ROCKET);
    EXPECT_EQ(HeroData.armSwitchDir, 1);
    Tick(18);
    EXPECT_EQ(HeroData.armSwitchDir, 1);
    Tick();
    EXPECT_EQ(HeroData.armSwitchDir, 0);
    HeroData.guns[GUN_PLASMA] = HeroGun{GUN_USABLE, 3};
    Press(ACTION_WEAPONBEST);
    Tick();
    EXPECT_EQ(HeroData.wantedWeapon, -1) << "the best gun (8 downward) is the one in hand";
    Press(ACTION_WEAPON1);
    Tick();
    EXPECT_EQ(HeroData.armSwitchDir, -1) << "a numbered gun lowers the arm";
    Tick(19);
    EXPECT_EQ(HeroData.weapon, GUN_PLASMA);
}

TEST_F(Arms, RecoilPushesAnAirborneOrDivingHeroAwayFromTheView) {
    struct Case {
        int strength, heading, pitch;
        bool jumping;
        int state;
    };
    const Case cases[] = {
        {22, 0, 0, true, HERO_ON_LAND},    {22, 1024, 0, true, HERO_ON_LAND},
        {6, 300, 200, false, HERO_DIVING}, {22, 0, 0, false, HERO_ON_LAND},
        {0, 0, 0, true, HERO_ON_LAND},     {14, 700, -300, true, HERO_WADING},
    };
    for (const Case& c : cases) {
        HeroData.vx = HeroData.vy = HeroData.vz = 0;
        HeroData.jumping = c.jumping;
        HeroData.state = c.state;
        HeroData.shownHeading = c.heading;
        HeroData.pitch = c.pitch;
        Player_ArmBlownAway(c.strength);
        int32_t want[3] = {0, 0, 0};
        if (c.strength > 0 && (c.jumping || c.state == HERO_DIVING)) {
            const int h = c.heading + 2048;
            const int e = c.pitch + 2048;
            const int32_t f = 1700 * c.strength;
            want[0] = FixMul(FixMul(std::abs(Cos(e)), Cos(h)), f);
            want[1] = FixMul(FixMul(std::abs(Cos(e)), Sin(h)), f);
            want[2] = FixMul(Sin(e), f);
        }
        EXPECT_EQ(HeroData.vx, want[0]) << c.strength << " at " << c.heading;
        EXPECT_EQ(HeroData.vy, want[1]) << c.strength << " at " << c.heading;
        EXPECT_EQ(HeroData.vz, want[2]) << c.strength << " at " << c.heading;
    }
    HeroData.vy = HeroData.vz = 0;
    HeroData.vx = -37400; // the pushes of a mega flame thrower add up to the cap of 2.0 a tick
    HeroData.jumping = 1;
    HeroData.state = HERO_ON_LAND;
    HeroData.shownHeading = 0;
    HeroData.pitch = 0;
    for (int i = 0; i < 5; i++) {
        Player_ArmBlownAway(22);
    }
    EXPECT_EQ(HeroData.vx, -131072);
}

// The sample set's arm files, written where the archive reader finds plain files.
void WriteArmFiles(const std::array<MkArmPicture, 8>* plasma) {
    std::filesystem::create_directories("guns");
    for (int g = 0; g < N_GUNS; g++) {
        const std::vector<uint8_t> bytes = Mk_ArmFile(g == 0 && plasma ? *plasma : Mk_SampleArm(g));
        std::ofstream(std::string("guns/") + GunTable[size_t(g)].armFile + ".txr", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const std::vector<uint8_t> info = Mk_InfoPicture(g);
        std::ofstream(std::string("guns/") + GunTable[size_t(g)].infoFile + ".pip", std::ios::binary)
            .write(reinterpret_cast<const char*>(info.data()), std::streamsize(info.size()));
    }
}

struct GunDraw {
    int x, y;
    ArmPicture pic;
    uint8_t firstPixel;
};
std::vector<GunDraw> g_gunDraws;
void RecordGun(int x, int y, const ArmPicture* arm, uint8_t*) {
    g_gunDraws.push_back(GunDraw{x, y, *arm, arm->data ? arm->data[0] : uint8_t(0)});
}

TEST_F(Arms, TheArmPictureOfTheFrameIsDrawnWithTheAimingCross) {
    // the mission's colour table takes the picture's index 77 to palette index 140
    UniformCoder.fill(0);
    UniformCoder[77] = 140;
    std::array<MkArmPicture, 8> plasma = Mk_SampleArm(0);
    plasma[1].pixels[0] = 77; // the second picture's first pixel
    plasma[1].x = 320;
    WriteArmFiles(&plasma);
    InitializeArmPics(".txr", 1);
    RecomputeArmVisualities(400, 300, 640, 480);
    RendFuncs = RendSlots{};
    RendFuncs.DrawGunImage = RecordGun;
    g_gunDraws.clear();
    DrawArm();
    EXPECT_TRUE(g_gunDraws.empty()) << "no gun: nothing";
    EXPECT_EQ(WH_TargCrossCount(), 0);
    ArmWith(GUN_PLASMA, 10);
    Hold(ACTION_FIRE);
    Tick(); // the trigger's frame shows picture 1
    Hold(ACTION_FIRE, false);
    HeroData.armBob = 0;
    HeroData.armSwimBob = 0;
    DrawArm();
    ASSERT_EQ(g_gunDraws.size(), 1u);
    EXPECT_EQ(g_gunDraws[0].firstPixel, 140);
    EXPECT_EQ(g_gunDraws[0].pic.width, 256);
    EXPECT_EQ(g_gunDraws[0].pic.dataHeight, 120);
    EXPECT_EQ(g_gunDraws[0].pic.x, ((320 * 65536 + 320) / 640 * 400 + 32768) >> 16);
    EXPECT_EQ(g_gunDraws[0].x, 0);
    EXPECT_EQ(g_gunDraws[0].y, 0);
    EXPECT_EQ(WH_TargCrossCount(), 1);
    // while the arm goes down it sinks by count x view height / 50
    HeroData.armSwitchDir = -1;
    HeroData.armSwitchCount = 10;
    DrawArm();
    EXPECT_EQ(g_gunDraws.back().y, (10 * 300 * 26214 + 10) / 20 >> 16);
    // A frame number outside the gun's program draws as its first frame (the plasma gun's is a shift
    // of the picture, which draws nothing); the hero's record is the ticks' to change, not a frame's.
    HeroData.armSwitchDir = 0;
    HeroData.armFrame = GunTable[GUN_PLASMA].frames + 3;
    ASSERT_GE(GunTable[GUN_PLASMA].program[0].op, ARM_PICTURES);
    const HeroRecord before = HeroData;
    const size_t draws = g_gunDraws.size();
    DrawArm();
    EXPECT_EQ(g_gunDraws.size(), draws);
    EXPECT_EQ(HeroData.armFrame, before.armFrame);
    EXPECT_EQ(std::memcmp(&HeroData, &before, sizeof before), 0);
    RendFuncs = RendSlots{};
}

// The pictures' buffer is kept from gun to gun: a gun of one small picture loaded after a gun of
// eight whole ones holds its picture and, around it, a clear texture as a gun loaded first would.
TEST_F(Arms, AGunLoadedAfterABiggerOneHasAClearTextureAroundItsPicture) {
    UniformCoder.fill(0);
    UniformCoder[1] = 201;
    UniformCoder[2] = 202;
    std::array<MkArmPicture, 8> whole{};
    for (MkArmPicture& p : whole) {
        p = MkArmPicture{ARM_DATA_PITCH, ARM_DATA_ROWS, 0, ARM_DATA_PITCH, ARM_DATA_ROWS, {}};
        p.pixels.assign(size_t(ARM_DATA_PITCH) * ARM_DATA_ROWS, 1);
    }
    std::array<MkArmPicture, 8> small{};
    small[0] = MkArmPicture{10, 5, 0, 10, 5, std::vector<uint8_t>(50, 2)};
    WriteArmFiles(&whole);
    const std::vector<uint8_t> bytes = Mk_ArmFile(small);
    std::ofstream("guns/gMachin.txr", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    InitializeArmPics(".txr", 1);
    RecomputeArmVisualities(320, 240, 640, 480);
    LoadAndScaleArmPics(GUN_PLASMA);
    ASSERT_NE(ArmPictureOf(GUN_PLASMA, 7)->data, nullptr);
    EXPECT_EQ(ArmPictureOf(GUN_PLASMA, 7)->data[ARM_DATA_PITCH * ARM_DATA_ROWS - 1], 201);
    LoadAndScaleArmPics(GUN_MACHINE);
    EXPECT_EQ(ArmPictureOf(GUN_PLASMA, 0)->data, nullptr) << "only the gun in hand is loaded";
    const uint8_t* data = ArmPictureOf(GUN_MACHINE, 0)->data;
    ASSERT_NE(data, nullptr);
    int picture = 0;
    int other = 0;
    for (int y = 0; y < ARM_DATA_ROWS; y++) {
        for (int x = 0; x < ARM_DATA_PITCH; x++) {
            const uint8_t v = data[size_t(y) * ARM_DATA_PITCH + size_t(x)];
            const bool inside = x < 10 && y < 5;
            picture += inside && v == 202 ? 1 : 0;
            other += !inside && v != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(picture, 50);
    EXPECT_EQ(other, 0);
    for (int i = 1; i < ARM_PICTURES; i++) {
        EXPECT_EQ(ArmPictureOf(GUN_MACHINE, i)->data, nullptr) << "an empty picture has no texture";
    }
    ResetLoadedArmPics();
}

TEST_F(Arms, BadArmFilesAreTheFatalErrorInArmFile) {
    struct Case {
        const char* what;
        int picture;
        int32_t width, height, dataWidth;
        int cut; // bytes cut off the end
    };
    const Case cases[] = {
        {"wider than the texture", 2, 257, 128, 100, 0},
        {"negative height", 3, 256, -1, 100, 0},
        {"used part wider than the picture", 0, 100, 128, 101, 0},
        {"pixels past the end of the file", 7, 256, 128, 100, 0},
        {"file cut short", 0, 256, 128, 100, 1},
    };
    for (const Case& c : cases) {
        std::array<MkArmPicture, 8> plasma = Mk_SampleArm(0);
        MkArmPicture& p = plasma[size_t(c.picture)];
        p.width = c.width;
        p.height = c.height;
        p.dataWidth = c.dataWidth;
        p.pixels.assign(size_t(std::max(c.width, 0)) * size_t(std::max(c.height, 0)), 1);
        std::vector<uint8_t> bytes = Mk_ArmFile(plasma);
        if (std::string(c.what) == "pixels past the end of the file") {
            bytes.resize(bytes.size() - 1000);
        }
        bytes.resize(bytes.size() - size_t(c.cut));
        WriteArmFiles(nullptr);
        std::ofstream("guns/gPlasma.txr", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_EQ(FatalOf([] { InitializeArmPics(".txr", 1); }), "ERROR: Error in arm file") << c.what;
    }
    std::filesystem::remove("guns/gPlasma.txr");
    EXPECT_EQ(FatalOf([] { InitializeArmPics(".txr", 1); }), "ERROR: RD: Can't find guns\\gPlasma.txr");
}

TEST_F(Arms, TheInformationPictureAveragesBoxesOfTheBrightPixels) {
    WriteArmFiles(nullptr);
    // the mission's information colours, unlike the picture's indices: value v shows as 200 - v
    for (size_t v = 0; v < UniformInfoCoder.size(); v++) {
        UniformInfoCoder[v] = uint8_t(200 - v);
    }
    // 320 x 240: boxes of 3 x 3 source pixels from (2x, 2y)
    std::vector<uint8_t> view(320 * 240);
    LoadArmInfoPicture(GUN_CANNON, view.data(), 320, 240);
    const std::vector<uint8_t> src = Mk_InfoPicture(GUN_CANNON);
    auto pixel = [&](int x, int y) { return int(src[8 + size_t(y) * 640 + size_t(x)]); };
    for (auto [vx, vy] : {std::pair{0, 0}, {100, 120}, {60, 101}, {3, 3}, {319, 239}}) {
        int n = 0, bright = 0, m = 0, dark = 0;
        for (int y = 2 * vy; y < 2 * vy + 3 && y < 480; y++) {
            for (int x = 2 * vx; x < 2 * vx + 3 && x < 640; x++) {
                const int v = pixel(x, y);
                if (v > 64) {
                    n++;
                    bright += v - 65;
                } else {
                    m++;
                    dark += v;
                }
            }
        }
        const int want = n > 0 ? (n / 2 + bright) / n + 65 : dark != 0 ? (dark + m / 2) / m : 0;
        EXPECT_EQ(view[size_t(vy) * 320 + size_t(vx)], 200 - std::min(want, 80)) << vx << "," << vy;
    }
    std::filesystem::remove("guns/iCannon.pip");
    EXPECT_EQ(FatalOf([&] { LoadArmInfoPicture(GUN_CANNON, view.data(), 320, 240); }),
              "ERROR: Can't load guns\\iCannon.pip");
}

} // namespace
