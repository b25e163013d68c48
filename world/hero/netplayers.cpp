// The network players' markers: which other players the view shows, where on the screen, and how
// big their markers are; their names go to the message log while they are near the middle.
#include "world/hero/netplayers.h"

#include "common/cp866.h"
#include "common/eyespace.h"
#include "world/core/camera.h"
#include "world/core/drawlist.h"
#include "world/core/targeting.h"
#include "world/rendslots.h"
#include "world/worldsvc.h"

#include <cmath>
#include <cstdlib>

std::array<NetMarker, NET_PLAYERS> NetMarkers{};
int32_t NetMarkerCount = 0;

namespace {

// A marker's size in the world (16.16) by kind: none, arrow, strip, frame.
struct MarkSize {
    int32_t width, height;
};
constexpr std::array<MarkSize, NETMARK_KINDS> kMarkSizes = {
    {{0, 0}, {144210, 301530}, {209760, 445740}, {314640, 445740}}};
// Players are marked up to this part of the view distance (0.9, 16.16).
constexpr int64_t kMarkedPart = 58980;
// The land hides a player at any distance (32767 whole units).
constexpr int32_t kSightRange = 32767 * 65536;
// Nearer than this in front of the eye a player is not projected (renderer units).
constexpr float kNearestEye = 0.25f;

bool WantedKind(int kind) {
    return kind > NETMARK_NONE && kind < NETMARK_KINDS;
}

// The marker kind the user chose for the player in this slot: souls have their own.
int MarkKind(const NetMarkSettings& s, int slot) {
    return NetPlayers[size_t(slot)].state == NETPLR_DEAD ? s.soulMarker : s.humanMarker;
}

// The record's place in the view window, seen from the frame camera through the frame's view.
bool Project(const Object& record, const ViewWindow& view, int& x, int& y) {
    const EyePoint e =
        WorldToEye(FrameViewMatrix, record.x, record.y, record.z, FrameCam.x, FrameCam.y, FrameCam.z);
    const float z = -e.z;
    if (z <= kNearestEye) {
        return false;
    }
    const float w = float(view.width);
    const float perUnit = 0.55f * w / z;
    x = int(e.x * perUnit + 0.5f * w);
    y = int(0.5f * float(view.height) - e.y * perUnit);
    return x >= 0 && x < view.width && y >= 0 && y < view.height;
}

// Half of a marker's world size in pixels at a depth, for a view of that many pixels and spread.
int32_t HalfPixels(int32_t size, int32_t pixels, int32_t depth, int32_t spread) {
    const double across = double(depth) * double(spread);
    if (across <= 0) {
        return 0;
    }
    return int32_t(std::lround(double(size) * double(pixels) * 65536.0 / across));
}

// Names are given only to players in the middle half of the view.
bool InNamingBand(int x, int width) {
    const int from = width / 2 - width / 4;
    return x >= from && x < from + width / 2;
}

} // namespace

void ClearNetPlayerMarkers() {
    NetMarkerCount = 0;
}

void Identify_NetPlayer(Object* record, int slot) {
    if (record == nullptr || slot < 0 || slot >= NET_PLAYERS) {
        return;
    }
    NetMarkSettings settings{};
    WorldSvc.netMarkSettings(&settings);
    const int kind = MarkKind(settings, slot);
    if (settings.showNames == 0 && kind == 0) {
        return;
    }
    WorldCamera cam{};
    WorldSvc.screenCamera(&cam);
    int32_t depth = 0, lateral = 0;
    DepthAndLateral(cam, record->x, record->y, depth, lateral);
    const int64_t farthest = (int64_t(CamViewFar) * kMarkedPart) >> 16;
    if (depth <= DRAW_NEAREST || depth > farthest || std::llabs(int64_t(lateral)) > depth) {
        return;
    }
    ViewWindow view{};
    WorldSvc.viewWindow(&view);
    int x = 0, y = 0;
    if (!Project(*record, view, x, y)) {
        return;
    }
    const bool marked = WantedKind(kind);
    const bool named = settings.showNames != 0 && InNamingBand(x, view.width);
    if (!marked && !named) {
        return;
    }
    if (ComputeVisibility2(cam.x, cam.y, cam.z, int(record - ObjectsArray), kSightRange) == 0) {
        return;
    }
    if (named) {
        WorldSvc.msgParamsForNextMessage(-1, 1);
        WorldSvc.netShowMsg(CP866("Это '\x01%c%s\x02'"), WorldSvc.netPlayerName(slot), nullptr, slot, -1, 1);
    }
    if (marked && NetMarkerCount < int32_t(NetMarkers.size())) {
        const MarkSize& size = kMarkSizes[size_t(kind)];
        NetMarkers[size_t(NetMarkerCount++)] =
            NetMarker{slot,
                      kind,
                      x + view.left,
                      y + view.top,
                      HalfPixels(size.width, view.width, depth, view.hSpread),
                      HalfPixels(size.height, view.height, depth, view.vSpread)};
    }
}

void NetCli_ShowmarkVisiblePlayers() {
    for (int i = 0; i < NetMarkerCount; i++) {
        const NetMarker& m = NetMarkers[size_t(i)];
        WorldSvc.showNetPlayerMark(m.x, m.y, m.halfWidth, m.halfHeight, WorldSvc.netPlayerColour(m.slot),
                                   m.kind);
    }
}
