// The sample set's missions as a player meets them: together the campaign and the battles place every
// type a mission can place; the campaign fields more enemies mission by mission; the first mission is
// not decided before the player does anything, waits for him at the easy difficulty and is lost by one
// who stands still at the harder ones, a newcomer who walks on firing wins it at the easy difficulty,
// and one who walked past its standing tower comes back the way its texts say, which are true of its
// places; the sample fighting demo picks up a gun, destroys an enemy with it and reaches the exit;
// a fight recorded in a campaign mission replays as it was played; the convoy's storm strikes first in
// the tick after its point was chosen. The world runs tick by tick as the game loop runs it, without
// frames.
#include "tests/shell/shared/mission_fixture.h"

#include "base/files.h"
#include "base/textread.h"
#include "base/timerwin.h"
#include "common/cp866.h"
#include "menus/kit/menus.h"
#include "menus/shared/campaign.h"
#include "render/2d/screen.h"
#include "render/shared/mapkind.h"
#include "shell/core/config.h"
#include "shell/core/input.h"
#include "shell/core/misname.h"
#include "shell/shared/demoaid.h"
#include "shell/shared/gameloop.h"
#include "shell/shared/gamesteps.h"
#include "shell/shared/mission.h"
#include "tests/support/firingrange.h"
#include "world/core/objects.h"
#include "world/core/statehash.h"
#include "world/enemies/ai.h"
#include "world/enemies/carrier.h"
#include "world/hero/arms.h"
#include "world/hero/demo.h"
#include "world/hero/hero.h"
#include "world/hero/heroact.h"
#include "world/shots/crater.h"
#include "world/shots/lightning.h"
#include "world/statics/bonus.h"
#include "world/statics/exit.h"
#include "world/worldsvc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

class SamplePlay : public MissionTest {
  protected:
    void SetUp() override {
        MissionTest::SetUp();
        GameState = GS_MENUS;
        StaticScreenLoading();
        LoadAndPrepareSngMissions();
        LoadAndPrepareBattleMissions();
        pTicks = &TickCounter; // the clock a mission starts reads; the test drives the ticks itself
        Scr.viewWidth = 640;   // the message log's window follows the view
        Scr.viewHeight = 480;
    }
    void TearDown() override {
        HoldAction(ACTION_MOVEFORWARD, false);
        HoldAction(ACTION_FIRE, false);
        LeaveMission = 0;
        ExitState = 0;
        MissionTest::TearDown();
    }
    static void HoldAction(int action, bool held) {
        MarkPut(LiveControls().actionState[size_t(action)], held ? 0x01 : 0x00);
    }

    // The campaign's and the battle list's missions, each with the state it is played in.
    static std::vector<std::pair<int, std::string>> MenuMissions() {
        std::vector<std::pair<int, std::string>> out;
        for (int row = 0; row < Campaign_NumEntries(); row++) {
            if (isMisRowSelectable(row)) {
                SetMissionProperties(row);
                out.emplace_back(GS_CAMPAIGN, MissionFileName());
            }
        }
        for (int b = 0; b < Battle_Count(); b++) {
            SetBattleMissionProperties(b);
            out.emplace_back(GS_BATTLE, MissionFileName());
        }
        return out;
    }

    static int Failed() { return WorldSvc.loopValue(LOOP_RESTART); }
};

// The types a mission line may name, asked of the type tables: a soul type whose placement refuses
// every line is none, nor is a type whose relations stop the loading of a mission that uses it (the
// gun bonus of the mine launcher, which no mission can lay).
std::vector<std::string> PlaceableTypes() {
    std::vector<std::string> names;
    for (int t = 0; t < N_OBJ_TYPES; t++) {
        if (ObjTypes[t].Place != nullptr && MissionReport([t] { ObjTypes[t].Relations(t); }) == "no report") {
            names.push_back(ObjTypes[t].name);
        }
    }
    for (int t = 0; t < N_SOUL_TYPES; t++) {
        const SoulObjType& type = SoulObjTypes[t];
        if (type.Place != nullptr && type.Place != WErrPlacPlace &&
            MissionReport([t] { SoulObjTypes[t].Relations(t); }) == "no report") {
            names.push_back(type.name);
        }
    }
    return names;
}

TEST_F(SamplePlay, TheCampaignAndTheBattlesTogetherPlaceEveryPlaceableType) {
    const auto missions = MenuMissions();
    int campaign = 0, battles = 0;
    std::set<std::string> placed;
    for (const auto& [state, name] : missions) {
        (state == GS_CAMPAIGN ? campaign : battles)++;
        ASSERT_EQ(Load(state, name), "") << name;
        for (int i = 0; i < ObjCount; i++) {
            placed.insert(ObjTypes[ObjectsArray[ObjList[i]].type].name);
        }
        if (NaviCount > 0) {
            placed.insert("Navigate"); // route points are kept apart from the objects
        }
        for (int i = 0; i < SoulCount; i++) {
            placed.insert(SoulObjTypes[SoulArray[i].type].name);
        }
    }
    EXPECT_GE(campaign, 5);
    EXPECT_GE(battles, 3);
    const std::vector<std::string> placeable = PlaceableTypes();
    EXPECT_GT(placeable.size(), size_t(N_OBJ_TYPES)) << "bonuses are placeable too";
    std::vector<std::string> missing;
    for (const std::string& name : placeable) {
        if (!placed.contains(name)) {
            missing.push_back(name);
        }
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// What a mission run showed, tick by tick.
struct Timeline {
    int exitOpened = -1;  // tick the exit opened
    int failed = -1;      // tick the mission was marked failed
    int heroDied = -1;    // tick the hero's energy reached 0
    int teleported = -1;  // tick the hero started teleporting
    int gunTaken = -1;    // tick the hero first held a gun
    int gun = -1;         // that gun
    int firstKill = -1;   // tick a destroy target first went, with the gun held
    int ammoAtPickUp = 0; // the gun's rounds when taken
    int ammoAtKill = 0;   // and when the target went
    int ticks = 0;
};

// Runs the world up to limit ticks (or until the mission is to be left) as the game loop does.
Timeline Play(int limit) {
    Timeline t;
    const bool log = std::getenv("KUV_PLAY_LOG") != nullptr;
    int destroyed = MisStat.destroyDestroyed;
    for (int i = 1; i <= limit && !LeaveMission; i++) {
        Game_SimTicks(1, nullptr);
        t.ticks = i;
        if (t.exitOpened < 0 && ExitData.open) {
            t.exitOpened = i;
        }
        if (t.failed < 0 && WorldSvc.loopValue(LOOP_RESTART)) {
            t.failed = i;
        }
        if (t.heroDied < 0 && HeroData.energy <= 0) {
            t.heroDied = i;
        }
        if (t.teleported < 0 && ExitState != 0) {
            t.teleported = i;
        }
        if (t.gunTaken < 0 && HeroData.weapon >= 0) {
            t.gunTaken = i;
            t.gun = HeroData.weapon;
            t.ammoAtPickUp = HeroData.guns[size_t(t.gun)].ammo;
        }
        if (MisStat.destroyDestroyed != destroyed) {
            destroyed = MisStat.destroyDestroyed;
            if (t.firstKill < 0 && t.gun >= 0 && HeroData.weapon == t.gun) {
                t.firstKill = i;
                t.ammoAtKill = HeroData.guns[size_t(t.gun)].ammo;
            }
        }
        if (log && (i % 36 == 0 || i < 3)) {
            std::printf(
                "tick %d hero %.1f %.1f %.1f head %d energy %d gun %d ammo %d targets %d/%d protect %d/%d "
                "enemies %d/%d open %d failed %d\n",
                i, HeroData.x / 65536.0, HeroData.y / 65536.0, HeroData.z / 65536.0, HeroData.heading,
                HeroData.energy, HeroData.weapon,
                HeroData.weapon >= 0 ? HeroData.guns[size_t(HeroData.weapon)].ammo : 0,
                MisStat.destroyDestroyed, MisStat.destroyCreated, MisStat.protectLeft, MisStat.protectCreated,
                MisStat.enemyDestroyed, MisStat.enemyPlaced, ExitData.open, WorldSvc.loopValue(LOOP_RESTART));
        }
    }
    return t;
}

constexpr int kTicksPerMinute = 2182; // 27.5 ms a tick

// A player who only looks at the first mission: its exit stays shut. At the easy difficulty the mission
// waits for him: for minutes nothing fires at him or at his headquarters. At the harder ones he has lost
// it within a few minutes (his headquarters or his life), but not in its first twenty seconds.
TEST_F(SamplePlay, TheFirstMissionWaitsForThePlayerAndIsLostByOneWhoDoesNotFight) {
    for (int skill = 0; skill < 3; skill++) {
        Enter(GS_CAMPAIGN, "Sng01", skill);
        EXPECT_GT(MisStat.destroyCreated, 0) << "difficulty " << skill << ": targets to destroy";
        EXPECT_GT(MisStat.protectCreated, 0) << "difficulty " << skill << ": a headquarters to keep";
        const int protect = MisStat.protectLeft;
        const Timeline t = Play(4 * kTicksPerMinute);
        EXPECT_EQ(t.exitOpened, -1) << "difficulty " << skill;
        EXPECT_EQ(t.teleported, -1) << "difficulty " << skill;
        const int lost = t.failed >= 0 && (t.heroDied < 0 || t.failed < t.heroDied) ? t.failed : t.heroDied;
        if (skill == 0) {
            EXPECT_EQ(lost, -1) << "the easy difficulty waits";
            EXPECT_EQ(HeroData.energy, HERO_MAX_ENERGY) << "nothing fired at the hero";
            EXPECT_EQ(MisStat.protectLeft, protect) << "nor at his headquarters";
            continue;
        }
        EXPECT_GT(lost, kTicksPerMinute / 3)
            << "difficulty " << skill << ": not lost in the first 20 seconds";
        EXPECT_GE(lost, 0) << "difficulty " << skill << ": lost within four minutes";
    }
}

// A newcomer at the easy difficulty wins the first mission at his first try with the simplest inputs:
// the fire button held from the start, he walks forward onto the machine gun, stops somewhere along
// the way or walks on, fires until the turret has fallen to the gun and the teleport opens, then walks
// straight on into it. So he does whether he runs (the setting every player starts with) or walks,
// whenever he stops, and without automatic aiming (a fight here has no renderer to aim with).
TEST_F(SamplePlay, ANewcomerWinsTheFirstMissionAtTheEasyDifficultyByWalkingOnFiring) {
    struct Newcomer {
        bool run;
        int walk; // ticks he walks before he stops to fire; -1 walks on all the way
    };
    constexpr Newcomer kNewcomers[] = {{true, -1},  {true, 12},  {true, 40},  {true, 120}, {true, 200},
                                       {false, -1}, {false, 20}, {false, 90}, {false, 250}};
    constexpr int kLimit = 2 * kTicksPerMinute;
    const int alwaysRun = UserCfg.AlwaysRun;
    for (const Newcomer& n : kNewcomers) {
        UserCfg.AlwaysRun = n.run ? 1 : 0;
        Enter(GS_CAMPAIGN, "Sng01", 0);
        MenuMode = 0;
        HoldAction(ACTION_FIRE, true);
        HoldAction(ACTION_MOVEFORWARD, true);
        int tick = 0, gunTaken = -1, opened = -1, gunAtOpening = -1;
        while (tick < kLimit && ExitState == 0 && HeroData.energy > 0 && !Failed()) {
            if (tick == n.walk) {
                HoldAction(ACTION_MOVEFORWARD, false);
            }
            if (ExitData.open) {
                HoldAction(ACTION_MOVEFORWARD, true);
            }
            Play(1);
            tick++;
            if (gunTaken < 0 && HeroData.weapon >= 0) {
                gunTaken = tick;
            }
            if (opened < 0 && ExitData.open) {
                opened = tick;
                gunAtOpening = HeroData.weapon;
            }
        }
        const std::string who =
            std::string(n.run ? "running" : "walking") + ", stops after " + std::to_string(n.walk) + " ticks";
        EXPECT_GE(gunTaken, 0) << who << ": a gun taken";
        EXPECT_GT(opened, gunTaken) << who << ": the teleport opened after that";
        EXPECT_EQ(gunAtOpening, GUN_MACHINE) << who << ": the turret fell to the machine gun";
        EXPECT_EQ(MisStat.destroyDestroyed, MisStat.destroyCreated) << who;
        EXPECT_EQ(ExitState, 1) << who << ": in the teleport within " << kLimit << " ticks";
        EXPECT_GT(HeroData.energy, 0) << who;
        EXPECT_EQ(Failed(), 0) << who;
        HoldAction(ACTION_MOVEFORWARD, false);
        HoldAction(ACTION_FIRE, false);
    }
    UserCfg.AlwaysRun = alwaysRun;
}

// The campaign grows harder mission by mission: at every difficulty each mission of the list fields
// more enemies (objects of an army neither the hero's nor neutral) than the one before it, and in
// every mission a harder difficulty fields no fewer than an easier one.
TEST_F(SamplePlay, EachCampaignMissionFieldsMoreEnemiesThanTheOneBefore) {
    constexpr int kNeutral = 255;
    std::vector<std::pair<std::string, std::array<int, 3>>> fielded;
    for (const auto& [state, name] : MenuMissions()) {
        if (state != GS_CAMPAIGN) {
            continue;
        }
        std::array<int, 3> enemies{};
        for (int skill = 0; skill < 3; skill++) {
            Enter(GS_CAMPAIGN, name, skill);
            ASSERT_EQ(GetActiveSkillLevel(), skill) << name;
            for (int i = 0; i < ObjCount; i++) {
                const int army = ObjectsArray[ObjList[i]].army;
                enemies[size_t(skill)] += army != LocalPlayerArmy() && army != kNeutral ? 1 : 0;
            }
        }
        EXPECT_LE(enemies[0], enemies[1]) << name;
        EXPECT_LE(enemies[1], enemies[2]) << name;
        fielded.emplace_back(name, enemies);
    }
    ASSERT_GE(fielded.size(), 6u);
    for (size_t m = 1; m < fielded.size(); m++) {
        for (size_t skill = 0; skill < 3; skill++) {
            EXPECT_GT(fielded[m].second[skill], fielded[m - 1].second[skill])
                << fielded[m].first << " after " << fielded[m - 1].first << " at difficulty " << skill;
        }
    }
}

// No campaign mission is decided before the player acts, nor over him in its first twenty seconds: each
// has a target for him to destroy (a convoy's arrival alone would open the exit), its exit stays shut,
// the mission stands and the hero lives.
TEST_F(SamplePlay, EveryCampaignMissionLeavesThePlayerTimeToAct) {
    for (const auto& [state, name] : MenuMissions()) {
        if (state != GS_CAMPAIGN) {
            continue;
        }
        Enter(GS_CAMPAIGN, name, 1);
        EXPECT_GT(MisStat.destroyCreated, 0) << name << ": something for the player to do";
        const Timeline t = Play(kTicksPerMinute / 3);
        EXPECT_EQ(t.exitOpened, -1) << name << ": opened with nothing done";
        EXPECT_EQ(t.failed, -1) << name;
        EXPECT_EQ(t.heroDied, -1) << name;
    }
}

// The convoy mission waits for the player's task, the depot its briefing names, whatever the convoy
// does: a player who stands still sees the convoy arrive and the exit stay shut. One who fires ahead
// from the start (the machine gun lies at his feet) destroys the depot with it, the exit opens once the
// depot has fallen and the convoy has arrived, in the tick the later of the two comes or the next, on
// his way to the depot, and he walks straight on into it. So at every difficulty.
TEST_F(SamplePlay, TheConvoyMissionWaitsForTheDepotAheadAndIsWonByFiringAtIt) {
    constexpr int kLimit = kTicksPerMinute;
    constexpr int kAfterArrival = 72; // two seconds
    for (int skill = 0; skill < 3; skill++) {
        const std::string at = "difficulty " + std::to_string(skill);
        Enter(GS_CAMPAIGN, "Convoy", skill);
        MenuMode = 0;
        ASSERT_EQ(MisStat.destroyCreated, 1) << at << ": the depot";
        ASSERT_EQ(MisStat.ownCarrier, 1) << at << ": the convoy under way";
        int tick = 0;
        for (; tick < kLimit && MisStat.ownCarrier != 2; tick++) {
            Play(1);
        }
        ASSERT_EQ(MisStat.ownCarrier, 2) << at << ": the convoy arrived within a minute";
        EXPECT_EQ(Play(kAfterArrival).exitOpened, -1) << at << ": the exit opened with the depot standing";

        Enter(GS_CAMPAIGN, "Convoy", skill);
        MenuMode = 0;
        HoldAction(ACTION_FIRE, true);
        int fallen = -1, arrived = -1;
        for (tick = 0; tick < kLimit && !ExitData.open && !Failed() && HeroData.energy > 0; tick++) {
            const Timeline step = Play(1);
            fallen = fallen < 0 && step.firstKill > 0 && step.gun == GUN_MACHINE ? tick : fallen;
            arrived = arrived < 0 && MisStat.ownCarrier == 2 ? tick : arrived;
        }
        HoldAction(ACTION_FIRE, false);
        ASSERT_TRUE(ExitData.open) << at << ": the exit opened within a minute";
        EXPECT_GE(fallen, 0) << at << ": the depot fell to the machine gun";
        EXPECT_GE(arrived, 0) << at << ": the convoy arrived";
        EXPECT_GE(tick - 1, std::max(fallen, arrived))
            << at << ": opened before the depot fell or the convoy came";
        EXPECT_LE(tick - 1, std::max(fallen, arrived) + 1) << at << ": opened long after both";
        HoldAction(ACTION_MOVEFORWARD, true);
        for (tick = 0; tick < kLimit && ExitState == 0 && HeroData.energy > 0; tick++) {
            Play(1);
        }
        HoldAction(ACTION_MOVEFORWARD, false);
        EXPECT_NE(ExitState, 0) << at << ": walked straight on into the teleport";
        EXPECT_EQ(Failed(), 0) << at;
        EXPECT_GT(HeroData.energy, 0) << at;
    }
}

// The first line or paragraph of a text that holds every one of the words ("" when none).
std::string PartNaming(const std::string& text, std::initializer_list<const char*> utf8Words) {
    std::string part;
    for (char c : text + "\n") {
        if (c != '\n' && c != '^') {
            part += c;
            continue;
        }
        if (std::ranges::all_of(utf8Words, [&](const char* w) {
                return part.find(Cp866_FromUtf8(w)) != std::string::npos;
            })) {
            return part;
        }
        part.clear();
    }
    return "";
}
// The line or paragraph of a text that names the fire control and the new start ("" when none).
std::string HintOf(const std::string& text) {
    return PartNaming(text, {"огонь", "заново"});
}
// The first number of a text (-1 when none).
int SecondsIn(const std::string& hint) {
    const size_t digit = hint.find_first_of("0123456789");
    return digit == std::string::npos ? -1 : std::atoi(hint.c_str() + digit);
}

// The texts a newcomer reads say how a mission starts again after the hero's death: the help page, the
// first mission's briefing and its summary each hint "fire, N seconds after" (the fire control, once the
// soul may rise), and the game does as they say: a click of the fire button N seconds after the death
// raises the soul into the sky, and the mission starts again without its briefing; a click a second
// earlier does nothing, so N is the shortest wait in whole seconds.
TEST_F(SamplePlay, TheTextsSayHowAMissionStartsAgainAfterTheHerosDeathAndItDoes) {
    constexpr int kMsPerTickTimes2 = 55; // 27.5 ms a tick
    constexpr int kClickTicks = 4;       // a click of about a tenth of a second
    constexpr int kSelfDestruction = 3;  // the pain kind that kills at once
    constexpr int kRiseLimit = 10 * 2000 / kMsPerTickTimes2;
    BlockedTextFile help;
    LoadBlockedTextFile(help, "Help_R.txt", 1, 150, 1, 1);
    std::string page;
    for (int b = 0; b < help.nBlocks; b++) {
        page += std::string(GetStrFromBlock(help, b, 0)) + "\n";
    }
    std::vector<char> briefing(102400, 0);
    LoadSRL("BRIEF\\Sng01.brf", briefing.data(), uint32_t(briefing.size()));
    Enter(GS_CAMPAIGN, "Sng01", 0);
    const std::pair<const char*, std::string> texts[] = {
        {"help", page}, {"briefing", briefing.data()}, {"summary", MissionBriefText}};
    const int seconds = SecondsIn(HintOf(page));
    ASSERT_GT(seconds, 0) << "the help page says when";
    for (const auto& [name, text] : texts) {
        EXPECT_EQ(SecondsIn(HintOf(text)), seconds) << name;
    }
    for (const int wait : {seconds - 1, seconds}) {
        Enter(GS_CAMPAIGN, "Sng01", 0);
        MenuMode = 0;
        PainPlayer(&ObjectsArray[HeroData.playerIndex], kSelfDestruction, 2 * HERO_MAX_ENERGY, -1);
        ASSERT_LE(HeroData.energy, 0);
        Play(wait * 2000 / kMsPerTickTimes2);
        HoldAction(ACTION_FIRE, true);
        Play(kClickTicks);
        HoldAction(ACTION_FIRE, false);
        const Timeline t = Play(kRiseLimit);
        if (wait < seconds) {
            EXPECT_FALSE(LeaveMission) << "a click " << wait << " s after the death";
            continue;
        }
        ASSERT_TRUE(LeaveMission) << "a click " << wait << " s after the death raises the soul";
        EXPECT_EQ(ExitState, 0);
        EXPECT_EQ(GameSteps_MissionEnd([] {}), MR_CAMPAIGN);
        EXPECT_EQ(RestartNoBrief, 1) << "the mission again, without its briefing";
        EXPECT_EQ(t.exitOpened, -1);
    }
}

// The first mission's places as its lines set them, seen from the hero's place along his heading, the
// level run the texts call the ridge: how far along it a place lies and how far to its side, in whole
// units (the run is short, so the map's wrap does not come in).
constexpr double kUnit = 65536; // 16.16 fixed point
constexpr double kMapUnits = 1024;
struct RunPlace {
    std::string type;
    bool easy;   // placed at the easy difficulty
    bool target; // a target to destroy
    double x, y, along, side;
};
std::vector<RunPlace> FirstMissionPlaces() {
    enum ObjectField { kObjType, kObjRole, kObjSkill, kObjX = 7, kObjY, kObjAngle };
    enum SoulField { kSoulType, kSoulSkill, kSoulX, kSoulY };
    std::vector<std::vector<std::string>> objects, souls;
    const auto fields = [](const std::string& line, const std::string& gap) {
        std::vector<std::string> out;
        for (size_t at = 0;;) {
            const size_t end = line.find(gap, at);
            out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) {
                return out;
            }
            at = end + gap.size();
        }
    };
    for (const MkMission& m : Mk_SampleMissions()) {
        if (m.name != "Sng01") {
            continue;
        }
        for (const std::string& line : m.objects) {
            objects.push_back(fields(line, ", "));
        }
        for (const std::string& line : m.souls) {
            souls.push_back(fields(line, " "));
        }
    }
    const auto hero = std::ranges::find_if(objects, [](const auto& f) { return f[kObjType] == "Player"; });
    if (hero == objects.end()) {
        return {};
    }
    const double x0 = std::stod((*hero)[kObjX]), y0 = std::stod((*hero)[kObjY]);
    const double heading = std::stod((*hero)[kObjAngle]) * M_PI / 180; // degrees
    const double ux = std::cos(heading), uy = std::sin(heading);
    const auto place = [&](const std::string& type, const std::string& skill, bool target,
                           const std::string& x, const std::string& y) {
        const double px = std::stod(x), py = std::stod(y), dx = px - x0, dy = py - y0;
        return RunPlace{type, skill[0] == '+', target, px, py, dx * ux + dy * uy, dy * ux - dx * uy};
    };
    std::vector<RunPlace> out;
    for (const auto& f : objects) {
        out.push_back(place(f[kObjType], f[kObjSkill], f[kObjRole] == "D", f[kObjX], f[kObjY]));
    }
    for (const auto& f : souls) {
        out.push_back(place(f[kSoulType], f[kSoulSkill], false, f[kSoulX], f[kSoulY]));
    }
    return out;
}

int SoulTypeNamed(const std::string& name) {
    for (int t = 0; t < N_SOUL_TYPES; t++) {
        if (name == SoulObjTypes[t].name) {
            return t;
        }
    }
    return -1;
}

// How far to the side of a hero a bonus is still picked up, in whole units.
double PickUpReach() {
    return double(BONUS_RADIUS + ObjectsArray[HeroData.playerIndex].radius) / kUnit;
}

// A newcomer who walks a while before he fires passes the first mission's tower while it stands (see
// the next test), and nothing in the mission stops him. Its briefing and its summary (which F5 shows
// over the mission) tell him the way back, and what they say is true of the mission's lines: the
// tower, the only target at the easy difficulty, stands on the run at its end (every bonus on the run
// lies nearer, energy among them) with the teleport's place beyond it; the rounds of his machine gun
// and the other guns lie off the run, where a walk along it leaves them, and the map marks them.
TEST_F(SamplePlay, TheFirstMissionsTextsTellTheWayBackToTheTowerAndAreTrueOfIt) {
    std::vector<char> briefing(102400, 0);
    LoadSRL("BRIEF\\Sng01.brf", briefing.data(), uint32_t(briefing.size()));
    Enter(GS_CAMPAIGN, "Sng01", 0);
    struct Says {
        const char* what;
        std::initializer_list<const char*> briefing, summary;
    };
    const Says kSays[] = {
        {"the teleport waits for the targets",
         {"Телепорт", "только когда", "цели уничтожены"},
         {"Телепорт", "когда", "цели уничтожены"}},
        {"the tower's place", {"башню", "в конце ровной гряды"}, {"башню", "в конце ровной гряды"}},
        {"the way back",
         {"мимо башни", "назад по гряде", "патроны", "в стороне"},
         {"мимо башни", "назад по гряде"}},
        {"rounds off the run, on the map", {"патроны", "в стороне", "на карте"}, {}},
    };
    for (const Says& s : kSays) {
        EXPECT_NE(PartNaming(briefing.data(), s.briefing), "") << "the briefing: " << s.what;
        if (s.summary.size() > 0) {
            EXPECT_NE(PartNaming(MissionBriefText, s.summary), "") << "the summary: " << s.what;
        }
    }

    const double reach = PickUpReach();
    const std::vector<RunPlace> places = FirstMissionPlaces();
    std::vector<RunPlace> targets;
    std::ranges::copy_if(places, std::back_inserter(targets),
                         [](const RunPlace& p) { return p.easy && p.target; });
    ASSERT_EQ(targets.size(), 1u) << "one target at the easy difficulty";
    const RunPlace tower = targets[0];
    EXPECT_TRUE(tower.type.starts_with("Tur_")) << tower.type << ": the target is a tower";
    EXPECT_GT(tower.along, 0) << "ahead of the hero";
    EXPECT_LE(std::abs(tower.side), reach) << "on the run";
    const auto exit = std::ranges::find_if(places, [](const RunPlace& p) { return p.type == "Exit"; });
    ASSERT_NE(exit, places.end());
    EXPECT_GT(exit->along, tower.along) << "the teleport's place beyond the tower";
    int energyOnRun = 0, offRun = 0, roundsOffRun = 0;
    for (const RunPlace& p : places) {
        const int type = SoulTypeNamed(p.type);
        if (!p.easy || type < ST_BON_ENERGY) {
            continue;
        }
        const bool onRun = std::abs(p.side) <= reach && p.along > 0;
        if (onRun) {
            EXPECT_LT(p.along, tower.along) << p.type << " on the run beyond the tower";
        }
        if (type == ST_BON_ENERGY) {
            energyOnRun += onRun && p.along < tower.along ? 1 : 0;
            continue;
        }
        if (type == ST_BON_GMACHINEGUN) {
            continue; // the gun at the hero's feet
        }
        EXPECT_FALSE(onRun) << p.type << ": ammunition and guns lie off the run";
        EXPECT_NE(MapKind_Soul(type, 0, 0), MAPKIND_NONE) << p.type << ": marked on the map";
        offRun++;
        roundsOffRun += type == ST_BON_AMACHINEGUN && p.along > 0 && p.along < tower.along ? 1 : 0;
    }
    EXPECT_GT(energyOnRun, 0) << "energy on the run";
    EXPECT_GT(offRun, 0);
    EXPECT_GT(roundsOffRun, 0) << "spare machine-gun rounds off the run, on the way back to the tower";
}

// The hero's way in whole units, unwrapped: the map wraps, so that a newcomer who turns back walks back
// the way he came, not on around the island to the same place.
struct Walker {
    double x = HeroData.x / kUnit, y = HeroData.y / kUnit;
    void Follow() {
        x += std::remainder(HeroData.x / kUnit - x, kMapUnits);
        y += std::remainder(HeroData.y / kUnit - y, kMapUnits);
    }
    double DistanceTo(const RunPlace& p) const { return std::hypot(p.x - x, p.y - y); }
    // Holds the turning key toward a place while the heading is off by more than a step, as a player
    // turns toward what he sees or what the map shows.
    void TurnToward(const RunPlace& p) const {
        constexpr int kAngles = 4096;
        constexpr int kSlack = 20;
        const int wanted = int(std::lround(std::atan2(p.y - y, p.x - x) * kAngles / (2 * M_PI)));
        const int off = int(std::remainder(double(wanted - HeroData.heading), double(kAngles)));
        MarkPut(LiveControls().actionState[size_t(ACTION_TURNLEFT)], off > kSlack ? 0x01 : 0x00);
        MarkPut(LiveControls().actionState[size_t(ACTION_TURNRIGHT)], off < -kSlack ? 0x01 : 0x00);
    }
};

// A newcomer at the easy difficulty who runs forward (as every player starts) three seconds before he
// fires passes the tower while it stands and walks on across the island, the fire button held, until
// his gun is empty; the exit stays shut all the while. He then does as the briefing and the summary
// say: turns back, takes the machine-gun rounds that lie off the run (the map's mark), goes back toward
// the tower firing, standing once he is near; the tower falls to the machine gun, the exit opens in
// that tick or the next, and he walks into the teleport alive.
TEST_F(SamplePlay, ANewcomerWhoWalksPastTheStandingTowerComesBackAsTheTextsSay) {
    constexpr int kFireAfter = 3 * 2000 / 55; // three seconds of 27.5 ms ticks
    constexpr double kNear = 40;              // where he stops walking and fires
    constexpr int kLimit = 4 * kTicksPerMinute;
    const int alwaysRun = UserCfg.AlwaysRun;
    UserCfg.AlwaysRun = 1;
    Enter(GS_CAMPAIGN, "Sng01", 0);
    MenuMode = 0;
    const std::vector<RunPlace> places = FirstMissionPlaces();
    const auto tower = std::ranges::find_if(places, [](const RunPlace& p) { return p.easy && p.target; });
    const auto exit = std::ranges::find_if(places, [](const RunPlace& p) { return p.type == "Exit"; });
    ASSERT_TRUE(tower != places.end() && exit != places.end());
    // the rounds the texts send him to: the machine gun's, off the run, the nearest to the tower
    const RunPlace* spare = nullptr;
    for (const RunPlace& p : places) {
        if (p.easy && p.type == "BonAMachineGun" && std::abs(p.side) > PickUpReach() &&
            (spare == nullptr || std::hypot(p.x - tower->x, p.y - tower->y) <
                                     std::hypot(spare->x - tower->x, spare->y - tower->y))) {
            spare = &p;
        }
    }
    ASSERT_NE(spare, nullptr);
    const auto standing = [] { return MisStat.destroyDestroyed < MisStat.destroyCreated; };
    const auto gunRounds = [] { return HeroData.guns[GUN_MACHINE].ammo; };
    Walker w;
    const double run = std::atan2(tower->y - w.y, tower->x - w.x);
    const auto beyondTower = [&] {
        return (w.x - tower->x) * std::cos(run) + (w.y - tower->y) * std::sin(run) > PickUpReach();
    };
    enum Step { kOut, kToRounds, kToTower, kToExit };
    Step step = kOut;
    int passed = -1, empty = -1, taken = -1, fallen = -1, opened = -1, gunAtFall = -1, openWhileStanding = 0;
    HoldAction(ACTION_MOVEFORWARD, true);
    int tick = 0;
    for (; tick < kLimit && ExitState == 0 && HeroData.energy > 0 && !Failed(); tick++) {
        HoldAction(ACTION_FIRE, tick >= kFireAfter);
        if (step == kOut && passed >= 0 && HeroData.weapon < 0) {
            step = kToRounds;
            empty = tick;
        } else if (step == kToRounds && gunRounds() > 0) {
            step = kToTower;
            taken = tick;
        } else if (step == kToTower && !standing()) {
            step = kToExit;
        }
        if (step == kToRounds) {
            w.TurnToward(*spare);
        } else if (step == kToTower) {
            w.TurnToward(*tower);
            HoldAction(ACTION_MOVEFORWARD, w.DistanceTo(*tower) > kNear);
        } else if (step == kToExit) {
            w.TurnToward(*exit);
            HoldAction(ACTION_MOVEFORWARD, true);
        }
        Play(1);
        w.Follow();
        passed = passed < 0 && standing() && beyondTower() ? tick : passed;
        if (fallen < 0 && !standing()) {
            fallen = tick;
            gunAtFall = HeroData.weapon;
        }
        opened = opened < 0 && ExitData.open ? tick : opened;
        openWhileStanding += ExitData.open && standing() ? 1 : 0;
    }
    HoldAction(ACTION_MOVEFORWARD, false);
    HoldAction(ACTION_FIRE, false);
    HoldAction(ACTION_TURNLEFT, false);
    HoldAction(ACTION_TURNRIGHT, false);
    UserCfg.AlwaysRun = alwaysRun;
    ASSERT_GE(passed, 0) << "walked past the standing tower";
    ASSERT_GE(empty, 0) << "walked on until the gun was empty, within " << tick << " ticks";
    EXPECT_GT(taken, empty) << "took the rounds off the run";
    EXPECT_GT(fallen, taken) << "the tower fell after that";
    EXPECT_EQ(gunAtFall, GUN_MACHINE) << "to the machine gun";
    EXPECT_EQ(openWhileStanding, 0) << "ticks the exit was open while the tower stood";
    EXPECT_GE(opened, fallen);
    EXPECT_LE(opened, fallen + 1) << "the exit opened when the tower fell";
    EXPECT_EQ(ExitState, 1) << "in the teleport within " << kLimit << " ticks";
    EXPECT_GT(HeroData.energy, 0);
    EXPECT_EQ(Failed(), 0);
}

// A demo loads no failure text, so no demo of the sample set may fail its mission: its balloon would
// have nothing to say.
TEST_F(SamplePlay, NoDemoFailsItsMission) {
    for (int n = 0; n < DEMO_FILES; n++) {
        EnterDemo(n);
        const Timeline t = Play(5 * kTicksPerMinute);
        EXPECT_TRUE(LeaveMission) << "demo " << n << " played out";
        EXPECT_EQ(t.failed, -1) << "demo " << n << " on " << MissionFileName();
    }
}

// The convoy mission's thunderstorm in the game's own tick loop: the tick after the one that chose a
// point opens with the strike, before anything in it draws from the generator (the bolt's seed is the
// state the last tick left) and before the soul objects move (its blast counts down with them, going
// off on the fourteenth tick counted from the strike's); no frame is drawn in between.
TEST_F(SamplePlay, TheStormStrikesFirstInTheTickAfterItsPointWasChosen) {
    Enter(GS_CAMPAIGN, "Convoy", 1);
    int storm = -1;
    for (int p = 0; p < ObjCount; p++) {
        storm = ObjectsArray[ObjList[p]].type == OT_LIGHTNING ? ObjList[p] : storm;
    }
    ASSERT_GE(storm, 0) << "the convoy's storm";
    Object& o = ObjectsArray[storm];
    const LightningArea& a = *ObjArea<LightningArea>(&o);
    for (int t = 0; t < kTicksPerMinute && a.boltState != BOLT_CHOSEN; t++) {
        Game_SimTicks(1, nullptr);
    }
    ASSERT_EQ(a.boltState, BOLT_CHOSEN) << "a point chosen within a minute";
    const uint32_t seed = RandomSeed();
    Game_SimTicks(1, nullptr);
    ASSERT_EQ(a.boltState, BOLT_SHOWING);
    EXPECT_EQ(a.strikeTimer, 5) << "struck, then moved once";
    EXPECT_EQ(a.seed, int32_t(seed));
    const auto blast = [&] {
        for (int i = 0; i < SoulCount; i++) {
            const SoulObject& s = SoulArray[i];
            if (s.type == ST_ACTION && s.x == o.x && s.y == o.y && s.z == a.baseHeight) {
                return true;
            }
        }
        return false;
    };
    for (int t = 1; t < BLAST_DELAY; t++) {
        ASSERT_TRUE(blast()) << "tick " << t << " of the blast";
        Game_SimTicks(1, nullptr);
    }
    EXPECT_FALSE(blast()) << "gone off";
}

// The sample set's first demo after the titles fights its way through the first mission: it picks up
// a gun, destroys the target with it (firing rounds of it) and leaves through the exit, which opens
// only after that.
TEST_F(SamplePlay, TheFightingDemoTakesAGunDestroysTheTargetWithItAndLeaves) {
    EnterDemo(3);
    EXPECT_STREQ(MissionFileName(), "Sng01");
    const Timeline t = Play(3 * kTicksPerMinute);
    if (std::getenv("KUV_PLAY_LOG") != nullptr) {
        std::printf("gun %d at %d (%d rounds), kill at %d (%d rounds), open %d, teleport %d, end %d\n", t.gun,
                    t.gunTaken, t.ammoAtPickUp, t.firstKill, t.ammoAtKill, t.exitOpened, t.teleported,
                    t.ticks);
    }
    EXPECT_TRUE(LeaveMission) << "the records played out within three minutes";
    ASSERT_GE(t.gunTaken, 0);
    ASSERT_GE(t.firstKill, t.gunTaken);
    EXPECT_LT(t.ammoAtKill, t.ammoAtPickUp) << "the gun was fired";
    EXPECT_GE(t.exitOpened, t.firstKill);
    EXPECT_GT(t.teleported, t.exitOpened);
    EXPECT_TRUE(t.heroDied < 0 || t.heroDied > t.teleported) << "died at " << t.heroDied;
    EXPECT_EQ(t.failed, -1);
}

// The demo aids as the game starts them, from the environment: the recording file and the recording
// played as the demo, each unset again at the end of a test.
class RecordedPlay : public SamplePlay {
  protected:
    void SetUp() override {
        SamplePlay::SetUp();
        autoTarget = UserCfg.AutoTarget;
        snipers = SniperRobots;
    }
    void TearDown() override {
        UserCfg.AutoTarget = autoTarget;
        SniperRobots = snipers;
        unsetenv("KUV_DEMO_RECORD");
        unsetenv("KUV_DEMO_PLAY");
        DemoAid_Start();
        std::filesystem::remove(kFile);
        SamplePlay::TearDown();
    }
    static void StartAids(const char* variable) {
        setenv(variable, kFile, 1);
        DemoAid_Start();
        unsetenv(variable);
    }
    static constexpr const char* kFile = "fight.dem";
    int autoTarget = 0;
    int snipers = 0;
};

// A player whose own settings aim for him and have enemies lead their aim records a fight: he walks onto
// the machine gun and fires at the turret ahead until it falls and the exit opens, while another fires
// at him. A demo replays only actions, so the recorded mission ran as a demo runs, and its replay
// fights the same fight tick by tick to the same world; the player's own settings stay his.
TEST_F(RecordedPlay, ACampaignFightReplaysAsItWasPlayed) {
    constexpr int kAfterOpenTicks = 40; // the fight goes on a little after the exit opened
    constexpr int kFightLimit = 3 * kTicksPerMinute;
    WriteMission(FiringRange_Mission("Range"));
    StartAids("KUV_DEMO_RECORD");
    UserCfg.AutoTarget = 1;
    SniperRobots = 1;
    Enter(GS_CAMPAIGN, "Range", 0);
    MenuMode = 0;
    ASSERT_EQ(Demo_Recording(), 1);
    EXPECT_EQ(AutoTarget, 0) << "a replay aims without help";
    EXPECT_EQ(TargetPrediction, 0) << "enemies of a replay aim at the present";
    HoldAction(ACTION_MOVEFORWARD, true);
    while (HeroData.weapon < 0 && SimTickCount < kTicksPerMinute) {
        Play(1);
    }
    const int32_t gunTaken = SimTickCount;
    ASSERT_EQ(HeroData.weapon, 1) << "the machine gun in hand";
    HoldAction(ACTION_MOVEFORWARD, false);
    HoldAction(ACTION_FIRE, true);
    const Timeline fight = Play(kFightLimit);
    ASSERT_GE(fight.exitOpened, 0) << "the turret fell and the exit opened";
    ASSERT_GT(fight.firstKill, 0) << "the turret fell to the gun";
    Play(kAfterOpenTicks);
    HoldAction(ACTION_FIRE, false);
    const int32_t ticks = SimTickCount;
    const uint64_t hash = World_StateHash(ticks);
    DemoAid_MissionLeft(GS_CAMPAIGN, ticks);
    ASSERT_TRUE(std::filesystem::exists(kFile));
    EXPECT_EQ(UserCfg.AutoTarget, 1) << "the player's setting is kept";

    // The archives hold demos of every demo file's name: the recording plays through the aid.
    StartAids("KUV_DEMO_PLAY");
    EnterDemo(3);
    EXPECT_STREQ(MissionFileName(), "Range");
    EXPECT_EQ(SkillLevel, 0);
    const Timeline replay = Play(ticks + kAfterOpenTicks);
    EXPECT_TRUE(LeaveMission) << "the records played out";
    EXPECT_EQ(replay.ticks, ticks);
    EXPECT_EQ(replay.gunTaken, gunTaken);
    EXPECT_EQ(replay.firstKill, gunTaken + fight.firstKill);
    EXPECT_EQ(replay.exitOpened, gunTaken + fight.exitOpened);
    EXPECT_EQ(World_StateHash(SimTickCount), hash);
}

} // namespace
