// Shots other players fired: every field of a received shot is checked before a creator runs, each
// kind is made by its own creator with its sound, and the last soul records are opened for it.
#include "tests/world/shots/shot_range.h"

#include "base/gamestate.h"
#include "common/random.h"
#include "world/shots/netshot.h"
#include "world/shots/shots.h"

#include <string>

namespace {

// Fixture for shots arriving from other players. Each test builds a NetShot, passes it to
// CreateShotFromNet as the player in slot kLocal, and then reads the soul records, the played
// sounds and the random seed to see what the call did or left untouched.
class NetShots : public ShotRange {
  protected:
    void SetUp() override {
        ShotRange::SetUp();
        LoadTypes(GS_NETCONNECT); // network sounds are loaded while a network game loads
        WH_SetGameState(GS_NETGAME);
    }
    // Differs from the shooter slot 5 that Shot fills in, because a shot naming the local slot as
    // its shooter is refused.
    static constexpr int kLocal = 2;
};

constexpr NetShot Shot(int kind) {
    return NetShot{5, kind, 200 * U, 300 * U, 40 * U, 1000, 100};
}

TEST_F(NetShots, EachKindIsMadeByItsCreatorWithItsSound) {
    struct Case {
        int kind;
        const char* sound;
        int records;
    };
    const Case cases[] = {
        {ST_PLASMA, "NetGunPlasma", 1}, {ST_BULLET, "NetGunMachinGun", 1}, {ST_SPARK, "NetGunSpark", 3},
        {ST_FLAME, "NetGunFlame", 1},   {ST_SHELL, "NetGunCannon", 1},     {ST_GRENADE, "NetGunGrenade", 1},
        {ST_ROCKET, "NetGunRocket", 1}, {ST_TORNADO, "NetGunTornado", 1},  {ST_NAPALM, "NetGunMegaFlame", 1},
        {ST_MINE, "NetGunMine", 1},
    };
    for (const Case& c : cases) {
        // Empties the records so that the new shot is at index 0; the sound list is not emptied,
        // which is why the newest sound is the one compared.
        SoulCount = 0;
        const NetShot shot = Shot(c.kind);
        ASSERT_EQ(CreateShotFromNet(shot, kLocal), 1) << c.sound;
        EXPECT_EQ(SoulCount, c.records) << c.sound;
        const SoulObject& s = SoulArray[0];
        EXPECT_EQ(s.type, c.kind) << c.sound;
        EXPECT_EQ(s.x, shot.x);
        EXPECT_EQ(s.y, shot.y);
        EXPECT_EQ(s.z, shot.z);
        EXPECT_EQ(s.heading, shot.heading) << c.sound << ": no spread on a received shot";
        EXPECT_EQ(s.shooter, shot.shooter);
        // A mine gets owner 255 instead of its shooter's slot, while the shooter field still names
        // who fired it.
        EXPECT_EQ(s.owner, c.kind == ST_MINE ? 255 : shot.shooter) << c.sound;
        ASSERT_FALSE(WH_SoundsPlayed().empty());
        EXPECT_EQ(WH_SoundsPlayed().back().name, c.sound);
        EXPECT_EQ(WH_SoundsPlayed().back().x, shot.x);
    }
    EXPECT_TRUE(WH_ShotsSent().empty()) << "a received shot is not sent on";
}

TEST_F(NetShots, BadFieldsAreRefusedBeforeAnythingIsMade) {
    struct Case {
        const char* what;
        NetShot shot;
    };
    // Changes one field, numbered in the order of the pointer array (0 shooter to 6 pitch), of an
    // otherwise valid rocket, so a refusal can only come from that field.
    auto with = [](int field, int32_t value) {
        NetShot s = Shot(ST_ROCKET);
        int32_t* f[7] = {&s.shooter, &s.kind, &s.x, &s.y, &s.z, &s.heading, &s.pitch};
        *f[field] = value;
        return s;
    };
    const Case cases[] = {
        {"the local player's own slot", with(0, kLocal)},
        {"shooter slot 16", with(0, 16)},
        {"shooter slot -1", with(0, -1)},
        {"kind 0, the action", with(1, 0)},
        {"kind 3, the harpoon", with(1, 3)},
        {"kind 12, debris", with(1, 12)},
        {"kind 24, a bonus", with(1, 24)},
        {"kind -1", with(1, -1)},
        {"kind 1000", with(1, 1000)},
        {"x beyond 26 bits", with(2, 1 << 26)},
        {"negative y", with(3, -1)},
        {"z beyond 26 bits", with(4, INT32_MAX)},
        {"heading 4096", with(5, 4096)},
        {"pitch -1", with(6, -1)},
    };
    for (const Case& c : cases) {
        SoulCount = 0;
        // A refused shot must not draw from the random generator either, so the seed is compared
        // as well as the record count.
        const uint32_t seed = RandomSeed();
        EXPECT_EQ(NetShot_Valid(c.shot, kLocal), 0) << c.what;
        EXPECT_EQ(CreateShotFromNet(c.shot, kLocal), 0) << c.what;
        EXPECT_EQ(SoulCount, 0) << c.what;
        EXPECT_EQ(RandomSeed(), seed) << c.what;
    }
    EXPECT_TRUE(WH_SoundsPlayed().empty());
    // The edges of each range are accepted.
    for (const NetShot& s : {with(0, 0), with(0, 15), with(2, (1 << 26) - 1), with(4, 0), with(5, 4095)}) {
        // The last accepted values sit one below refused ones above: slot 15 against 16, x
        // 67108863 against 67108864, heading 4095 against 4096.
        EXPECT_EQ(NetShot_Valid(s, kLocal), 1);
    }
}

// A kind this mission did not load would be drawn without a size: it is refused.
TEST_F(NetShots, KindsTheMissionDidNotLoadAreRefused) {
    // The callback marks plasma alone as used, so the rocket and the mine below fail for want of
    // loading although their fields are in range.
    LoadTypes(GS_NETCONNECT, [](int) { MarkUsedSoulObjType(ST_PLASMA); });
    WH_SetGameState(GS_NETGAME);
    EXPECT_EQ(CreateShotFromNet(Shot(ST_PLASMA), kLocal), 1);
    EXPECT_EQ(CreateShotFromNet(Shot(ST_ROCKET), kLocal), 0);
    EXPECT_EQ(CreateShotFromNet(Shot(ST_MINE), kLocal), 0);
    EXPECT_EQ(SoulCount, 1);
}

// Received shots may take the last 240 records, which debris and effects cannot.
TEST_F(NetShots, TheLastRecordsAreOpenedForTheShotOnly) {
    // Fills the array up to the normal limit, 1920 - 240 = 1680 records, where AddWeapon starts to
    // return -1.
    while (AddWeapon() >= 0) {
    }
    ASSERT_EQ(SoulCount, SOUL_LIMIT_NORMAL);
    EXPECT_EQ(CreateShotFromNet(Shot(ST_PLASMA), kLocal), 1);
    EXPECT_EQ(SoulCount, SOUL_LIMIT_NORMAL + 1);
    EXPECT_EQ(AddWeapon(), -1) << "the limit is back";
    // Raises the limit by hand to use up the remaining records, then restores it, so the last call
    // fails because the array is full and not because of the limit.
    SetAddOthObjLimitHigh();
    while (AddWeapon() >= 0) {
    }
    SetAddOthObjLimitNormal();
    EXPECT_EQ(CreateShotFromNet(Shot(ST_PLASMA), kLocal), 0) << "all 1920 taken";
    EXPECT_EQ(SoulCount, MAX_SOUL_OBJECTS);
}

} // namespace
