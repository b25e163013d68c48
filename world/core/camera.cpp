// The camera: the hero's eyes, the flight after the teleport, the battle camera, the water side and
// the tide.
#include "world/core/camera.h"

#include "base/gamestate.h"
#include "common/angles.h"
#include "common/geometry.h"
#include "common/random.h"
#include "world/core/land.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <cmath>

// Works out the camera's pose from one of three sources on each RecomputeCamPos: the battle chase,
// the flight after the teleport, or the hero's eyes. The chase and the flight carry their position
// from call to call in BattleCam and FlightCam, which their Cam_Init routines prepare, while the
// hero's view is built afresh from HeroData. The chosen pose is then held off the water surface
// and handed to WorldSvc. WaterUpDown moves the level this test uses, and CameraRegisterPalette
// reads the CamUnderWater flag it leaves behind.
int32_t CamViewLast = DEPTH_STEPS - 1;
int32_t CamViewFar = DEPTH_FARTHEST + 1;
int32_t CamUnderWater = 0;
BattleCamera BattleCam;
FlightCamera FlightCam;

namespace {

constexpr int32_t kUnit = 65536;
constexpr int32_t kBobPeak = 21850;
constexpr double kDipPeak = -109250.0;
constexpr double kPi = 3.14159265358979323846;

std::array<int32_t, 32> MakeBob() {
    std::array<int32_t, 32> t{};
    for (size_t i = 0; i < t.size(); i++) {
        // One full cosine wave over 32 steps: entry 0 is 21850 (a third of a unit up), entry 8 is
        // 0 and entry 16 is -21850.
        t[i] = int32_t(std::lround(kBobPeak * std::cos(double(i) * kPi / 16.0)));
    }
    return t;
}

std::array<int32_t, 22> MakeDip() {
    std::array<int32_t, 22> t{};
    for (size_t i = 0; i < t.size(); i++) {
        // Half a sine wave, never above zero: entry 0 is 0, entry 11 is the lowest at -109250
        // (about 1.7 units down), and entry 21 is back near -15500.
        t[i] = int32_t(std::lround(kDipPeak * std::sin(double(i) * kPi / 22.0)));
    }
    return t;
}

// The battle camera's chase.
constexpr int32_t kChaseBack = 35;
constexpr int32_t kChaseUp = 12 * kUnit;
// A share of the remaining gap in 1/65536, taken each step: 2900 closes about 4.4 percent, so the
// chase slows as it gets near.
constexpr int32_t kChaseRate = 2900;
constexpr int32_t kChaseTurn = 2600;
constexpr int32_t kChaseGround = 4 * kUnit;
constexpr int32_t kBattlePitch = -239;
constexpr int32_t kDeadHold = 180;

// The flight after the teleport.
constexpr int32_t kFlightStep = 27312;
constexpr int32_t kLookAhead = 25;
constexpr int32_t kLookShift = 3;
constexpr int32_t kFlightHeight = 1704300;
constexpr int32_t kPitchUp = 22;
constexpr int32_t kPitchDown = 22;
constexpr int32_t kPitchDownDiving = 2;
constexpr int32_t kFlightPitchShown = -68;
constexpr int32_t kFlightDistance = 163875; // x 1/1024: about 160 units
// Drawn evenly, so half the draws fly straight and a quarter turn each way.
constexpr std::array<int32_t, 8> kTurnRates = {0, 1, -1, -1, 1, 0, 0, 0};

int Loop(int which) {
    return WorldSvc.loopValue(which);
}

int32_t Wrap(int64_t v) {
    // Keeps the low 26 bits, a world 1024 units wide in 16.16: one unit below zero (-65536)
    // becomes 1023 units.
    return int32_t(uint32_t(int64_t(v)) & 0x3FFFFFFu);
}

bool Alive(int index) {
    if (index < 0 || index >= MAX_OBJECTS) {
        return false;
    }
    const Object& o = ObjectsArray[index];
    return o.energy > 0 && (o.flags & OF_DELETED) == 0;
}

int32_t NewWatchTime() {
    return Random() % 324 + 360;
}

void ChooseBattleObject() {
    BattleCamera& c = BattleCam;
    // An expired timer alone does not move the camera off a living object: that also takes the
    // automatic camera. Once the object has died (locked is 0), the expired timer is enough.
    const bool pick = c.timer <= 0 || c.watched < 0;
    if (pick && (Loop(LOOP_BATTLE_AUTOCAM) != 0 || c.locked == 0 || c.watched < 0)) {
        c.watched = SelectNewObjBattle();
        if (c.watched < 0) {
            return; // nothing to watch: the camera stays and the timer waits for one
        }
        c.locked = 1;
        c.timer = NewWatchTime();
        return;
    }
    if (c.watched < 0) {
        return;
    }
    const bool alive = Alive(c.watched);
    // An object found alive again during the hold is locked once more with a full watch time.
    if (c.locked == 0 && alive) {
        c.locked = 1;
        c.timer = NewWatchTime();
    } else if (c.locked != 0 && !alive) {
        c.locked = 0;
        // Stays on the dead object for 180 steps before the next choice.
        c.timer = kDeadHold;
    }
}

WorldCamera BattleStep() {
    BattleCamera& c = BattleCam;
    if (Loop(LOOP_BATTLE_NEXT) != 0) {
        WorldSvc.setLoopValue(LOOP_BATTLE_NEXT, 0);
        // Dropping the watched object forces a new choice in this same step, whatever the timer
        // and the lock say.
        c.watched = -1;
    }
    c.timer--;
    ChooseBattleObject();
    if (c.watched >= 0 && c.watched < MAX_OBJECTS) {
        const Object& o = ObjectsArray[c.watched];
        const int32_t t = o.heading & ANGLE_MASK;
        const int32_t tx = int32_t(uint32_t(o.x) - uint32_t(kChaseBack * Cos(t)));
        const int32_t ty = int32_t(uint32_t(o.y) - uint32_t(kChaseBack * Sin(t)));
        const int32_t tz = o.z + kChaseUp;
        // Wrapping the differences lets the chase cross the world's edge the short way; the target
        // itself can therefore stay unwrapped.
        const int32_t dx = Wrap26(int32_t(uint32_t(tx) - uint32_t(c.x)));
        const int32_t dy = Wrap26(int32_t(uint32_t(ty) - uint32_t(c.y)));
        c.x = Wrap(int64_t(c.x) + ((int64_t(dx) * kChaseRate) >> 16));
        c.y = Wrap(int64_t(c.y) + ((int64_t(dy) * kChaseRate) >> 16));
        c.z = int32_t(c.z + ((int64_t(tz) - c.z) * kChaseRate >> 16));
        // Shifting up and down by 20 sign-extends the 12-bit difference, giving the shorter turn:
        // from 4090 to 10 the raw -4080 becomes 16.
        const int32_t turn = int32_t(uint32_t(t - c.heading) << 20) >> 20;
        c.heading = (c.heading + ((turn * kChaseTurn) >> 16)) & ANGLE_MASK;
        // Tested after the move, against the ground under the new position.
        c.z = std::max(c.z, LandHeightAt(c.x, c.y) + kChaseGround);
    }
    return WorldCamera{c.x, c.y, c.z, c.heading, kBattlePitch};
}

int32_t ClimbAngle(int64_t rise, int32_t lookAhead, int32_t shift) {
    // The slope in 16.16 over a distance of lookAhead / 2^shift units: a rise of 25 units gives
    // 1.0 with shift 0, and 8.0 with shift 3. The clamp keeps steep results within 32 bits.
    const int64_t ratio = (rise << shift) / lookAhead;
    return AtanRatio(int32_t(std::clamp<int64_t>(ratio, INT32_MIN, INT32_MAX)));
}

WorldCamera FlightStep() {
    FlightCamera& c = FlightCam;
    if (--c.turnTimer <= 0) {
        c.turnTimer = Random() % 432 + 324;
        c.turnRate = kTurnRates[size_t(Random() % 8)];
    } else {
        c.heading = (c.heading + c.turnRate) & ANGLE_MASK;
    }
    const int32_t cs = Cos(c.heading);
    const int32_t sn = Sin(c.heading);
    // Samples the ground 25 units ahead and again at an eighth of that, about 3 units. The steeper
    // climb wins, so a near ridge is not missed for low land behind it.
    const int32_t g1 = LandHeightAt(Wrap(int64_t(c.x) + int64_t(kLookAhead) * cs),
                                    Wrap(int64_t(c.y) + int64_t(kLookAhead) * sn));
    const int32_t g2 = LandHeightAt(Wrap(int64_t(c.x) + ((int64_t(kLookAhead) * cs) >> kLookShift)),
                                    Wrap(int64_t(c.y) + ((int64_t(kLookAhead) * sn) >> kLookShift)));
    const int32_t wanted = std::max(ClimbAngle(int64_t(kFlightHeight) + g1 - c.z, kLookAhead, 0),
                                    ClimbAngle(int64_t(kFlightHeight) + g2 - c.z, kLookAhead, kLookShift));
    if (wanted > c.pitch) {
        c.pitch += std::min(wanted - c.pitch, kPitchUp);
    } else {
        // The nose drops by up to 22 a step until it is below level, then by at most 2: from 10
        // towards -100 it goes to -12, then -14.
        c.pitch -= std::min(c.pitch - wanted, c.pitch < 0 ? kPitchDownDiving : kPitchDown);
    }
    // The step is split by the pitch into level and upright parts, so the speed along the path
    // stays the same in a climb.
    const int64_t ahead = (int64_t(kFlightStep) * Cos(c.pitch)) >> 16;
    c.x = Wrap(int64_t(c.x) + ((ahead * cs) >> 16));
    c.y = Wrap(int64_t(c.y) + ((ahead * sn) >> 16));
    c.z = int32_t(c.z + ((int64_t(kFlightStep) * Sin(c.pitch)) >> 16));
    const int32_t g = LandHeightAt(c.x, c.y);
    if (c.z < g + CAM_FLIGHT_LOWEST) {
        c.z = g + CAM_FLIGHT_LOWEST;
        c.pitch = std::max(c.pitch, 0);
    }
    if (int64_t(c.z) > int64_t(g) + CAM_FLIGHT_HIGHEST) {
        c.z = g + CAM_FLIGHT_HIGHEST;
        if (c.pitch > 0) {
            c.pitch /= 4;
        }
    }
    // Comes after the two limits above the ground, so the ceiling wins over high land.
    if (c.z > CAM_FLIGHT_CEILING) {
        c.z = CAM_FLIGHT_CEILING;
        c.pitch = std::min(c.pitch, 0);
    }
    // The pitch shown is fixed; c.pitch only steers the path.
    return WorldCamera{c.x, c.y, c.z, c.heading, kFlightPitchShown};
}

WorldCamera HeroStep() {
    const HeroRecord& h = HeroData;
    WorldCamera cam{h.x, h.y, h.z, h.shownHeading, h.pitch};
    if (h.energy > 0 && Loop(LOOP_EXIT_STATE) == 0) {
        cam.z += int32_t((int64_t(CamBobTable[size_t(h.walkPhase & 31)]) * h.cameraBob) >> 16);
        // The cap keeps the index inside the 22 entries; longer timers wait at the last, shallow
        // one.
        if (h.landingTimer > 0) {
            cam.z += CamDipTable[size_t(std::min<int32_t>(h.landingTimer, 21))];
        }
    }
    return cam;
}

// A single-player mission, played or replayed by a demo, after its teleport out.
bool AfterTeleport() {
    const int state = WorldSvc.gameState();
    return (state == GS_CAMPAIGN || state == GS_DEMO) && Loop(LOOP_EXIT_STATE) == 2;
}

// The tide's level back in mission height codes, for the renderer.
void StoreLevelIndex() {
    // Needs 64 bits for the product; a level of 2.5 steps gives 2.
    Tide.levelIndex = int32_t(((int64_t(Tide.level) * 65536) / HEIGHT_CODE_STEP) >> 16);
}

} // namespace

const std::array<int32_t, 32> CamBobTable = MakeBob();
const std::array<int32_t, 22> CamDipTable = MakeDip();

void InitCam() {
    WorldSvc.resetCam();
}

void Cam_Init_InHero() {}

void Cam_Init_BattleMode() {
    BattleCam = BattleCamera{};
}

void Cam_Init_AfterTeleport(int32_t x, int32_t y) {
    const int a = Random() & ANGLE_MASK;
    FlightCamera& c = FlightCam;
    c.x = Wrap(int64_t(x) + int64_t(Cos(a)) * kFlightDistance / 1024);
    c.y = Wrap(int64_t(y) + int64_t(Sin(a)) * kFlightDistance / 1024);
    c.z = LandHeightAt(c.x, c.y) + kFlightHeight;
    // Faces back towards (x, y), turned aside by 64 of 4096 (under 6 degrees) to either side, so
    // the flight passes beside the point.
    c.heading = (a - 2048 + ((Random() & 1) != 0 ? 64 : -64)) & ANGLE_MASK;
    c.pitch = 0;
    c.turnRate = 0;
    // Runs out on the first flight step, which then draws the first turn rate.
    c.turnTimer = 1;
}

int SelectNewObjBattle() {
    if (ObjCount <= 0) {
        return -1;
    }
    // A random start with a scan that wraps round reaches every listed object once, so a living
    // one is found if there is any.
    const int start = Random() % ObjCount;
    for (int k = 0; k < ObjCount; k++) {
        const int index = ObjList[(start + k) % ObjCount];
        if (Alive(index)) {
            return index;
        }
    }
    // Reached only with no living object listed; this pass leaves out the deleted flag, so an
    // OT_FACTA with energy still counts.
    for (int k = 0; k < ObjCount; k++) {
        const int index = ObjList[k];
        if (ObjectsArray[index].energy > 0 && ObjectsArray[index].type == OT_FACTA) {
            return index;
        }
    }
    // Slot 0 is watched as a last resort. Unless it is alive, the next step unlocks it and a new
    // choice follows after the hold.
    return 0;
}

void RecomputeCamPos() {
    WorldCamera cam;
    if (WorldSvc.gameState() == GS_BATTLE) {
        cam = BattleStep();
    } else if (AfterTeleport()) {
        cam = FlightStep();
    } else {
        cam = HeroStep();
    }
    // Decided from the pose before the push below; a negative level means no water and clears the
    // flag.
    const int32_t under = WaterLevel >= 0 && cam.z < WaterLevel ? 1 : 0;
    if (under != CamUnderWater) {
        CamUnderWater = under;
        WorldSvc.setEnvironmentFX(under);
    }
    if (WaterLevel >= 0) {
        // Pushes the view away from the surface on the side it is already on. Only this copy
        // changes, not the stored chase or flight position.
        cam.z =
            under ? std::min(cam.z, WaterLevel - CAM_WATER_GAP) : std::max(cam.z, WaterLevel + CAM_WATER_GAP);
    }
    WorldSvc.setCamPos(&cam);
    WorldSvc.recomputeScaler(CamUnderWater);
}

void WaterUpDown() {
    WaterTide& t = Tide;
    switch (t.state) {
    case TIDE_WAIT_LOW:
    case TIDE_WAIT_HIGH:
        // The level stands still in the call that ends a wait; it moves from the next one.
        if (--t.waitCounter <= 0) {
            t.state = t.state == TIDE_WAIT_LOW ? TIDE_RISING : TIDE_FALLING;
        }
        return;
    case TIDE_RISING:
        t.level += t.riseStep;
        if (t.level >= t.high) {
            t.level = t.high;
            t.waitCounter = t.waitHigh;
            // A negative wait ends the cycle at this mark: TIDE_STILL falls to the default case
            // and nothing here leaves it.
            t.state = t.waitHigh < 0 ? TIDE_STILL : TIDE_WAIT_HIGH;
        }
        StoreLevelIndex();
        return;
    case TIDE_FALLING:
        t.level -= t.fallStep;
        if (t.level <= t.low) {
            t.level = t.low;
            t.waitCounter = t.waitLow;
            t.state = t.waitLow < 0 ? TIDE_STILL : TIDE_WAIT_LOW;
        }
        StoreLevelIndex();
        return;
    default:
        return;
    }
}

void CameraRegisterPalette() {
    const int under = CamUnderWater != 0 ? 1 : 0;
    if (WorldSvc.gameState() == GS_BATTLE || AfterTeleport()) {
        // These views are not the hero's, so his death and sky fade are passed as 0.
        WorldSvc.registerPalette(0, under, 0);
        return;
    }
    WorldSvc.registerPalette(HeroData.energy <= 0 ? 1 : 0, under, HeroData.skyFade);
}
