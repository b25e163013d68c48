// The network players' markers: which players seen from the camera get a marker and a name, the
// marker's kind by the user's choices, its place and size on the screen, and the markers drawn.
#include "tests/world/world_test.h"

#include "common/cp866.h"
#include "common/eyespace.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/land.h"
#include "world/hero/netplayers.h"
#include "world/rendslots.h"
#include "world/worldsvc.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The view window: 320 x 200 pixels at (16, 8), 90 degrees across (spread 2), spread 1.25 down.
constexpr ViewWindow kView{16, 8, 320, 200, 2 * U, 5 * U / 4};
constexpr WorldCamera kCam{100 * U, 100 * U, 3 * U, 0, 0};
constexpr int32_t kViewFar = 200 * U;
// The world sizes of the markers (units): arrow, strip, frame.
constexpr double kMarkW[4] = {0, 2.2005, 3.2007, 4.8010};
constexpr double kMarkH[4] = {0, 4.6010, 6.8014, 6.8014};

NetMarkSettings g_settings{};
struct NameLine {
    std::string text;
    int transient;
};
std::vector<NameLine> g_names;
int g_transient = 0;
struct Drawn {
    int x, y, w, h, colour, kind;
};
std::vector<Drawn> g_drawn;

void SettingsFake(NetMarkSettings* out) {
    *out = g_settings;
}
const char* NameFake(int slot) {
    static const char* const names[] = {"Zero", "One", "Two", "Three", "Four", "Five"};
    return slot < 6 ? names[slot] : "Other";
}
// Player slot s wears palette colour 208 + s.
int ColourFake(int slot) {
    return 208 + slot;
}
// Formats the line as the network client does: "%c" takes the colour of the player, "%s" the name.
void ShowMsgFake(const char* format, const char* name1, const char* name2, int player1, int player2,
                 int unique) {
    char line[200];
    const int c1 = player1 < 0 ? 255 : ColourFake(player1);
    const int c2 = player2 < 0 || name2 == nullptr ? 255 : ColourFake(player2);
    std::snprintf(line, sizeof line, format, c1, name1, c2, name2 != nullptr ? name2 : "");
    g_names.push_back(NameLine{std::string(line) + (unique ? "" : " (not unique)"), g_transient});
    g_transient = 0;
}
int MsgParamsFake(int time, int transient) {
    g_transient = time == -1 && transient == 1 ? 1 : -1;
    return g_transient;
}
void ViewFake(ViewWindow* out) {
    *out = kView;
}
WorldCamera g_screenCam = kCam;
void CameraFake(WorldCamera* out) {
    *out = g_screenCam;
}
void MarkFake(int x, int y, int w, int h, int colour, int kind) {
    g_drawn.push_back(Drawn{x, y, w, h, colour, kind});
}

// The name line of a player as the message log gets it.
std::string NameLineOf(int slot) {
    return std::string(CP866("Это '")) + "\x01" + char(ColourFake(slot)) + NameFake(slot) + "\x02'";
}

class NetPlayerMarks : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        LandMap.fill(0);
        WorldSvc.netMarkSettings = SettingsFake;
        WorldSvc.netPlayerName = NameFake;
        WorldSvc.netPlayerColour = ColourFake;
        WorldSvc.netShowMsg = ShowMsgFake;
        WorldSvc.msgParamsForNextMessage = MsgParamsFake;
        WorldSvc.viewWindow = ViewFake;
        WorldSvc.screenCamera = CameraFake;
        WorldSvc.showNetPlayerMark = MarkFake;
        FrameCam = kCam;
        FrameViewMatrix = EyeViewMatrix(kCam.heading, kCam.pitch);
        savedFar_ = CamViewFar;
        CamViewFar = kViewFar;
        g_settings = NetMarkSettings{1, 1, 0};
        g_screenCam = kCam;
        g_names.clear();
        g_drawn.clear();
        g_transient = 0;
        for (NetPlayerWorld& p : NetPlayers) {
            p = NetPlayerWorld{};
        }
        ClearNetPlayerMarkers();
    }
    void TearDown() override {
        CamViewFar = savedFar_;
        WorldTest::TearDown();
    }
    // A player in the game in a slot at a place (16.16).
    Object* Player(int slot, int32_t x, int32_t y, int32_t z, int32_t state = NETPLR_ALIVE) {
        Object& o = ObjectsArray[slot];
        o = Object{};
        o.x = x;
        o.y = y;
        o.z = z;
        NetPlayers[size_t(slot)].state = state;
        return &o;
    }
    int32_t savedFar_ = 0;
};

// The marker's half size in pixels: its world size over the width the view shows at that depth.
int HalfPixels(double size, int pixels, double depth, double spread) {
    return int(std::lround(size * pixels / (depth * spread)));
}

} // namespace

TEST_F(NetPlayerMarks, APlayerAheadIsMarkedAtItsPlaceWithTheSizeOfItsDistance) {
    // 20 units ahead at eye height: the middle of the view; 5 units higher and 8 to the left: the
    // eye sees it 2.5 up and 4 left at an eye depth of 10 (renderer units are half units), 17.6
    // pixels a unit.
    struct Case {
        int32_t x, y, z;
        int sx, sy; // in the view window
        double depth;
    };
    const Case cases[] = {
        {120 * U, 100 * U, 3 * U, 160, 100, 20},
        {120 * U, 108 * U, 8 * U, 89, 56, 20},  // 160 - 4 x 17.6 = 89.6, 100 - 2.5 x 17.6 = 56
        {140 * U, 92 * U, 3 * U, 195, 100, 40}, // 4 right at eye depth 20: 160 + 4 x 8.8 = 195.2
    };
    for (int kind = 1; kind <= 3; kind++) {
        for (const Case& c : cases) {
            g_settings = NetMarkSettings{0, kind, 0};
            ClearNetPlayerMarkers();
            Identify_NetPlayer(Player(3, c.x, c.y, c.z), 3);
            ASSERT_EQ(NetMarkerCount, 1) << "kind " << kind << " at " << c.sx;
            const NetMarker& m = NetMarkers[0];
            EXPECT_EQ(m.slot, 3);
            EXPECT_EQ(m.kind, kind);
            EXPECT_EQ(m.x, kView.left + c.sx);
            EXPECT_EQ(m.y, kView.top + c.sy);
            EXPECT_EQ(m.halfWidth, HalfPixels(kMarkW[kind], kView.width, c.depth, 2.0)) << kind;
            EXPECT_EQ(m.halfHeight, HalfPixels(kMarkH[kind], kView.height, c.depth, 1.25)) << kind;
        }
    }
}

TEST_F(NetPlayerMarks, OnlyPlayersInTheViewAndInSightAreMarked) {
    const int32_t farthest = int32_t((int64_t(kViewFar) * 58980) >> 16); // 0.9 of the view distance
    struct Case {
        const char* what;
        int32_t x, y, z;
        bool marked;
    };
    const Case cases[] = {
        {"ahead", 130 * U, 100 * U, 3 * U, true},
        {"behind", 70 * U, 100 * U, 3 * U, false},
        {"at the nearest depth", 100 * U + 78660, 100 * U, 3 * U, false},
        {"just beyond it", 100 * U + 78661, 100 * U, 3 * U, true},
        {"at 0.9 of the view distance", 100 * U + farthest, 100 * U, 3 * U, true},
        {"just beyond", 100 * U + farthest + 1, 100 * U, 3 * U, false},
        {"wider aside than ahead", 120 * U, 121 * U, 3 * U, false},
        {"aside beyond the window's edge", 120 * U, 119 * U, 3 * U, false}, // 9.5 left: x = -7.2
        {"far above the window", 120 * U, 100 * U, 28 * U, false},          // 12.5 up: y = -120
    };
    for (const Case& c : cases) {
        ClearNetPlayerMarkers();
        Identify_NetPlayer(Player(5, c.x, c.y, c.z), 5);
        EXPECT_EQ(NetMarkerCount, c.marked ? 1 : 0) << c.what;
    }
    // The screen record's camera decides what is in view, the frame's view where it is drawn: with
    // the camera turned 35 degrees left the player 20 units east is 16.4 ahead and 11.5 aside, with
    // 53 degrees it is 12.1 ahead and 15.9 aside.
    for (const auto& [heading, marked] : {std::pair{400, true}, std::pair{600, false}}) {
        g_screenCam.heading = heading;
        ClearNetPlayerMarkers();
        Identify_NetPlayer(Player(5, 120 * U, 100 * U, 3 * U), 5);
        EXPECT_EQ(NetMarkerCount, marked ? 1 : 0) << "camera heading " << heading;
    }
    g_screenCam = kCam;
    // A ridge across the line of sight (the land is looked at every 10 units, at 110 and 120) hides
    // the player; a player high enough is seen over it.
    for (int y = 0; y < LAND_SIDE; y++) {
        for (int x = 118; x <= 122; x++) {
            LandMap[2 * (size_t(y) * LAND_SIDE + size_t(x))] = 21; // 5.04 units high
        }
    }
    ClearNetPlayerMarkers();
    g_names.clear();
    Identify_NetPlayer(Player(5, 130 * U, 100 * U, 3 * U), 5);
    EXPECT_EQ(NetMarkerCount, 0) << "behind a ridge";
    EXPECT_TRUE(g_names.empty()) << "behind a ridge";
    ClearNetPlayerMarkers();
    Identify_NetPlayer(Player(5, 130 * U, 100 * U, 9 * U), 5); // 7 units high over the ridge
    EXPECT_EQ(NetMarkerCount, 1) << "above the ridge";
}

TEST_F(NetPlayerMarks, TheKindFollowsTheUsersChoiceForPlayersAndForSouls) {
    struct Case {
        NetMarkSettings settings;
        int32_t state;
        int kind; // 0: no marker
        bool named;
    };
    const Case cases[] = {
        {{1, 1, 0}, NETPLR_ALIVE, 1, true},  {{1, 2, 0}, NETPLR_ALIVE, 2, true},
        {{0, 3, 1}, NETPLR_ALIVE, 3, false}, {{1, 0, 3}, NETPLR_ALIVE, 0, true},
        {{0, 0, 2}, NETPLR_ALIVE, 0, false}, {{1, 1, 0}, NETPLR_DEAD, 0, true},
        {{0, 3, 2}, NETPLR_DEAD, 2, false},  {{1, 0, 3}, NETPLR_DEAD, 3, true},
        {{0, 2, 0}, NETPLR_DEAD, 0, false},
    };
    for (const Case& c : cases) {
        g_settings = c.settings;
        ClearNetPlayerMarkers();
        g_names.clear();
        Identify_NetPlayer(Player(2, 120 * U, 100 * U, 3 * U, c.state), 2);
        const std::string what = "names " + std::to_string(c.settings.showNames) + " human " +
                                 std::to_string(c.settings.humanMarker) + " soul " +
                                 std::to_string(c.settings.soulMarker) + " state " + std::to_string(c.state);
        ASSERT_EQ(NetMarkerCount, c.kind != 0 ? 1 : 0) << what;
        if (c.kind != 0) {
            EXPECT_EQ(NetMarkers[0].kind, c.kind) << what;
        }
        EXPECT_EQ(g_names.size(), c.named ? 1u : 0u) << what;
    }
}

TEST_F(NetPlayerMarks, PlayersInTheMiddleHalfAreNamedInTheirColour) {
    // Screen x = 160 - north x 8.8 at 20 units ahead: the middle half is x 80..239.
    struct Case {
        int32_t north; // 16.16
        bool named;
    };
    const Case cases[] = {
        {0, true},
        {9 * U, true},           // x = 80.8
        {9 * U + U / 8, false},  // x = 79.7
        {-9 * U + U / 8, true},  // x = 238.3
        {-9 * U - U / 8, false}, // x = 240.3
        {-12 * U, false},        // x = 265.6: marked, not named
    };
    for (const Case& c : cases) {
        g_names.clear();
        ClearNetPlayerMarkers();
        Identify_NetPlayer(Player(4, 120 * U, 100 * U + c.north, 3 * U), 4);
        EXPECT_EQ(NetMarkerCount, 1) << c.north;
        ASSERT_EQ(g_names.size(), c.named ? 1u : 0u) << c.north;
        if (c.named) {
            EXPECT_EQ(g_names[0].text, NameLineOf(4));
            EXPECT_EQ(g_names[0].transient, 1) << "the name stays only while the player is seen";
        }
    }
}

TEST_F(NetPlayerMarks, TheMarkersOfAFrameAreDrawnInThePlayersColoursAndEmptiedForTheNext) {
    g_settings = NetMarkSettings{1, 2, 3};
    Identify_NetPlayer(Player(1, 120 * U, 100 * U, 3 * U), 1);
    Identify_NetPlayer(Player(4, 140 * U, 110 * U, 3 * U, NETPLR_DEAD), 4);
    Identify_NetPlayer(Player(6, 60 * U, 100 * U, 3 * U), 6); // behind
    ASSERT_EQ(NetMarkerCount, 2);
    NetCli_ShowmarkVisiblePlayers();
    ASSERT_EQ(g_drawn.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        const NetMarker& m = NetMarkers[i];
        EXPECT_EQ(g_drawn[i].x, m.x);
        EXPECT_EQ(g_drawn[i].y, m.y);
        EXPECT_EQ(g_drawn[i].w, m.halfWidth);
        EXPECT_EQ(g_drawn[i].h, m.halfHeight);
    }
    EXPECT_EQ(g_drawn[0].colour, 209);
    EXPECT_EQ(g_drawn[0].kind, 2);
    EXPECT_EQ(g_drawn[1].colour, 212);
    EXPECT_EQ(g_drawn[1].kind, 3);
    ClearNetPlayerMarkers();
    g_drawn.clear();
    NetCli_ShowmarkVisiblePlayers();
    EXPECT_TRUE(g_drawn.empty());
}

TEST(EyeView, TheComputedViewTurnsTheWorldAsTheCameraLooks) {
    // Facing north (heading 1024) and looking 30 degrees down (pitch 341.33): a point 10 renderer
    // units north at the camera's height lies straight ahead, tilted up by the pitch; one to the east
    // lies to the right.
    const ViewMatrix m = EyeViewMatrix(1024, 0);
    EyePoint ahead = EyeRotate(m, 0, 10, 0);
    EXPECT_NEAR(ahead.x, 0, 1e-4);
    EXPECT_NEAR(ahead.y, 0, 1e-4);
    EXPECT_NEAR(ahead.z, -10, 1e-4);
    EyePoint right = EyeRotate(m, 10, 0, 0);
    EXPECT_NEAR(right.x, 10, 1e-4);
    EXPECT_NEAR(right.z, 0, 1e-4);
    EyePoint up = EyeRotate(m, 0, 0, 10);
    EXPECT_NEAR(up.y, 10, 1e-4);
    const ViewMatrix down = EyeViewMatrix(1024, 4096 / 12);
    ahead = EyeRotate(down, 0, 10, 0);
    const double a = 2 * 3.14159265358979 * (4096 / 12) / 4096.0;
    EXPECT_NEAR(ahead.z, -10 * std::cos(a), 1e-3);
    EXPECT_NEAR(std::fabs(ahead.y), 10 * std::sin(a), 1e-3);
}
