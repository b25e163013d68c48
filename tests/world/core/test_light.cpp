// Relief lighting: light codes, the slope table, shadows along the rows, smoothing, the queue of
// rows to light again, and the dynamic shadows and flashes of a frame.
#include "tests/world/world_test.h"

#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/core/light.h"
#include "world/rendslots.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct LightCall {
    char what;
    int32_t a, b, c, d;
};
std::vector<LightCall> g_lightCalls;

class Lighting : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        LandMap.fill(0);
        g_lightCalls.clear();
        saved_ = RendFuncs;
        RendFuncs.MapChanges_Light = [](int x, int y, int w, int h) {
            g_lightCalls.push_back({'M', x, y, w, h});
        };
        RendFuncs.ResetLight = [] { g_lightCalls.push_back({'R', 0, 0, 0, 0}); };
        RendFuncs.AddShadow = [](int32_t x, int32_t y, int32_t r) {
            g_lightCalls.push_back({'S', x, y, r, 0});
        };
        RendFuncs.AddFlash = [](int32_t x, int32_t y, int32_t r, int32_t i) {
            g_lightCalls.push_back({'F', x, y, r, i});
        };
        RendFuncs.LightDone = [] { g_lightCalls.push_back({'D', 0, 0, 0, 0}); };
        MisLight = MissionLight{0.2f, 1.0f, 1.0f, -1.0f, 30};
        Light_BuildLightCodesByValues();
        FrameCam = WorldCamera{500 * U, 500 * U, 10 * U, 0, 0};
        CamViewFar = 400 * U;
    }
    void TearDown() override { RendFuncs = saved_; }
    static void SetCode(int x, int y, uint8_t code) {
        LandMap[2 * (size_t(y) * LAND_SIDE + size_t(x))] = code;
    }
    RendSlots saved_{};
};

// trunc(shadow + (sun - shadow) x cos(phi)) of the rules, for a rise of d codes over one cell.
int SlopeRule(int d, int elevation, int shadow, int sun) {
    const double theta = elevation * kPi / 180;
    double phi = d < 0    ? std::fabs(kPi - std::atan(50.0 / (12.0 * -d)) - theta)
                 : d == 0 ? std::fabs(kPi / 2 - theta)
                          : std::fabs(std::atan(50.0 / (12.0 * d)) - theta);
    return phi < kPi / 2 ? int(shadow + (sun - shadow) * std::cos(phi)) : shadow;
}

} // namespace

TEST_F(Lighting, LightCodesFromTheMissionValues) {
    EXPECT_EQ(LightSunCode, 63);
    EXPECT_EQ(LightFlatCode, -1);
    MisLight = MissionLight{0.2f, 0.7f, 1.0f, 0.5f, 30};
    Light_BuildLightCodesByValues();
    EXPECT_EQ(LightSunCode, 39);                         // 0.5 / 0.8 x 63 + 0.5 = 39.875
    EXPECT_EQ(LightFlatCode, 24);                        // 0.3 / 0.8 x 63 + 0.5 = 24.125
    MisLight = MissionLight{0.2f, 1.5f, 1.0f, 0.1f, 30}; // above the maximum, below the shadow
    Light_BuildLightCodesByValues();
    EXPECT_EQ(LightSunCode, 63);
    EXPECT_EQ(LightFlatCode, 0);
    MisLight = MissionLight{0.5f, 0.7f, 0.5f, -1.0f, 30}; // no range between shadow and maximum
    Light_BuildLightCodesByValues();
    EXPECT_EQ(LightSunCode, 63);
}

TEST_F(Lighting, FlatLightFillsTheMapAndForgetsQueuedRows) {
    Light_ComputeReliefLightALL(30);
    Light_ReliefWasChanged(100, 5);
    ASSERT_EQ(LightZoneCount, 1);
    MisLight.flat = 0.5f;
    Light_BuildLightCodesByValues();
    Light_ComputeReliefLightALL(30);
    EXPECT_EQ(LightZoneCount, 0);
    EXPECT_EQ(LightRowZone[100], -1);
    for (size_t i : {size_t(0), size_t(12345), LightMap.size() - 1}) {
        EXPECT_EQ(LightMap[i], 24) << i;
    }
    Light_ReliefWasChanged(100, 5); // flat lighting queues nothing
    EXPECT_EQ(LightZoneCount, 0);
}

TEST_F(Lighting, SlopeTableAndShadowStepFollowTheSun) {
    for (int e : {2, 30, 60, 88}) {
        Light_ComputeReliefLightALL(e);
        for (int d : {-255, -40, -3, -1, 0, 1, 2, 7, 30, 255}) {
            EXPECT_EQ(LightSlope[size_t(d + 255)], SlopeRule(d, e, 0, 63)) << "elevation " << e << " d " << d;
        }
        EXPECT_EQ(LightShadowStep, int32_t(std::tan(e * kPi / 180) * 50 / 12 * 65536)) << e;
    }
    Light_ComputeReliefLightALL(90); // taken as 88
    EXPECT_EQ(LightShadowStep, int32_t(std::tan(88 * kPi / 180) * 50 / 12 * 65536));
    Light_ComputeReliefLightALL(0); // taken as 2
    EXPECT_EQ(LightShadowStep, int32_t(std::tan(2 * kPi / 180) * 50 / 12 * 65536));
    // Flat land: every cell has the entry of difference 0, shadow + delta x sin(elevation).
    EXPECT_EQ(LightMap[5000], int(63 * std::sin(2 * kPi / 180)));
}

TEST_F(Lighting, HighGroundCastsItsShadowTowardGrowingX) {
    Light_ComputeReliefLightALL(30);
    const int32_t step = LightShadowStep;
    std::vector<uint8_t> land(2 * 1024, 0);
    std::vector<uint8_t> light(1024, 99);
    land[2 * 100] = 40;  // a spike of 40 codes at x = 100
    land[2 * 1023] = 12; // and one of 12 codes at the end of the row, shadowing its start
    L_ComputeStaticLight(light.data(), land.data(), 1);
    // Cells after the spike stay in shadow while the falling line (40 << 16) - k step is above them.
    int shadowed = 0;
    while ((int64_t(40) << 16) - int64_t(shadowed + 1) * step >= 0) {
        shadowed++;
    }
    for (int c = 101; c <= 100 + shadowed; c++) {
        EXPECT_EQ(light[size_t(c)], 0) << c;
    }
    EXPECT_EQ(light[size_t(101 + shadowed)], LightSlope[255]) << "the first lit cell after the shadow";
    EXPECT_EQ(light[99], LightSlope[255 + 40]);  // the slope up to the spike
    EXPECT_EQ(light[100], LightSlope[255 - 40]); // and down from it
    int wrapped = 0;
    while ((int64_t(12) << 16) - int64_t(wrapped + 1) * step >= 0) {
        wrapped++;
    }
    for (int c = 0; c < wrapped; c++) {
        EXPECT_EQ(light[size_t(c)], 0) << "wrapped shadow at " << c;
    }
    EXPECT_EQ(light[size_t(wrapped)], LightSlope[255]);
}

TEST_F(Lighting, ReliefRowsAreSmoothedWithTheRowAbove) {
    // Random heights, then rows 10..14 lit: each cell mixes the raw light of the row above and its own.
    uint32_t s = 12345;
    for (size_t i = 0; i < LandMap.size(); i += 2) {
        s = s * 1103515245u + 12345u;
        LandMap[i] = uint8_t((s >> 16) % 30);
    }
    Light_ComputeReliefLightALL(30);
    std::vector<uint8_t> raw(7 * 1024);
    L_ComputeStaticLight(raw.data(), &LandMap[9 * 2048], 7);
    g_lightCalls.clear();
    L_ComputeReliefLight(10, 5);
    for (int k = 0; k < 5; k++) {
        const uint8_t* prev = &raw[size_t(k) * 1024];
        const uint8_t* cur = &raw[size_t(k + 1) * 1024];
        for (int c : {0, 1, 500, 1023}) {
            const int l = (c + 1023) % 1024, r = (c + 1) % 1024;
            const int want = (prev[l] + 2 * prev[c] + prev[r] + 2 * cur[l] + 2 * cur[c] + 4) >> 3;
            EXPECT_EQ(LightMap[size_t(10 + k) * 1024 + size_t(c)], want) << "row " << 10 + k << " cell " << c;
        }
    }
    ASSERT_EQ(g_lightCalls.size(), 1u);
    EXPECT_EQ(g_lightCalls[0].what, 'M');
    EXPECT_EQ(g_lightCalls[0].b, 10);
    EXPECT_EQ(g_lightCalls[0].c, 1024);
    EXPECT_EQ(g_lightCalls[0].d, 5);
    // Row 0 takes row 1023 as the row above.
    L_ComputeStaticLight(raw.data(), &LandMap[1023 * 2048], 1);
    L_ComputeStaticLight(raw.data() + 1024, &LandMap[0], 1);
    L_ComputeReliefLight(0, 1);
    EXPECT_EQ(LightMap[7], (raw[6] + 2 * raw[7] + raw[8] + 2 * raw[1024 + 6] + 2 * raw[1024 + 7] + 4) >> 3);
}

TEST_F(Lighting, CratersQueueRowsInMergedZones) {
    Light_ComputeReliefLightALL(30);
    Light_ReliefWasChanged(1020, 8); // across row 1023: 1020..1023 and 0..3
    ASSERT_EQ(LightZoneCount, 2);
    EXPECT_EQ(LightZones[0].first, 1020);
    EXPECT_EQ(LightZones[0].count, 4);
    EXPECT_EQ(LightZones[1].first, 0);
    EXPECT_EQ(LightZones[1].count, 4);
    Light_ReliefWasChanged(-4, 4); // the same rows again
    EXPECT_EQ(LightZoneCount, 2);
    Light_ReliefWasChanged(4, 6); // adjacent after 0..3: one zone 0..9
    ASSERT_EQ(LightZoneCount, 2);
    EXPECT_EQ(LightZones[1].first, 0);
    EXPECT_EQ(LightZones[1].count, 10);
    Light_ReliefWasChanged(20, 3);
    Light_ReliefWasChanged(12, 8); // adjacent before 20..22: 12..22
    ASSERT_EQ(LightZoneCount, 3);
    EXPECT_EQ(LightZones[2].first, 12);
    EXPECT_EQ(LightZones[2].count, 11);
    Light_ReliefWasChanged(5, 10); // overlaps 0..9 and reaches 12..22: all one zone 0..22
    ASSERT_EQ(LightZoneCount, 2);
    int zone = LightRowZone[0];
    ASSERT_GE(zone, 0);
    EXPECT_EQ(LightZones[size_t(zone)].first, 0);
    EXPECT_EQ(LightZones[size_t(zone)].count, 23);
    for (int r = 0; r < 23; r++) {
        EXPECT_EQ(LightRowZone[size_t(r)], zone) << r;
    }
    EXPECT_EQ(LightRowZone[23], -1);
}

TEST_F(Lighting, QueuedRowsAreLitTenAtATimeEveryFourTicks) {
    Light_ComputeReliefLightALL(30);
    Light_ReliefWasChanged(100, 25);
    Light_ReliefWasChanged(300, 3);
    g_lightCalls.clear();
    Light_TryToComputeReliefLight();
    ASSERT_EQ(g_lightCalls.size(), 1u);
    EXPECT_EQ(g_lightCalls[0].b, 100);
    EXPECT_EQ(g_lightCalls[0].d, 10);
    EXPECT_EQ(LightZones[0].first, 110);
    EXPECT_EQ(LightRowZone[105], -1);
    Light_TryToComputeReliefLight(); // the countdown holds it back
    EXPECT_EQ(g_lightCalls.size(), 1u);
    Light_SomeTimePassed(3);
    Light_TryToComputeReliefLight();
    EXPECT_EQ(g_lightCalls.size(), 1u);
    Light_SomeTimePassed(1);
    Light_TryToComputeReliefLight();
    EXPECT_EQ(g_lightCalls.size(), 2u);
    Light_SomeTimePassed(100);
    EXPECT_EQ(LightCountdown, 0);
    Light_TryToComputeReliefLight(); // the last 5 rows of the first zone; the other zone moves up
    EXPECT_EQ(g_lightCalls.back().b, 120);
    EXPECT_EQ(g_lightCalls.back().d, 5);
    ASSERT_EQ(LightZoneCount, 1);
    EXPECT_EQ(LightZones[0].first, 300);
    EXPECT_EQ(LightRowZone[301], 0);
}

TEST_F(Lighting, DynamicShadowsAndFlashes) {
    // Land flat at 0. A shadow of size 3 in view; one behind the camera; a flash of 10 hovering 20
    // units up (1.75 x 10 / 20 < 1: none); a flash of 100 two units up (capped intensity, radius
    // 2 x (25 - 0.5) = 49).
    int shadow = WH_PutObject(OT_BLD_A, 520 * U, 500 * U, 0, U, U, -U, true);
    ObjectsArray[shadow].light = 3;
    int behind = WH_PutObject(OT_BLD_A, 480 * U, 500 * U, 0, U, U, -U, true);
    ObjectsArray[behind].light = 3;
    int dim = WH_PutObject(OT_BLD_A, 530 * U, 500 * U, 20 * U, U, U, -U, true);
    ObjectsArray[dim].light = 128 + 10;
    int s = WH_PutSoul(21, 540 * U, 500 * U, 2 * U, U, U);
    SoulArray[s].light = 128 + 100;
    int s2 = WH_PutSoul(21, 550 * U, 500 * U, 8 * U, U, U);
    SoulArray[s2].light = 128 + 20; // I = 1.75 x 20 / 8 = 4.375; R = 2 x (5 - 2) = 6
    LightDyna_AddLighting();
    ASSERT_EQ(g_lightCalls.size(), 5u);
    EXPECT_EQ(g_lightCalls[0].what, 'R');
    EXPECT_EQ(g_lightCalls[1].what, 'S');
    EXPECT_EQ(g_lightCalls[1].a, 520 * U);
    EXPECT_EQ(g_lightCalls[1].c, 7 * U);
    EXPECT_EQ(g_lightCalls[2].what, 'F');
    EXPECT_EQ(g_lightCalls[2].c, 49 * U);
    EXPECT_EQ(g_lightCalls[2].d, 63 * U);
    EXPECT_EQ(g_lightCalls[3].what, 'F');
    EXPECT_EQ(g_lightCalls[3].c, 6 * U);
    EXPECT_EQ(g_lightCalls[3].d, int32_t(20LL * 114688 * U / (8 * U)) - U);
    EXPECT_EQ(g_lightCalls[4].what, 'D');
}
