// The lighting slots: the cone, the shadow curve and discs, shadows and flashes stamped into the
// dynamic light map and their zones restored, across the map's wrap, at the zone limit and with
// uniform light; the map levels following in KuvMMX.
#include "softrender/lighting.h"
#include "softrender/maplevels.h"
#include "softrender/slots.h"
#include "softrender/softland.h"
#include "tests/support/kuvtest.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/rendslots.h"

#include <gtest/gtest.h>

namespace {

class SoftLighting : public ::testing::Test {
  protected:
    void SetUp() override {
        LightShadowCode = 0;
        LightMaxCode = 63;
        LightFlatCode = -1;
        LightMap.fill(40);
        Soft_StaticLightReadyPlain();
    }
    void TearDown() override {
        LightFlatCode = -1;
        LandLightMap = LightMap.data();
    }
    static uint8_t Dyn(int x, int y) { return DynLightMap[size_t(y & 1023) * 1024 + size_t(x & 1023)]; }
};

} // namespace

TEST_F(SoftLighting, ConeCurveAndDiscs) {
    const int centreRow[] = {1,   9,   17,  26,  34,  42,  50,  58,  67,  75,  83,  91,  99,  108, 116, 124,
                             132, 140, 148, 157, 165, 173, 181, 189, 198, 206, 214, 222, 230, 239, 247, 255};
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(LightCone[31][size_t(i)], centreRow[i]) << i;
        EXPECT_EQ(LightCone[31][size_t(62 - i)], centreRow[i]) << 62 - i;
        EXPECT_EQ(LightCone[size_t(i)][31], centreRow[i]) << "column " << i;
    }
    EXPECT_EQ(LightCone[0][0], 0);   // 43.8 cells out
    EXPECT_EQ(LightCone[9][9], 0);   // 31.1 out
    EXPECT_EQ(LightCone[10][10], 9); // 29.7, rounded to 30
    // full light 63, shadow 0: the curve runs from 8 to 24
    EXPECT_EQ(ShadowCurve[0], 0);
    EXPECT_EQ(ShadowCurve[1], 8);
    EXPECT_EQ(ShadowCurve[38], 15); // 8 + 16 sqrt(37/149) = 15.97
    EXPECT_EQ(ShadowCurve[150], 24);
    EXPECT_EQ(ShadowCurve[255], 24);
    EXPECT_EQ(ShadowDisc[0][0], 0);
    EXPECT_EQ(ShadowDisc[15][15], 24); // cone 247
    EXPECT_EQ(ShadowDisc[0][15], ShadowCurve[LightCone[0][30]]);
    // a narrower range of light codes: full 20, shadow 4 gives x = 16, from 2 to 6
    LightMaxCode = 20;
    LightShadowCode = 4;
    Soft_StaticLightReadyPlain();
    EXPECT_EQ(ShadowCurve[1], 2);
    EXPECT_EQ(ShadowCurve[200], 6);
    // flash discs: intensity L uses disc L + 1
    EXPECT_EQ(FlashDiscs[0][15][15], 1);
    EXPECT_EQ(FlashDiscs[63][15][15], 62); // 64 x 0.9555 + 1
    EXPECT_EQ(FlashDiscs[63][0][15], 2);   // 64 x 0.0247 + 1
    EXPECT_EQ(FlashDiscs[63][0][0], 0);
}

TEST_F(SoftLighting, AFlashAcrossTheWrapIsRestoredInTwoPieces) {
    Soft_AddShadow(100 * U, 100 * U, 58982); // 0.9 cells: nothing
    EXPECT_EQ(SoftLightZoneCount, 0);
    EXPECT_EQ(Dyn(100, 100), 40);

    Soft_AddFlash(1020 * U, 500 * U, 10 * U, 63 * U);
    ASSERT_EQ(SoftLightZoneCount, 1);
    EXPECT_EQ(SoftLightZones[0].x, 1012);
    EXPECT_EQ(SoftLightZones[0].y, 495);
    EXPECT_EQ(SoftLightZones[0].width, 16);
    EXPECT_EQ(SoftLightZones[0].height, 10);
    for (int x = 1015; x <= 1024; x++) {
        EXPECT_GT(Dyn(x, 500), 40) << x;
    }
    EXPECT_EQ(Dyn(1014, 500), 40);
    EXPECT_EQ(Dyn(1, 500), 40);
    EXPECT_EQ(Dyn(1020, 494), 40);
    EXPECT_EQ(Dyn(1020, 505), 40);
    EXPECT_EQ(Dyn(1020, 500), 63) << "flash light is capped at 63";
    // marks inside both pieces of the zone and just outside it
    DynLightMap[500 * 1024 + 1012] = 7;
    DynLightMap[500 * 1024 + 3] = 7;
    DynLightMap[500 * 1024 + 4] = 7;
    DynLightMap[505 * 1024 + 1012] = 7;
    Soft_ResetLightPlain();
    EXPECT_EQ(SoftLightZoneCount, 0);
    for (int x = 1012; x <= 1027; x++) {
        for (int y = 495; y < 505; y++) {
            ASSERT_EQ(Dyn(x, y), 40) << x << " " << y;
        }
    }
    EXPECT_EQ(Dyn(4, 500), 7);
    EXPECT_EQ(Dyn(1012, 505), 7);

    // a shadow at the bottom-right corner wraps both ways: cells 1019..1023 and 0..2 of each axis,
    // the square's corners outside the disc
    Soft_AddShadow(1023 * U, 1023 * U, 8 * U);
    EXPECT_LT(Dyn(1022, 1022), 40);
    EXPECT_LT(Dyn(0, 0), 40);
    EXPECT_LT(Dyn(1, 1), 40);
    EXPECT_EQ(Dyn(2, 2), 40);
    EXPECT_EQ(Dyn(3, 0), 40);
    ASSERT_EQ(SoftLightZoneCount, 1);
    EXPECT_EQ(SoftLightZones[0].x, 1016);
    EXPECT_EQ(SoftLightZones[0].width, 12);
    Soft_ResetLightPlain();
    EXPECT_EQ(Dyn(1022, 1022), 40);
    EXPECT_EQ(Dyn(0, 0), 40);
    EXPECT_EQ(Dyn(1, 1), 40);
}

TEST_F(SoftLighting, IntensityWrapsAtSixtyFour) {
    auto stamp = [](int32_t intensity) {
        Soft_ResetLightPlain();
        Soft_AddFlash(300 * U, 300 * U, 20 * U, intensity);
        return std::vector<uint8_t>(DynLightMap.begin() + 285 * 1024, DynLightMap.begin() + 315 * 1024);
    };
    LightMap.fill(5);
    Soft_StaticLightReadyPlain();
    const auto one = stamp(1 * U);
    EXPECT_EQ(stamp(65 * U), one);
    EXPECT_EQ(stamp(1 * U + 40000), one) << "only the integer part counts";
    EXPECT_NE(stamp(2 * U), one);
    EXPECT_EQ(stamp(64 * U), stamp(0));
}

TEST_F(SoftLighting, TheZoneLimitAndUniformLight) {
    for (int i = 0; i < SOFT_LIGHT_ZONES_MAX; i++) {
        Soft_AddShadow((i % 200) * 5 * U, (i / 200) * 5 * U, 2 * U);
    }
    EXPECT_EQ(SoftLightZoneCount, SOFT_LIGHT_ZONES_MAX);
    Soft_AddShadow(700 * U, 900 * U, 2 * U);
    EXPECT_EQ(SoftLightZoneCount, SOFT_LIGHT_ZONES_MAX);
    EXPECT_LT(Dyn(700, 900), 40) << "drawn though not recorded";
    const int last = SOFT_LIGHT_ZONES_MAX - 1;
    EXPECT_LT(Dyn((last % 200) * 5, (last / 200) * 5), 40);
    Soft_ResetLightPlain();
    EXPECT_EQ(Dyn((last % 200) * 5, (last / 200) * 5), 40);
    EXPECT_EQ(Dyn(0, 0), 40);
    EXPECT_LT(Dyn(700, 900), 40) << "the unrecorded zone stays";

    // uniform light: the dynamic map holds the code, and a reset fills with it, not the static map
    LightFlatCode = 30;
    LightMap.fill(5);
    Soft_StaticLightReadyPlain();
    EXPECT_EQ(Dyn(700, 900), 30);
    EXPECT_EQ(LandLightMap, DynLightMap.data());
    Soft_AddFlash(50 * U, 50 * U, 8 * U, 20 * U);
    EXPECT_GT(Dyn(50, 50), 30);
    Soft_ResetLightPlain();
    EXPECT_EQ(Dyn(50, 50), 30);
}

TEST_F(SoftLighting, ReliefChangesAndTheMapLevelsInKuvMMX) {
    // relief light recomputed over some rows reaches the dynamic map
    for (int x = 0; x < 1024; x++) {
        LightMap[size_t(600) * 1024 + size_t(x)] = 12;
    }
    Soft_ReliefLightChangedPlain(0, 600, 1024, 1);
    EXPECT_EQ(Dyn(77, 600), 12);
    EXPECT_EQ(Dyn(77, 601), 40);

    LightMap.fill(40);
    Soft_StaticLightReady();
    auto level = [](int x, int y) { return (MapLevelAt(1, x / 2, y / 2) >> 24) & 0xFF; };
    EXPECT_EQ(level(400, 400), 40u);
    Soft_AddShadow(400 * U, 400 * U, 8 * U);
    EXPECT_EQ(level(400, 400), 40u) << "until the lighting is done";
    Soft_LightDone();
    EXPECT_LT(level(400, 400), 40u);
    Soft_ResetLight();
    EXPECT_EQ(level(400, 400), 40u);
    EXPECT_EQ(Dyn(400, 400), 40);

    LightFlatCode = 20;
    Soft_StaticLightReady();
    EXPECT_EQ(level(10, 10), 20u);
    Soft_AddFlash(10 * U, 10 * U, 6 * U, 30 * U);
    Soft_LightDone();
    EXPECT_GT(level(10, 10), 20u);
    Soft_ResetLight();
    EXPECT_EQ(level(10, 10), 20u);
    EXPECT_EQ(Dyn(10, 10), 20);
}

// Kuv draws its land with the dynamic light map, which holds a copy of the relief light: a crater
// lit again must reach that copy through the relief-light slot, or the old light stays where no
// shadow or flash restores its zone.
TEST_F(SoftLighting, ACraterLitAgainReachesTheLightKuvDraws) {
    const RendSlots saved = RendFuncs;
    Soft_InitRend(SoftBuildPlain);
    LandMap.fill(0);
    for (size_t cell = 0; cell < size_t(LAND_CELLS); cell++) {
        LandMap[2 * cell] = 100;
    }
    LightShadowCode = 0;
    LightSunCode = 50;
    Light_ComputeReliefLightALL(30);
    RendFuncs.StaticLightReady();
    const uint8_t flat = Dyn(500, 300);
    // a pit in rows 300..302: its slopes face the sun or turn from it
    for (int y = 300; y <= 302; y++) {
        for (int x = 495; x <= 505; x++) {
            LandMap[2 * ((size_t(y) << 10) | size_t(x))] = 40;
        }
    }
    L_ComputeReliefLight(298, 8);
    int changed = 0;
    for (int y = 298; y < 306; y++) {
        for (int x = 480; x < 520; x++) {
            const uint8_t relief = LightMap[size_t(y) * 1024 + size_t(x)];
            changed += relief != flat ? 1 : 0;
            ASSERT_EQ(Dyn(x, y), relief) << x << ", " << y;
        }
    }
    EXPECT_GT(changed, 0) << "the pit is lit anew";
    RendFuncs = saved;
}
