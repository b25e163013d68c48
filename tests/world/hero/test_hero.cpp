// The hero's life: birth points, the physics of a mission, births and deaths in single player and
// network games, remote heroes' frames and sounds, the soul's glow, and values from the network.
#include "tests/world/hero_fixture.h"

#include <vector>

namespace {

// Checks the hero's life from outside: each test sets up birth points, physics or player slots,
// calls the birth, death, motion or sound functions, and reads the outcome from HeroData,
// ObjectsArray, NetPlayers and the recorded sounds. NetworkWorld prepares sixteen slots in which
// the own hero is still a soul, so a test that needs him alive calls LocalPlayerBirth first, and
// remote heroes are born through the RemotePlayer functions. WH_SetRemote only supplies a remote
// hero's position and speed class; the next Tick carries them into his object. Draw predicts the
// game's random choice without touching its generator.
class HeroLife : public HeroTest {
  protected:
    // A network game's sixteen player slots, this machine being client `own`, with birth points.
    void NetworkWorld(int own, int points) {
        WH_WorldReset(GS_NETGAME, 1);
        WH_SetClientNum(own);
        InitEnvironment(0, 0);
        // The object list must be empty here: the sixteen players then take indices 0 to 15, and
        // the tests reach a player as ObjectsArray[slot].
        ClearAllObjects();
        FillMaps();
        for (int p = 0; p < points; p++) {
            AddPoint(100 + 10 * p, 200, 0);
        }
        PlayerInitPhases(OT_PLAYER);
        PlayerInitPhases2(OT_PLAYER);
        NET_InitPlayers();
    }
    static int Draw(uint32_t& seed) {
        // Repeats one step of the game's generator on the caller's copy of the seed. The result is
        // bits 16 to 30, so 0 to 32767, and the advanced seed can be compared with RandomSeed()
        // afterwards.
        seed = seed * 22695477u + 1;
        return int((seed >> 16) & 0x7FFF);
    }
};

} // namespace

TEST_F(HeroLife, BirthPointsFromTheMissionsPlayerLines) {
    const int angles[] = {0, 90, 180, 359};
    for (int i = 0; i < 41; i++) {
        // The angles repeat every four lines, so points 0 to 3 cover all of them. Points 0 and 1
        // lie at different x and y, which would show swapped coordinates.
        AddPoint(i, 1000 - i, angles[i % 4]);
    }
    ASSERT_EQ(BirthPointCount, 40) << "the 41st line adds none";
    EXPECT_EQ(BirthPoints[1].x, 1 * U);
    EXPECT_EQ(BirthPoints[1].y, 999 * U);
    // (angle x 4096 + 180) / 360
    EXPECT_EQ(BirthPoints[0].heading, 0);
    EXPECT_EQ(BirthPoints[1].heading, 1024);
    EXPECT_EQ(BirthPoints[2].heading, 2048);
    // 359 x 4096 + 180 is 1470644, and divided by 360 that truncates to 4085, still below the full
    // circle of 4096.
    EXPECT_EQ(BirthPoints[3].heading, 4085);
    ResetPointsOfBirth();
    EXPECT_EQ(BirthPointCount, 0);
    EXPECT_EQ(SelectRndPointOfBirth(), -1) << "no point to choose from";
}

TEST_F(HeroLife, ThePhysicsOfTheMissionsGroundAndWater) {
    InitEnvironment(1, 2);
    EXPECT_EQ(PlayerPhysics[PHYS_LAND].friction, 410);
    EXPECT_EQ(PlayerPhysics[PHYS_LAND].accelWalk, 1700);
    EXPECT_EQ(PlayerPhysics[PHYS_WADING].maxRun, 32000);
    EXPECT_EQ(PlayerPhysics[PHYS_DIVING].maxWalk, 15000);
    EXPECT_EQ(PlayerPhysics[PHYS_DIVING].maxStrafeWalk, 25000);
    EXPECT_EQ(PlayerPhysics[PHYS_DIVING].maxStrafeRun, 15000);
    EXPECT_EQ(PlayerPhysics[PHYS_DIVING].riseWalk, 6600);
    EXPECT_EQ(PlayerPhysics[PHYS_DIVING].riseRun, 4000);
    EXPECT_EQ(PlayerPhysics[PHYS_SOUL].ascent, 9000);
    // A second call on the same tables: the values below must be those of the new pair of
    // arguments, with nothing left from the first call.
    InitEnvironment(2, 0);
    EXPECT_EQ(PlayerPhysics[PHYS_LAND].maxRun, 46000);
    EXPECT_EQ(PlayerPhysics[PHYS_LAND].jumpSpeed, 28000);
    EXPECT_EQ(PlayerPhysics[PHYS_WADING].jumpSpeed, 33000);
    EXPECT_EQ(PlayerPhysics[PHYS_DIVING].sinkMax, 36000);
    const std::array<int8_t, 16> runTurns = {-46, -5, -5, -5, -5, -5, -5, -5, 5, 5, 5, 5, 5, 5, 5, 46};
    EXPECT_EQ(PlayerPhysics[PHYS_LAND].turnRun, runTurns);
    EXPECT_EQ(PlayerPhysics[PHYS_SOUL].turnWalk[0], -18);
    EXPECT_EQ(PlayerPhysics[PHYS_DIVING].turnRun[15], 31);
    // 1.0, 51000, 37000, then 1 / (climb - 1) down to 4000.
    EXPECT_EQ(WalkSlopeFactor[0], 65536);
    EXPECT_EQ(WalkSlopeFactor[2], 37000);
    EXPECT_EQ(WalkSlopeFactor[3], 32768);
    // 65536 / 16 is 4096, still above the floor; one step on, 65536 / 17 would be 3855, so entry
    // 18 and those after it hold 4000.
    EXPECT_EQ(WalkSlopeFactor[17], 4096);
    EXPECT_EQ(WalkSlopeFactor[18], 4000);
    EXPECT_EQ(WalkSlopeFactor[255], 4000);
    // A ground number past the last one ends in a fatal error that names both arguments, rather
    // than in physics read from beyond a table.
    EXPECT_EQ(FatalOf([] { InitEnvironment(3, 0); }), "INTERNAL ERROR: InitEnvironment 3 0");
}

TEST_F(HeroLife, ASinglePlayerHeroIsBornAtARandomPoint) {
    // The land rises with x, so the three points stand on different height codes (25, 50 and 75)
    // and the check of z below can tell a wrong point's height.
    FillLand([](int x, int) { return uint8_t(x / 4); });
    InitEnvironment(0, 0);
    ClearAllObjects();
    FillMaps();
    Detect_ClearAll();
    AddPoint(100, 50, 0);
    AddPoint(200, 60, 90);
    AddPoint(300, 70, 180);
    PlayerInitPhases(OT_PLAYER);
    PlayerInitPhases2(OT_PLAYER);
    SINGLE_InitPlayer(1);
    // The seed is copied before the birth, since the birth itself advances the generator. One draw
    // modulo the three points gives the expected index.
    uint32_t seed = RandomSeed();
    const int point = Draw(seed) % 3;
    SinglePlayerBirth();
    EXPECT_EQ(RandomSeed(), seed) << "one draw";
    const BirthPoint& p = BirthPoints[size_t(point)];
    const Object& o = HeroObject();
    EXPECT_EQ(o.x, p.x);
    EXPECT_EQ(o.y, p.y);
    EXPECT_EQ(o.z, LandHeightAt(p.x, p.y) + HERO_EYE);
    EXPECT_EQ(o.heading, p.heading);
    EXPECT_EQ(o.phase, NO_PHASE) << "nothing drawn in single player";
    EXPECT_EQ(o.scale, 0);
    EXPECT_EQ(o.flags, OF_MISSION) << "the mission flag of the Player lines";
    EXPECT_EQ(o.energy, 100);
    EXPECT_EQ(o.radius, HERO_RADIUS);
    EXPECT_EQ(o.top, HERO_TOP);
    EXPECT_EQ(o.bottom, HERO_BOTTOM);
    EXPECT_EQ(o.army, 0);
    EXPECT_EQ(HeroData.x, o.x);
    EXPECT_EQ(HeroData.z, o.z);
    EXPECT_EQ(HeroData.heading, p.heading);
    EXPECT_EQ(HeroData.energy, 100);
    EXPECT_EQ(HeroData.weapon, -1);
    EXPECT_EQ(DetArmies[0].objects, 1);
    EXPECT_EQ(WH_SoundsPlayed().size(), 1u);
    EXPECT_EQ(WH_SoundsPlayed()[0].name, "PlrBirth");
    EXPECT_TRUE(WH_SoundsPlayed()[0].mono);
    // The tank stands on the hero's own spot and is passed as the object that asks, so the blocker
    // reported must be the hero and not the tank itself.
    const int other = WH_PutObject(OT_TANKA, p.x, p.y, o.z, U, U, -U, true);
    EXPECT_EQ(AnybodyHere(p.x + U, p.y, o.z, other), 1) << "the hero is in the cell map";
    EXPECT_EQ(BlockingObjIndex, HeroData.playerIndex);
}

TEST_F(HeroLife, NetworkSlotsBirthsAndDeaths) {
    NetworkWorld(2, 3);
    ASSERT_EQ(ObjCount, 16);
    EXPECT_EQ(HeroData.playerIndex, 2);
    // (26214400 / 200) x 1311 / 65536, (14417920 / 88) x 1311 / 65536, 2622 x 150 / 2^17
    EXPECT_EQ(HeroScale, 2622);
    // 14417920 / 88 is 163840, and 163840 x 1311 / 65536 is 3277.5, cut to 3277.
    EXPECT_EQ(SoulScale, 3277);
    EXPECT_EQ(HeroShadow, 3);
    for (int slot = 0; slot < 16; slot++) {
        const Object& o = ObjectsArray[slot];
        EXPECT_EQ(o.army, slot);
        // Before any birth all sixteen slots, the own one included, carry the deleted and no-clip
        // flags; a slot exists as an object without taking part in the world.
        EXPECT_EQ(o.flags, OF_DELETED | OF_NOCLIP);
        EXPECT_EQ(PlayerWords(&ObjectsArray[slot])->netSlot, slot);
        if (slot == 2) {
            EXPECT_EQ(NetPlayers[2].state, NETPLR_DEAD) << "the own slot starts as a soul";
            EXPECT_EQ(o.phase, 0);
            EXPECT_EQ(o.light, 255);
            EXPECT_EQ(o.scale, SoulScale);
        } else {
            EXPECT_EQ(NetPlayers[size_t(slot)].state, NETPLR_EMPTY);
            EXPECT_EQ(o.phase, NO_PHASE);
        }
    }
    ASSERT_GE(LocalPlayerBirth(), 0);
    EXPECT_EQ(NetPlayers[2].state, NETPLR_ALIVE);
    EXPECT_EQ(ObjectsArray[2].phase, 4);
    EXPECT_EQ(ObjectsArray[2].scale, HeroScale);
    EXPECT_EQ(ObjectsArray[2].light, 0) << "no shadow under the own hero";
    EXPECT_EQ(NetPlayers[2].x, HeroData.x);

    // A remote birth at a point out of range is at point 0, with the shadow and the sound there.
    for (int point : {3, -1}) {
        // The recorder is emptied on each pass so that the count of one belongs to this birth. As
        // after the other resets in these tests, PlayerInitPhases runs again before a sound is
        // expected. On the second pass slot 5 is already alive, and the birth still takes place.
        WH_SoundReset();
        PlayerInitPhases(OT_PLAYER);
        RemotePlayerBirth_Point(5, point);
        EXPECT_EQ(ObjectsArray[5].x, BirthPoints[0].x) << point;
        EXPECT_EQ(ObjectsArray[5].light, HeroShadow);
        EXPECT_EQ(ObjectsArray[5].energy, 100);
        ASSERT_EQ(WH_SoundsPlayed().size(), 1u);
        EXPECT_EQ(WH_SoundsPlayed()[0].name, "NetBorn");
        EXPECT_EQ(WH_SoundsPlayed()[0].z, LandHeightAt(BirthPoints[0].x, BirthPoints[0].y));
    }
    // Deaths: killers outside 0..15 come as 255; a silent death makes no sound.
    WH_SoundReset();
    PlayerInitPhases(OT_PLAYER);
    RemotePlayerDeath(5, 99);
    EXPECT_EQ(NetPlayers[5].state, NETPLR_DEAD);
    EXPECT_EQ(ObjectsArray[5].phase, 0);
    EXPECT_EQ(ObjectsArray[5].flags, OF_DELETED | OF_NOCLIP);
    ASSERT_EQ(WH_SoundsPlayed().size(), 1u);
    EXPECT_EQ(WH_SoundsPlayed()[0].name, "NetDeath");
    EXPECT_FALSE(WH_SoundsPlayed()[0].mono);
    // The slot is the second argument here, unlike in the other remote calls. The count below
    // stays at the one sound of the death above, so this birth is as quiet as the silent death.
    RemotePlayerBirth(1, 5);
    RemotePlayerSilentDeath(5);
    EXPECT_EQ(WH_SoundsPlayed().size(), 1u);
    EXPECT_EQ(NetPlayers[5].state, NETPLR_DEAD);
    // Slots from the network outside 0..15 change nothing.
    const auto before = NetPlayers;
    RemotePlayerDeath(16, 1);
    RemotePlayerNONE2DEAD(-1);
    RemotePlayerBirth(0, 200);
    RemotePlayerBirth_Point(16, 0);
    ResetPlayerNONE(16);
    RemotePlayerSound(300, 2);
    // Slot 2 is in range, but the own hero's position is not taken from the network: it must still
    // equal HeroData.x below.
    RemotePlayerChngPos(2, 0, 0, 0, 0); // the own slot
    EXPECT_EQ(ObjCount, 16);
    EXPECT_EQ(NetPlayers[2].x, HeroData.x);
    for (int s = 0; s < 16; s++) {
        EXPECT_EQ(NetPlayers[size_t(s)].state, before[size_t(s)].state) << s;
    }
    EXPECT_EQ(LocalPlayerArmy(), 2);
}

TEST_F(HeroLife, RemoteHeroesShowTheirMotionAndTheirSouls) {
    NetworkWorld(0, 1);
    RemotePlayerBirth_Point(7, 0);
    const BirthPoint p = BirthPoints[0];
    // Both values run over on purpose: 0x4000000 is 2^26, one whole turn of the map's coordinates,
    // and the heading 4196 is one full circle of 4096 plus 100.
    WH_SetRemote(7, p.x + 0x4000000 + U, p.y, 9 * U, 4096 + 100, 6);
    Tick();
    EXPECT_EQ(ObjectsArray[7].x, p.x + U) << "x wrapped to 26 bits";
    EXPECT_EQ(ObjectsArray[7].z, 9 * U);
    EXPECT_EQ(ObjectsArray[7].heading, 100);
    EXPECT_EQ(NetPlayers[7].speedClass, 6);
    // Speed class 6: a new walking frame every 2 ticks, 12 wrapping to 5.
    std::vector<int> frames;
    for (int t = 0; t < 18; t++) {
        // Read before the tick, because the Tick above has already shown frame 5. Eight frames of
        // two ticks take 16 entries, so the last two are 5 again.
        frames.push_back(ObjectsArray[7].phase);
        Tick();
    }
    EXPECT_EQ(frames, (std::vector<int>{5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 5, 5}));
    WH_SetRemote(7, p.x, p.y, 9 * U, 0, 99); // a class out of range keeps the frame
    const int frame = ObjectsArray[7].phase;
    Tick(5);
    EXPECT_EQ(ObjectsArray[7].phase, frame);
    // The class 99 is stored as 7, not as it came, and 7 has no walking frames.
    EXPECT_EQ(NetPlayers[7].speedClass, 7);
    WH_SetRemote(7, p.x, p.y, 9 * U, 0, 0);
    Tick();
    EXPECT_EQ(ObjectsArray[7].phase, 4) << "standing";
    // A soul's frames run 0, 1, 2, 3, 0 ... every 5 ticks.
    RemotePlayerNONE2DEAD(7);
    frames.clear();
    for (int t = 0; t < 25; t++) {
        Tick();
        // Read after the tick, unlike the walking frames above: the change falls on the fifth
        // tick, so frame 0 appears only four times at first and five times later.
        frames.push_back(ObjectsArray[7].phase);
    }
    EXPECT_EQ(frames,
              (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 1}));
    // An empty slot does not move.
    ResetPlayerNONE(9);
    // Slot 9 gets a position and a speed class like a living player's, so only its empty state can
    // keep x at 0.
    WH_SetRemote(9, 5 * U, 5 * U, 5 * U, 0, 3);
    Tick();
    EXPECT_EQ(ObjectsArray[9].x, 0);
}

TEST_F(HeroLife, TheSoulsGlowSwingsBetween223And255) {
    // A bare object outside ObjectsArray is enough, since the animation works on the light and the
    // player words of the object it is given.
    Object o{};
    o.light = 255;
    PlayerWords(&o)->glowStep = 32;
    PlayerWords(&o)->glowTimer = 5;
    std::vector<int> lights;
    for (int t = 0; t < 35; t++) {
        PlayerSoulLightAnimation(&o);
        // Sampled on every fifth call, the length of the glow timer. The light then moves by 16 a
        // sample and turns at 223 and 255, so a full swing takes four samples, or 20 ticks.
        if (t % 5 == 4) {
            lights.push_back(o.light);
        }
    }
    EXPECT_EQ(lights, (std::vector<int>{255, 239, 223, 239, 255, 239, 223}));
}

TEST_F(HeroLife, RemoteHeroSoundsAndShouts) {
    NetworkWorld(1, 1);
    RemotePlayerBirth_Point(4, 0);
    WH_SoundReset();
    PlayerInitPhases(OT_PLAYER);
    RemotePlayerSound(4, 6);
    RemotePlayerSound(4, 0);
    EXPECT_TRUE(WH_SoundsPlayed().empty()) << "no water: no acid, no splash";
    // A sound that is refused must not start the cooldown, or it would silence the next one that
    // may play.
    EXPECT_EQ(PlayerWords(&ObjectsArray[4])->soundCooldown, 0);
    // Ids on either side of the valid range, as a network message could bring them, are dropped
    // without a sound.
    RemotePlayerSound(4, 7);
    RemotePlayerSound(4, -1);
    EXPECT_TRUE(WH_SoundsPlayed().empty());
    RemotePlayerSound(4, 2);
    ASSERT_EQ(WH_SoundsPlayed().size(), 1u);
    EXPECT_EQ(WH_SoundsPlayed()[0].name, "PlrJumpBegSelf");
    EXPECT_EQ(WH_SoundsPlayed()[0].x, ObjectsArray[4].x);
    EXPECT_EQ(PlayerWords(&ObjectsArray[4])->soundCooldown, 43);
    RemotePlayerSound(4, 4);
    EXPECT_EQ(WH_SoundsPlayed().size(), 1u) << "within the cooldown";
    // With water and acid, id 6 plays.
    WaterLevel = 5 * U;
    MissionWaterPainKind = 1;
    PlayerInitPhases(OT_PLAYER);
    // The jump sound left 43 ticks here and no tick has run since, so without this the cooldown
    // would refuse id 6 whatever the water.
    PlayerWords(&ObjectsArray[4])->soundCooldown = 0;
    RemotePlayerSound(4, 6);
    // The recorder was not reset after the jump sound, so the new sound is looked for at the end
    // of the list.
    EXPECT_EQ(WH_SoundsPlayed().back().name, "PlrAcid");

    LocalPlayerBirth();
    WH_SoundReset();
    PlayerInitPhases(OT_PLAYER);
    Player_NetTryToScream();
    Player_NetTryToScream();
    ASSERT_EQ(WH_SoundsPlayed().size(), 1u);
    EXPECT_EQ(WH_SoundsPlayed()[0].name, "NetVoice");
    // Both shouts go out to the other players as sound id 5, although the second one is not played
    // again on this machine.
    EXPECT_EQ(WH_NetSounds(), (std::vector<int>{5, 5}));
}
