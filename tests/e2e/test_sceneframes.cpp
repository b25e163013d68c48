// Whole frames of the sample shore mission (sky, land, water, trees and their shadows, rain, the
// border) loaded through the game's mission loading and drawn by each DOS build's renderer into a
// 640 x 480 screen: each equals its stored golden picture pixel by pixel, KuvMMX's through its SSE2
// and through its AVX2 routines alike. KUV_GOLDEN_UPDATE=1
// writes the golden pictures anew; KUV_SCENEFRAMES_KEEP=DIR keeps each frame there as a PNG. The open
// teleport of each mission with an exit shows from afar, and on a 320 x 200 screen from the first
// campaign mission's start. The objects of a mesh show as their sprites. The tool fills the world's
// slots as the DOS programs do.
#include "render/shared/view.h"
#include "softrender/mmxops.h"
#include "softrender/settings.h"
#include "softrender/worldview.h"
#include "tests/e2e/goldenframe.h"
#include "tests/e2e/teleportview.h"
#include "tests/support/formslots.h"
#include "tests/support/kuvtest.h"
#include "tests/support/sampleset.h"
#include "tools/mkdata/missions.h"
#include "tools/sceneframe/sceneframe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kW = SCENE_SCREEN_WIDTH, kH = SCENE_SCREEN_HEIGHT;

// ---- golden pictures: "KGLD", width, height (u16 each), then the deflated R, G, B rows ----

fs::path GoldenPath(const std::string& name) {
    return fs::path(KUV_GOLDEN_DIR) / (name + ".kgld");
}

fs::path g_previous, g_dir;

struct Build {
    const char* name;
    const char* golden;
    bool plain;
    const MMXRoutines* routines; // KuvMMX's packed routines in force
};

class SceneFrames : public ::testing::TestWithParam<Build> {
  protected:
    // The sample set beside the program, made once for each build of it and shared by the test
    // processes; a lock keeps two from making it at once.
    static void SetUpTestSuite() {
        g_previous = fs::current_path();
        g_dir = SampleSet_Shared();
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::current_path(g_previous, ec);
    }
    void SetUp() override { fs::current_path(g_dir); }
    void TearDown() override {
        SceneFrame_Done();
        fs::current_path(g_previous);
    }
};

TEST_P(SceneFrames, ShoreInTheRainEqualsItsGoldenPicture) {
    const Build& b = GetParam();
    if (b.routines == &MMXWideRoutines && !__builtin_cpu_supports("avx2")) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    SceneFrame_Load(b.plain, Mk_ShoreMission().name);
    if (b.routines != nullptr) {
        MMXOps = b.routines;
    }
    // on the north-east shore, looking over the trees to the sea
    SceneFrame_SetView(5, 4, SceneFrameCamera{600, 240, 28, 3630, -120});
    SceneFrame_Draw(100);
    const std::vector<uint8_t> frame = SceneFrame_Rgb();
    ASSERT_EQ(frame.size(), size_t(kW) * kH * 3);
    const std::string name = std::string("Shore-") + b.golden;
    if (const char* keep = std::getenv("KUV_SCENEFRAMES_KEEP")) {
        EXPECT_TRUE(SceneFrame_WritePng((fs::path(keep) / (name + ".png")).string(), frame, kW, kH));
    }
    const fs::path path = GoldenPath(name);
    if (std::getenv("KUV_GOLDEN_UPDATE") != nullptr) {
        ASSERT_TRUE(Golden_Write(path, kW, kH, frame)) << path;
        return;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(Golden_Read(path, kW, kH, golden))
        << "no golden picture " << path << ": run test_sceneframes with KUV_GOLDEN_UPDATE=1 to make it";
    int differing = 0, firstX = -1, firstY = -1;
    for (size_t p = 0; p < frame.size(); p += 3) {
        if (std::memcmp(&frame[p], &golden[p], 3) != 0 && differing++ == 0) {
            firstX = int(p / 3) % kW;
            firstY = int(p / 3) / kW;
        }
    }
    EXPECT_EQ(differing, 0) << name << ": " << differing << " pixels differ, the first at (" << firstX << ", "
                            << firstY << ")";
}

// A player told to go to the teleport finds it in the sky: in every "Sng" mission (the ones sceneframe
// loads in the campaign state, where the exit is placed), the open
// teleport hanging at its height, seen from the ground far off, changes at least 1024 pixels of the
// 640 x 480 screen (a spot of 32 x 32) against the same frame with the exit closed.
TEST_P(SceneFrames, TheOpenTeleportIsSeenFromAfar) {
    constexpr int kTeleportPixels = 1024;
    const Build& b = GetParam();
    if (b.routines == &MMXWideRoutines && !__builtin_cpu_supports("avx2")) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    for (const std::string& mission : Teleport_Missions()) {
        if (mission.rfind("Sng", 0) != 0) {
            continue; // loaded as a battle, which places no exit
        }
        SceneFrame_Load(b.plain, mission);
        if (b.routines != nullptr) {
            MMXOps = b.routines;
        }
        Object* exit = Teleport_Exit();
        ASSERT_NE(exit, nullptr) << mission;
        const TeleportCamera t = Teleport_Camera(*exit);
        SceneFrame_SetView(5, 4, SceneFrameCamera{double(t.x), double(t.y), t.z, t.heading, t.pitch});
        Teleport_Show(*exit, true);
        SceneFrame_Draw(100);
        const std::vector<uint8_t> open = SceneFrame_Rgb();
        Teleport_Show(*exit, false);
        SceneFrame_Draw(100);
        const std::vector<uint8_t> closed = SceneFrame_Rgb();
        ASSERT_EQ(open.size(), size_t(kW) * kH * 3) << mission;
        ASSERT_EQ(closed.size(), open.size()) << mission;
        EXPECT_GE(Teleport_ChangedPixels(open, closed), kTeleportPixels)
            << mission << ": the teleport seen from " << TELEPORT_DISTANCE << " units";
        if (const char* keep = std::getenv("KUV_SCENEFRAMES_KEEP")) {
            const std::string file = mission + "-teleport-" + b.golden + ".png";
            EXPECT_TRUE(SceneFrame_WritePng((fs::path(keep) / file).string(), open, kW, kH));
        }
        SceneFrame_Done();
    }
}

// A new player at the first campaign mission's start, every object of the mission in its place and
// the gun a step ahead of him, sees the open teleport on the smallest screen the DOS builds set, 320
// x 200 with the view window of a new player's settings, looking level the way his start turns him:
// the flare's box, projected by the view's rules (76 degrees across, the vertical angle that of a 4:3
// screen), lies inside the view, and most of its pixels differ from the same frame with the exit shut.
TEST_P(SceneFrames, TheOpenTeleportIsSeenFromTheFirstMissionsStart) {
    constexpr double kAngleAcross = 865 * 2 * M_PI / 4096; // 76 degrees
    const Build& b = GetParam();
    if (b.routines == &MMXWideRoutines && !__builtin_cpu_supports("avx2")) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    FS_Init();
    const std::string mission = Teleport_FirstCampaignMission();
    FS_Done();
    ASSERT_FALSE(mission.empty()) << "the campaign list names no mission";
    SceneFrame_Load(b.plain, mission);
    if (b.routines != nullptr) {
        MMXOps = b.routines;
    }
    Object* exit = Teleport_Exit();
    ASSERT_NE(exit, nullptr) << mission;
    ASSERT_GT(BirthPointCount, 0) << mission << " places no hero";
    const TeleportView v = Teleport_StartView();
    const int w = SCENE_SCREEN_MIN_WIDTH, h = SCENE_SCREEN_MIN_HEIGHT;
    SceneFrame_SetScreen(w, h, SoftGraphicsSettings{}.ScreenSize, 4,
                         SceneFrameCamera{v.x, v.y, v.z, v.heading, 0});
    ASSERT_EQ(Scr.viewWidth, w) << "the view window of a new player is the whole screen";
    ASSERT_EQ(Scr.viewHeight, h);
    Teleport_Show(*exit, true);
    SceneFrame_Draw(100);
    const std::vector<uint8_t> open = SceneFrame_Rgb();
    Teleport_Show(*exit, false);
    SceneFrame_Draw(100);
    const std::vector<uint8_t> closed = SceneFrame_Rgb();
    ASSERT_EQ(open.size(), size_t(w) * h * 3);
    ASSERT_EQ(closed.size(), open.size());
    const double tanAcross = std::tan(kAngleAcross / 2);
    const TeleportBox box = Teleport_FlareBox(*exit, v, w, h, tanAcross, tanAcross * 3 / 4);
    Teleport_ExpectFlareShown(open, closed, w, h, box, mission);
    if (const char* keep = std::getenv("KUV_SCENEFRAMES_KEEP")) {
        const std::string file = mission + "-start-" + b.golden + ".png";
        EXPECT_TRUE(SceneFrame_WritePng((fs::path(keep) / file).string(), open, w, h));
    }
}

// The objects of a mesh, which the DOS builds draw as the sprites of their phase items: in the mission
// beside the sample set that places the barrel, the energy station, the depot and the factory, each,
// seen from the ground 50 units south of it with the others hidden, changes at least 1024 pixels of
// the 640 x 480 screen (a spot of 32 x 32) against the same frame without it, about the middle of the
// view where it stands.
TEST_P(SceneFrames, EachObjectOfAMeshIsDrawnAsItsSprite) {
    constexpr int kSeenPixels = 1024;
    constexpr int kSouth = 50; // units between the camera and the object
    struct MeshObject {
        int type;
        const char* name;
        Object* object;
    };
    std::array<MeshObject, 4> objects = {{{OT_BLD_G, "barrel", nullptr},
                                          {OT_BLD_E, "station", nullptr},
                                          {OT_BLD_F, "depot", nullptr},
                                          {OT_FACTA, "factory", nullptr}}};
    const Build& b = GetParam();
    if (b.routines == &MMXWideRoutines && !__builtin_cpu_supports("avx2")) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    SceneFrame_Load(b.plain, Mk_MeshMission().name);
    if (b.routines != nullptr) {
        MMXOps = b.routines;
    }
    for (int p = 0; p < ObjCount; p++) {
        for (MeshObject& m : objects) {
            if (ObjectsArray[ObjList[p]].type == m.type && m.object == nullptr) {
                m.object = &ObjectsArray[ObjList[p]];
            }
        }
    }
    for (const MeshObject& m : objects) {
        ASSERT_NE(m.object, nullptr) << "the " << m.name << " placed";
    }
    for (const MeshObject& m : objects) {
        for (const MeshObject& other : objects) {
            other.object->phase = NO_PHASE;
        }
        const SceneFrameCamera camera{double(m.object->x >> 16), double((m.object->y >> 16) - kSouth), -1,
                                      1024, 0};
        SceneFrame_SetView(5, 4, camera);
        SceneFrame_Draw(100);
        const std::vector<uint8_t> without = SceneFrame_Rgb();
        m.object->phase = 0;
        SceneFrame_Draw(100);
        const std::vector<uint8_t> with = SceneFrame_Rgb();
        ASSERT_EQ(with.size(), size_t(kW) * kH * 3);
        EXPECT_GE(Teleport_ChangedPixels(with, without), kSeenPixels) << m.name;
        double columns = 0;
        int changed = 0;
        for (size_t p = 0; p < with.size(); p += 3) {
            if (Teleport_Changed(with, without, p)) {
                columns += double((p / 3) % kW);
                changed++;
            }
        }
        EXPECT_GT(columns, changed * kW / 3.0) << m.name << " drawn about the middle of the view";
        EXPECT_LT(columns, changed * kW * 2 / 3.0) << m.name << " drawn about the middle of the view";
        if (const char* keep = std::getenv("KUV_SCENEFRAMES_KEEP")) {
            const std::string file = std::string("Meshes-") + m.name + "-" + b.golden + ".png";
            EXPECT_TRUE(SceneFrame_WritePng((fs::path(keep) / file).string(), with, kW, kH));
        }
    }
}

// The tool's world slots are the DOS programs' (tests/support/formslots.h): every slot filled but the
// ones their list names and the head tracker's, which turns no still frame; among them the automatic
// aim's land ray cast and the software renderer's sprites.
TEST_P(SceneFrames, TheToolFillsTheWorldSlotsAsTheDosProgramsDo) {
    SceneFrame_Load(GetParam().plain, Mk_ShoreMission().name);
    FormSlotNames empty = kDosWorldSlotsEmpty;
    empty.insert({"headTrackOn", "headTrackRead"});
    EXPECT_EQ(FormSlots_Empty(WorldSvc, kWorldSlots), empty);
    EXPECT_EQ(WorldSvc.drawSprite, Soft_DrawSpriteRecord);
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, SceneFrames,
                         ::testing::Values(Build{"mmx_sse2", "mmx", false, &MMXPackedRoutines},
                                           Build{"mmx_avx2", "mmx", false, &MMXWideRoutines},
                                           Build{"plain", "plain", true, nullptr}),
                         [](const ::testing::TestParamInfo<Build>& p) { return std::string(p.param.name); });

} // namespace
