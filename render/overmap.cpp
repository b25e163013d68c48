// The overview map: its texture from every fourth land cell with the water blended in, the map
// frame turned with the player's heading and the icons of the player, its army and the bonuses.
#include "render/overmap.h"

#include "base/timerwin.h"
#include "common/geometry.h"
#include "render/2d/screen.h"
#include "render/frame.h"
#include "render/ground.h"
#include "render/shared/mapkind.h"
#include "render/sky.h"
#include "render/stillframe.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/core/objtypes.h"
#include "world/hero/hero.h"
#include "world/shots/spark.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

// Draws the land around the player as a textured square turned with the heading, then lays line
// icons over it. KUV2_Map rebuilds the texture through KUV2_InitMAP when its frame counter is a
// multiple of 128, draws the square, and switches to pixel coordinates for DrawIcons.
// KUV2_MapState carries the map centre from KUV2_Map to ShowObjOnMap, and the icon position from
// there to DrawLineOnMap, so each step relies on the one before it.
OverviewMap KUV2_MapState;
std::array<uint32_t, MAP_SIDE * MAP_SIDE> MapTexels{};
const std::array<uint32_t, 3> MapIconColours = {0x0000FFu, 0x00FF00u, 0xFFFFFFu};

namespace {

constexpr float kDegrees = 180.0f / 3.14159265f;

// An arrowhead pointing up, as y grows upwards in the projection used for icons. It needs no
// turning because the map turns beneath it.
constexpr MapSegment kPlayer[] = {{-3, -1, 0, 2}, {0, 2, 3, -1}, {-3, -1, 3, -1}};
constexpr MapSegment kArmy[] = {{-2, -2, 2, 2}, {-2, 2, 2, -2}};
constexpr MapSegment kGun[] = {{-3, 0, -2, 2}, {-2, 2, 0, 3},  {0, 3, 2, 2},    {2, 2, 3, 0},
                               {3, 0, 2, -2},  {2, -2, 0, -3}, {0, -3, -2, -2}, {-2, -2, -3, 0}};
constexpr MapSegment kAmmo[] = {{-2, 2, 2, 2}, {2, 2, 2, -2}, {2, -2, -2, -2}, {-2, -2, -2, 2}};
constexpr MapSegment kEnergy[] = {{0, 2, 0, -2}, {2, 0, -2, 0}};
constexpr MapSegment kArmy1[] = {{0, 1, 0, -1},  {1, 0, -1, 0},  {0, 6, 1, 7}, {0, -6, 1, -5},
                                 {6, 0, 7, 1},   {-6, 0, -5, 1}, {4, 4, 5, 5}, {-4, -4, -3, -3},
                                 {-4, 4, -3, 5}, {4, -4, 5, -3}};
constexpr MapSegment kSpark[] = {{0, 0, 1, 1}};
// Styles 1..7.
constexpr std::span<const MapSegment> kIcons[] = {kPlayer, kArmy, kGun, kAmmo, kEnergy, kArmy1, kSpark};
static_assert(std::size(kIcons) == 7, "seven icon styles");
// The icon of each kind of mark.
constexpr MapKindRow kKindRows[] = {
    {MAPKIND_NONE, MAP_ICON_NONE},   {MAPKIND_ARMY, MAP_ICON_ARMY},     {MAPKIND_EXIT, MAP_ICON_ARMY1},
    {MAPKIND_SPARK, MAP_ICON_SPARK}, {MAPKIND_ENERGY, MAP_ICON_ENERGY}, {MAPKIND_AMMO, MAP_ICON_AMMO},
    {MAPKIND_GUN, MAP_ICON_GUN},
};
static_assert(MapKind_RowsInOrder(kKindRows), "an icon for every kind of mark, in MapMarkKind order");
constexpr std::array<int, MAPKIND_KINDS> kKindIcons = MapKind_Marks(kKindRows);

uint32_t Ticks() {
    return pTicks != nullptr ? CurrentTick() : TickCounter.load(std::memory_order_relaxed);
}

void DrawIcons() {
    const Object& hero = ObjectsArray[HeroData.playerIndex];
    const int army = hero.army;
    const uint32_t colour = MapIconColours[size_t(std::clamp<int32_t>(MisIconsColor, 0, 2))];
    for (int p = 0; p < ObjCount; p++) {
        const int index = ObjList[p];
        const Object& o = ObjectsArray[index];
        if (o.army != army) {
            continue;
        }
        if (index == HeroData.playerIndex) {
            // Bits 3 and 4 make the player's icon blink: in every 32 ticks it is hidden for the
            // first 8 and shown for the other 24.
            if (Ticks() & 0x18) {
                ShowObjOnMap(o.x, o.y, MAP_ICON_PLAYER, colour);
            }
        } else if (o.phase != NO_PHASE) {
            ShowObjOnMap(o.x, o.y, KUV2_MapObjectIcon(o.type), colour);
        }
    }
    for (int i = 0; i < SoulCount; i++) {
        const SoulObject& s = SoulArray[i];
        // The type test comes first, so SparkExStage is called only for spark balls.
        const int active = s.type == ST_SPARKEX && SparkExStage(&s) > 0;
        const int style = KUV2_MapSoulIcon(s.type, active, (s.flags & SF_NOCOLLIDE) != 0);
        if (style != MAP_ICON_NONE) {
            ShowObjOnMap(s.x, s.y, style, colour);
        }
    }
}

} // namespace

int KUV2_MapObjectIcon(int type) {
    return kKindIcons[size_t(MapKind_Object(type))];
}

int KUV2_MapSoulIcon(int type, int sparkActive, int noCollision) {
    return kKindIcons[size_t(MapKind_Soul(type, sparkActive, noCollision))];
}

void KUV2_InitMAP() {
    const float water = KUV2_Frame.waterLevel;
    const uint32_t w = uint32_t(KUV2_WaterColor[0] * 255) | uint32_t(KUV2_WaterColor[1] * 255) << 8 |
                       uint32_t(KUV2_WaterColor[2] * 255) << 16;
    for (int i = 0; i < MAP_SIDE; i++) {
        for (int j = 0; j < MAP_SIDE; j++) {
            // 256 texels at a step of 4 cells cover 1024 cells a side.
            const uint32_t t = GroundTexel(4 * j, 4 * i);
            uint32_t& texel = MapTexels[size_t(i * MAP_SIDE + j)];
            texel = t;
            if (float(LandCode(4 * j, 4 * i)) * 0.12f <= water) {
                // Averages the two colours in one operation. Clearing the lowest bit of each byte
                // keeps the halving from pushing a bit into the neighbouring channel: 0xFF with
                // 0x01 gives 0x7F + 0 = 0x7F.
                texel = (t & 0xFEFEFEu) / 2 + (w & 0xFEFEFEu) / 2;
            }
        }
    }
    // GL_REPEAT is needed because the square's texture coordinates run past 0..1 near the land's
    // edge, where the map continues from the opposite side.
    KUV2_UploadTexture(MapTex, MAP_SIDE, MAP_SIDE, GL_RGB8, GL_RGBA, GL_REPEAT, MapTexels.data());
}

void KUV2_Map() {
    StillFrame_Flush();
    OverviewMap& m = KUV2_MapState;
    // A counter of 0 also passes, so the texture is built on the first map frame.
    if (m.frames % 128 == 0) {
        KUV2_InitMAP();
    }
    m.frames++;
    const FrameState& f = KUV2_Frame;
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(f.yaw * kDegrees, 0, 0, 1);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glColor3f(1, 1, 1);
    // Moves the centre by 0.15 of the land's side along the heading. After the rotation this shift
    // points straight up, so the eye sits below the middle at any yaw and more land shows ahead.
    const float cx = f.eyeX / 512 + 0.15f * std::sin(f.yaw);
    const float cy = f.eyeY / 512 + 0.15f * std::cos(f.yaw);
    // One eye unit is two cells, hence 131072 = 2 x 65536. A cx of 0.5 gives 33554432, which is
    // cell 512 in 16.16.
    m.centreX = int32_t(cx * 512 * 131072);
    m.centreY = int32_t(cy * 512 * 131072);
    glBindTexture(GL_TEXTURE_2D, MapTex);
    glBegin(GL_QUADS);
    glTexCoord2f(cx - 0.5f, cy - 0.5f);
    glVertex3f(-0.5f, -0.5f, -0.4f);
    glTexCoord2f(cx + 0.5f, cy - 0.5f);
    glVertex3f(0.5f, -0.5f, -0.4f);
    glTexCoord2f(cx + 0.5f, cy + 0.5f);
    glVertex3f(0.5f, 0.5f, -0.4f);
    glTexCoord2f(cx - 0.5f, cy + 0.5f);
    glVertex3f(-0.5f, 0.5f, -0.4f);
    glEnd();

    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Puts the origin at the screen's centre with one unit per pixel, which is what iconX and
    // iconY are measured in.
    glOrtho(-Scr.width / 2.0, Scr.width / 2.0, -Scr.height / 2.0, Scr.height / 2.0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    DrawIcons();
    glColor3f(1, 1, 1);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Leaves pixel coordinates with the origin at the top left and y growing downwards for the
    // drawing that follows.
    glOrtho(0, Scr.width, Scr.height, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
}

void ShowObjOnMap(int32_t x, int32_t y, int style, uint32_t colour) {
    const OverviewMap& m = KUV2_MapState;
    const float yaw = KUV2_Frame.yaw;
    constexpr float kUnits = 0.5f / 65536.0f / 512.0f;
    // Subtracting as unsigned avoids signed overflow. kUnits then turns the distance into a
    // fraction of the land's side, one cell being 1/1024.
    const float rx = float(Wrap26(int32_t(uint32_t(x) - uint32_t(m.centreX)))) * kUnits;
    const float ry = float(Wrap26(int32_t(uint32_t(y) - uint32_t(m.centreY)))) * kUnits;
    // At a screen height of 480 an object 64 cells from the centre lies 64 / 1024 x 960 = 60
    // pixels away.
    const float scale = 2.0f * float(Scr.height);
    // The same rotation as glRotatef gives the map, so icons stay on their land; change both
    // together.
    KUV2_MapState.iconX = int32_t((std::cos(yaw) * rx - std::sin(yaw) * ry) * scale);
    KUV2_MapState.iconY = int32_t((std::sin(yaw) * rx + std::cos(yaw) * ry) * scale);
    glColor3ub(GLubyte(colour), GLubyte(colour >> 8), GLubyte(colour >> 16));
    GL_DrawMapIcon(style);
}

void GL_DrawMapIcon(int style) {
    // Style 0 ends here without drawing, which DrawIcons relies on for objects that have no icon.
    if (style < 1 || style > int(std::size(kIcons))) {
        return;
    }
    const int w = Scr.viewWidth, h = Scr.viewHeight;
    for (const MapSegment& s : kIcons[style - 1]) {
        // In a 640 x 480 view an offset of 3 becomes 6 pixels. Division truncates towards zero, so
        // opposite offsets stay symmetrical.
        DrawLineOnMap(s.x0 * w / 320, s.y0 * h / 240, s.x1 * w / 320, s.y1 * h / 240);
    }
}

void DrawLineOnMap(int x0, int y0, int x1, int y1) {
    const OverviewMap& m = KUV2_MapState;
    glBegin(GL_LINES);
    glVertex2i(m.iconX + x0, m.iconY + y0);
    glVertex2i(m.iconX + x1, m.iconY + y1);
    glEnd();
}
