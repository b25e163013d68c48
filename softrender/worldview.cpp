// The world's sprites, rain view, map marks and gun in hand for the software renderer.
#include "softrender/worldview.h"

#include "base/timerwin.h"
#include "common/angles.h"
#include "render/shared/coders.h"
#include "render/shared/spans.h"
#include "render/shared/view.h"
#include "softrender/automap.h"
#include "softrender/loading.h"
#include "softrender/picload.h"
#include "softrender/settings.h"
#include "softrender/softland.h"
#include "softrender/softsprites.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/environ.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/shots/spark.h"

#include <vector>

namespace {

// Reads CurrentTick() once pTicks is set and falls back to TickCounter before that. The relaxed
// load is enough because only the number is used and no other data is ordered by it.
uint32_t Ticks() {
    return pTicks != nullptr ? CurrentTick() : TickCounter.load(std::memory_order_relaxed);
}

// The gun picture scaled for the view; made again each frame, as the arm's pixels may change in place.
std::vector<uint8_t> g_gun;

void SoftResetCam() {
    Graphics_InitCam();
    ResetCam();
}

} // namespace

// Writes just these five slots and leaves the rest of WorldSvc as it stands, so it has to run
// after the shared fill; a later fill of the same slots would undo it.
void Soft_FillWorldSlots() {
    WorldSvc.resetCam = SoftResetCam;
    WorldSvc.drawSprite = Soft_DrawSpriteRecord;
    WorldSvc.meshGet = nullptr;
    WorldSvc.meshScaleForSize = nullptr;
    WorldSvc.meshDrawAdd = nullptr;
}

// Soft_DrawSprite takes only the translucency as an argument. The view and the object reach it
// through the globals SoftSprView and SoftSprObject, so both must be set before the call, and two
// sprites cannot be prepared at once.
int Soft_DrawSpriteRecord(const SpriteDraw* s) {
    const SoftPicture* picture = s != nullptr ? Soft_Picture(int32_t(s->picture)) : nullptr;
    if (picture == nullptr || ViewBuf == nullptr) {
        return 0;
    }
    const WorldCamera cam{Scr.camX, Scr.camY, Scr.camZ, Scr.camHeading, Scr.camPitch};
    int32_t depth = 0, lateral = 0;
    DepthAndLateral(cam, s->x, s->y, depth, lateral);
    // Built anew for each sprite, so a changed window or camera needs no separate update. The fog
    // follows the medium the camera is in, not the one the sprite is in.
    SoftSprView = SoftSpriteView{Scr.viewWidth,
                                 Scr.viewHeight,
                                 ViewRow.data(),
                                 Scr.hSpread,
                                 Scr.vSpread,
                                 Tan(Scr.camPitch),
                                 MisFog[size_t(CamUnderWater ? FOG_WATER : FOG_AIR)].first};
    // The height difference is taken in 64 bits and then cut to 32, so far-apart heights wrap
    // instead of overflowing: 2000000000 less -2000000000 is 4000000000, which becomes -294967296.
    SoftSprObject =
        SoftSpriteObject{picture, s->scale, depth, lateral, int32_t(int64_t(s->z) - Scr.camZ), s->mirror};
    Soft_DrawSprite(s->translucent);
    // A picture that was found can still be clipped away entirely; the span count of the sprite
    // just drawn tells the two cases apart.
    return Soft_LastSprite().spans > 0 ? 1 : 0;
}

// On 0 the caller's record is left untouched, so its contents count only after a 1.
int Soft_RainView(RainView* out) {
    if (ViewBuf == nullptr || Scr.viewWidth <= 0 || Scr.viewHeight <= 0) {
        return 0;
    }
    *out = RainView{.width = Scr.viewWidth,
                    .height = Scr.viewHeight,
                    .rows = ViewRow.data(),
                    .camX = Scr.camX,
                    .camY = Scr.camY,
                    .camZ = Scr.camZ,
                    .camHeading = Scr.camHeading,
                    .hAngle = Scr.hAngle,
                    .pixPerUnit = DepthPixPerUnit.data(),
                    .alongEdge = DepthAlongEdge.data(),
                    .across = DepthAcross.data(),
                    .rowOffset = CamViewTop.data(),
                    .depthCoder = SoftDepthCoder,
                    .trspCoder = TrSpCoder[0].data()};
    return 1;
}

void Soft_DrawMap() {
    if (ScreenBuf == nullptr) {
        return;
    }
    // Kept between calls so that its storage is reused; clear() drops the old marks but not the
    // capacity.
    static std::vector<MapMark> marks;
    marks.clear();
    const int hero = HeroData.playerIndex;
    // A player index outside ObjectsArray gives army -1 instead of a read beyond the array.
    const int army = hero >= 0 && hero < MAX_OBJECTS ? ObjectsArray[hero].army : -1;
    // Read once, so that every object's shape in this map is chosen for the same moment.
    const uint32_t tick = Ticks();
    for (int p = 0; p < ObjCount; p++) {
        const int index = ObjList[p];
        const Object& o = ObjectsArray[index];
        const int shape = Map_ObjectShape(index == hero, o.army, army, o.type, o.phase, tick);
        if (shape != MAP_NONE) {
            marks.push_back(MapMark{o.x, o.y, shape});
        }
    }
    for (int i = 0; i < SoulCount; i++) {
        const SoulObject& s = SoulArray[i];
        // The type test comes first, so SparkExStage is asked only about ST_SPARKEX souls; for
        // other types active is 0.
        const int active = s.type == ST_SPARKEX && SparkExStage(&s) > 0;
        const int shape = Map_SoulShape(s.type, active, (s.flags & SF_NOCOLLIDE) != 0);
        if (shape != MAP_NONE) {
            marks.push_back(MapMark{s.x, s.y, shape});
        }
    }
    const MapScene scene{.camX = Scr.camX,
                         .camY = Scr.camY,
                         .camHeading = Scr.camHeading,
                         .land = LandMap.data(),
                         .light = LandLightMap,
                         .water = WaterTexture.data(),
                         .waterLevel = WaterLevel,
                         .underWater = CamUnderWater,
                         .markColour = Map_MarkColour(MisIconsColor),
                         .marks = marks};
    Soft_Map(SoftScreen{ScreenBuf, Scr.width, Scr.height, Scr.tall}, scene);
}

void Soft_DrawGun(int x, int y, const ArmPicture* arm, uint8_t* screen) {
    uint8_t* target = screen != nullptr ? screen : ScreenBuf;
    // The two upper limits keep the sampling below inside the arm's pixel block of ARM_DATA_ROWS
    // rows, ARM_DATA_PITCH bytes apart.
    if (arm == nullptr || arm->data == nullptr || arm->width <= 0 || arm->height <= 0 || target == nullptr ||
        arm->width > ARM_DATA_PITCH || arm->height > ARM_DATA_ROWS) {
        return;
    }
    // Picture pixels count double at 640 x 480: a width of 100 becomes 200 in a view 640 wide and
    // 100 in one 320 wide. The division rounds down, so a tiny view can give 0, which the next
    // test catches.
    const int32_t w = int32_t(int64_t(arm->width) * 2 * Scr.viewWidth / 640);
    const int32_t h = int32_t(int64_t(arm->height) * 2 * Scr.viewHeight / 480);
    if (w <= 0 || h <= 0) {
        return;
    }
    g_gun.assign(size_t(w) * size_t(h), 0);
    for (int32_t r = 0; r < h; r++) {
        // Nearest-pixel scaling: as r stays below h, the source row stays below arm->height. With
        // 50 rows scaled to 100, r = 99 reads row 49. Rows are stepped by the fixed pitch, not by
        // the picture's width.
        const uint8_t* src = arm->data + size_t(int64_t(r) * arm->height / h) * ARM_DATA_PITCH;
        for (int32_t c = 0; c < w; c++) {
            g_gun[size_t(r) * size_t(w) + size_t(c)] = src[int64_t(c) * arm->width / w];
        }
    }
    const GunPicture picture{w, h, arm->x, g_gun};
    // x counts from the view's left edge and is turned into a screen column here; y goes on
    // unchanged, with the window's top passed separately.
    Soft_DrawGunImage(Scr.viewLeft + x, y, &picture, SoftScreen{target, Scr.width, Scr.height, Scr.tall},
                      GunWindow{Scr.viewLeft, Scr.viewTop, Scr.viewWidth, Scr.viewHeight});
}
