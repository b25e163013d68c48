// The objects of a mesh (the barrel, the energy station, the depot and the factory) in each program's
// form: the Windows programs draw their meshes, the DOS programs, which leave the world's mesh slots
// empty, the sprites of their phase items of the same names; the world is the same either way. Every
// slot of the world's and the renderer's tables is filled by the Windows programs' start but those
// their list names (tests/support/formslots.h), and the world runs with every slot some form leaves
// empty.
#include "tests/shell/shared/mission_fixture.h"

#include "base/timerwin.h"
#include "render/2d/screen.h"
#include "shell/core/config.h"
#include "shell/core/input.h"
#include "shell/core/misname.h"
#include "shell/shared/demoaid.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/library.h"
#include "shell/shared/mission.h"
#include "shell/shared/services.h"
#include "tests/support/formslots.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/objects.h"
#include "world/core/statehash.h"
#include "world/hero/hero.h"
#include "world/hero/heroact.h"
#include "world/worldsvc.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct MeshType {
    int type;
    const char* phase; // the phase item of the same name
};
constexpr std::array<MeshType, 4> kMeshTypes = {
    {{OT_BLD_G, "Bld_G"}, {OT_BLD_E, "Bld_E"}, {OT_BLD_F, "Bld_F"}, {OT_FACTA, "FactA"}}};

constexpr int kTicksLimit = 3000; // the demo's records play out well within it
constexpr const char* kDemoFile = "meshes.dem";

// What one frame's draw lists handed the renderer: the object types drawn as sprites and as meshes.
std::multiset<int> g_sprites;
int g_meshes = 0;

int RecordSprite(const SpriteDraw* s) {
    g_sprites.insert(s->objType);
    return 1;
}
void RecordMesh(const int32_t[3], int32_t, float, int32_t, int32_t) {
    g_meshes++;
}

class MeshForms : public MissionTest {
  protected:
    void SetUp() override {
        MissionTest::SetUp();
        GameState = GS_MENUS;
        StaticScreenLoading();
        pTicks = &TickCounter; // the clock a mission starts reads; the test drives the ticks itself
        Scr.viewWidth = 640;   // the message log's window follows the view
        Scr.viewHeight = 480;
        const std::vector<uint8_t> demo = Mk_MeshDemo();
        std::ofstream(kDemoFile, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(demo.data()), std::streamsize(demo.size()));
        autoTarget = UserCfg.AutoTarget;
    }
    void TearDown() override {
        HoldAction(ACTION_MOVEFORWARD, false);
        HoldAction(ACTION_FIRE, false);
        UserCfg.AutoTarget = autoTarget;
        LeaveMission = 0;
        ExitState = 0;
        DemoAid_Start(); // no recording to play any more
        std::filesystem::remove(kDemoFile);
        MissionTest::TearDown();
    }
    // The mesh demo, as the test aid plays a recording in place of the titles' demos.
    static void EnterMeshDemo() {
        setenv("KUV_DEMO_PLAY", kDemoFile, 1);
        DemoAid_Start();
        unsetenv("KUV_DEMO_PLAY");
        EnterDemo(0);
        ASSERT_STREQ(MissionFileName(), Mk_MeshMission().name.c_str());
    }
    // Plays until the mission is left; the ticks played.
    static int PlayOut() {
        int ticks = 0;
        while (!LeaveMission && ticks < kTicksLimit) {
            Game_SimTicks(1, nullptr);
            ticks++;
        }
        return ticks;
    }
    // One frame's draw lists from the hero's camera: the sprites and the meshes handed over.
    static void DrawFrame() {
        g_sprites.clear();
        g_meshes = 0;
        WorldServices saved = WorldSvc;
        WorldSvc.drawSprite = RecordSprite;
        if (WorldSvc.meshDrawAdd != nullptr) {
            WorldSvc.meshDrawAdd = RecordMesh;
        }
        FrameCam = WorldCamera{HeroData.x, HeroData.y, HeroData.z, HeroData.heading, 0};
        PrepareListOfDrawObjects();
        ShowOpaqueObjects(0);
        ShowTranslucentObjects(0);
        WorldSvc = saved;
    }
    static void HoldAction(int action, bool held) {
        MarkPut(LiveControls().actionState[size_t(action)], held ? 0x01 : 0x00);
    }
    // The first live object of a type, -1 when there is none.
    static int Find(int type) {
        for (int p = 0; p < ObjCount; p++) {
            if (ObjectsArray[ObjList[p]].type == type) {
                return ObjList[p];
            }
        }
        return -1;
    }
    static int Count(int type) {
        int n = 0;
        for (int p = 0; p < ObjCount; p++) {
            n += ObjectsArray[ObjList[p]].type == type ? 1 : 0;
        }
        return n;
    }
    int autoTarget = 0;
};

TEST_F(MeshForms, TheWindowsProgramsFillEverySlotButThoseTheirListNames) {
    EXPECT_EQ(FormSlots_Empty(WorldSvc, kWorldSlots), kWindowsWorldSlotsEmpty);
    EXPECT_EQ(FormSlots_Empty(RenderSvc, kRenderSlots), kWindowsRenderSlotsEmpty);
}

// The mesh demo played in the Windows form and in the DOS form: in the first the four objects are
// meshes, in the second the sprites of their phase items, registered as every sprite type's are; the
// hero takes the gun, hits the barrel and the factory makes a mushroom alike, and the demo ends at the
// same tick with the same world.
TEST_F(MeshForms, TheMeshDemoEndsInOneWorldHoweverTheObjectsAreDrawn) {
    struct Form {
        const char* name;
        const FormSlotNames* empty;
        bool meshes;
    };
    const Form forms[] = {{"Windows", &kWindowsWorldSlotsEmpty, true}, {"DOS", &kDosWorldSlotsEmpty, false}};
    std::vector<std::pair<int, uint64_t>> ends;
    for (const Form& f : forms) {
        Services_Start();
        FormSlots_Clear(WorldSvc, kWorldSlots, *f.empty);
        EnterMeshDemo();
        int phaseFirst = 0, phaseLast = 0;
        LibPhasesRange(&phaseFirst, &phaseLast);
        for (const MeshType& m : kMeshTypes) {
            const ObjType& t = ObjTypes[m.type];
            EXPECT_EQ(t.AddDraw == static_cast<ObjAddDrawFn>(Sprite_AddDraw), !f.meshes)
                << f.name << " " << m.phase;
            if (!f.meshes) {
                // the type's one phase is the loaded item of its name
                const int item = LibFindItem(m.phase, phaseFirst, phaseLast);
                ASSERT_GE(item, 0) << m.phase;
                EXPECT_EQ(ObjectPhaseItem(t.phaseBase), LibEntry(item).memory) << f.name << " " << m.phase;
            }
        }
        DrawFrame();
        for (const MeshType& m : kMeshTypes) {
            EXPECT_EQ(g_sprites.count(m.type), f.meshes ? 0u : 1u)
                << f.name << " " << m.phase << " as a sprite";
        }
        EXPECT_EQ(g_meshes, f.meshes ? 4 : 0) << f.name;
        const int32_t ticks = PlayOut();
        EXPECT_TRUE(LeaveMission) << f.name << ": the records played out";
        EXPECT_GE(HeroData.weapon, 0) << f.name << ": the gun taken";
        EXPECT_EQ(Count(OT_MUSHROOM), 2) << f.name << ": the factory made a mushroom";
        ends.emplace_back(ticks, World_StateHash(SimTickCount));
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].first, ends[0].first) << "the DOS form's demo ends at another tick";
    EXPECT_EQ(ends[1].second, ends[0].second) << "the DOS form's world differs at the demo's end";
}

// A player's own game with every slot that some form leaves empty: no head tracker, no meshes, the
// automatic aim on; the hero takes the gun and fires at the barrel ahead, whose pieces fly, and every
// frame draws the four objects as sprites.
TEST_F(MeshForms, TheWorldRunsWithEverySlotAFormLeavesEmpty) {
    constexpr int kTicks = 400;
    FormSlotNames empty = kWindowsWorldSlotsEmpty;
    empty.insert(kDosWorldSlotsEmpty.begin(), kDosWorldSlotsEmpty.end());
    FormSlots_Clear(WorldSvc, kWorldSlots, empty);
    UserCfg.AutoTarget = 1;
    WriteMission(Mk_MeshMission()); // with its briefing, as a campaign mission has
    Enter(GS_CAMPAIGN, Mk_MeshMission().name, 0);
    ASSERT_EQ(AutoTarget, 1);
    MenuMode = 0;
    const int barrel = Find(OT_BLD_G);
    ASSERT_GE(barrel, 0);
    const uint8_t full = ObjectsArray[barrel].energy;
    HoldAction(ACTION_MOVEFORWARD, true);
    for (int t = 0; t < kTicks && HeroData.weapon < 0; t++) {
        Game_SimTicks(1, nullptr);
    }
    HoldAction(ACTION_MOVEFORWARD, false);
    ASSERT_GE(HeroData.weapon, 0) << "the gun at the hero's feet taken";
    HoldAction(ACTION_FIRE, true);
    for (int t = 0; t < kTicks; t++) {
        Game_SimTicks(1, nullptr);
        DrawFrame();
        ASSERT_EQ(g_meshes, 0);
    }
    HoldAction(ACTION_FIRE, false);
    EXPECT_TRUE(Find(OT_BLD_G) != barrel || ObjectsArray[barrel].energy < full) << "the barrel was hit";
    for (const MeshType& m : kMeshTypes) {
        EXPECT_EQ(ObjTypes[m.type].AddDraw, static_cast<ObjAddDrawFn>(Sprite_AddDraw)) << m.phase;
    }
}

} // namespace
