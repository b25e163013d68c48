// The hero's damage and pick-ups, the bonuses' lives, and the network game's bags and bonuses.
#include "tests/world/arms_fixture.h"

#include "common/angles.h"
#include "common/cp866.h"
#include "common/fixed.h"
#include "common/geometry.h"
#include "world/shots/crater.h"
#include "world/shots/shots.h"

#include <cstring>

namespace {

// Checks what a hero gains from bonuses and loses to shots, first in a campaign setting and then
// in a network game. Each test sets the global hero, soul and game-state records by hand, calls
// one world function or runs ticks, and reads the same globals back. Bonuses are soul records
// whose own words (amount, aux, lifetime, landed) are reached through BonusWords. The network
// tests lay bag slots and bonuses out as two runs of souls and drive them with server bit masks.
// Since the records are shared globals, tests that loop over cases put them back before each
// round.
class Bonuses : public ArmsTest {
  protected:
    // A bonus of a kind lying at (x, y) (whole units) holding amount.
    static int Put(int kind, int amount, int x = 300, int y = 300) {
        // EXPECT, since ASSERT cannot be used in a function that returns a value. The new bonus is
        // the last soul in the array, which is why SoulCount - 1 is its index.
        EXPECT_EQ(CreateBonus(ST_FIRST_BONUS + kind, amount, BONUS_ON_GROUND, 0, x * U, y * U, 0), 1);
        return SoulCount - 1;
    }
    // The pick-up as the collision test makes it: the hero is the current object.
    static int PickUp(int soul) {
        CurObjIndex = HeroData.playerIndex;
        // The memory makes a bonus count once per tick. Clearing it here makes every PickUp act
        // like the first contact of a new tick, so a refusal seen through this helper comes from
        // the hero's condition and not from the memory.
        Hero_ClearBonusMemory();
        return PlayerGoingThrowBonus(&SoulArray[soul]);
    }
    static SoulObject* Soul(int i) { return &SoulArray[i]; }
};

TEST_F(Bonuses, PickUpTableOfCapsLeftoversAndRefusals) {
    struct Case {
        const char* what;
        int state; // game state
        int kind, amount;
        // In the rows below state 1 is a gun without ammunition, 2 is ammunition without its gun,
        // and 3 is both. Cartridges picked up by a hero without the gun therefore give {2, 10}.
        HeroGun before;
        // 1 means partly taken with a remainder left lying, -1 means used up, 0 means refused.
        // With 190 of 200 rounds a bonus of 50 gives 10 and keeps 40, so the result is 1. In the
        // network game the same pick-up returns -1 and the amount word stays 50.
        int result;
        HeroGun after;
        int left;            // amount the bonus keeps
        std::string message; // CP866
        char how;            // 'M' plain, 'U' unique
        int transient;
    };
    const std::string cartridges = CP866("патроны для пулемета");
    const std::string noRoom = CP866("нет места для боеприпасов");
    const std::string have = CP866("это оружие уже имеется");
    const std::string plasma = CP866("плазменное ружье");
    const Case cases[] = {
        {"leftover stays", GS_CAMPAIGN, 2, 50, {3, 190}, 1, {3, 200}, 40, cartridges, 'M', 0},
        {"network: no leftover", GS_NETGAME, 2, 50, {3, 190}, -1, {3, 200}, 50, cartridges, 'M', 1},
        {"fits", GS_CAMPAIGN, 2, 10, {3, 100}, -1, {3, 110}, 10, cartridges, 'M', 0},
        {"full", GS_CAMPAIGN, 2, 10, {3, 200}, 0, {3, 200}, 10, noRoom, 'U', 1},
        {"gun not carried", GS_CAMPAIGN, 2, 10, {0, 0}, -1, {2, 10}, 10, cartridges, 'M', 0},
        {"empty gun bonus", GS_CAMPAIGN, 11, 0, {0, 0}, -1, {1, 0}, 0, plasma, 'M', 0},
        {"gun bonus fills up", GS_CAMPAIGN, 11, 100, {3, 10}, -1, {3, 80}, 100, plasma, 'M', 0},
        {"gun at its maximum", GS_CAMPAIGN, 11, 5, {3, 80}, 0, {3, 80}, 5, have, 'U', 1},
        {"carried, no ammunition in it", GS_CAMPAIGN, 11, 0, {1, 0}, 0, {1, 0}, 0, have, 'U', 1},
        {"network gun", GS_NETGAME, 11, 20, {0, 0}, -1, {3, 20}, 20, plasma, 'M', 1},
    };
    for (const Case& c : cases) {
        WH_SetGameState(c.state);
        WH_MsgReset();
        HeroData.guns.fill(HeroGun{});
        // Ammunition kinds and gun kinds follow the same gun order, so the modulo brings an
        // ammunition bonus and the bonus of its gun to the same index.
        const int gun = (c.kind - 1) % N_GUNS;
        HeroData.guns[size_t(gun)] = c.before;
        // Drops the bonus of the previous row, which a leftover or a refusal would otherwise leave
        // in the array.
        SoulCount = 0;
        const int s = Put(c.kind, c.amount);
        EXPECT_EQ(PickUp(s), c.result) << c.what;
        EXPECT_EQ(HeroData.guns[size_t(gun)].state, c.after.state) << c.what;
        EXPECT_EQ(HeroData.guns[size_t(gun)].ammo, c.after.ammo) << c.what;
        // The amount is rewritten when a remainder stays. A bonus taken whole keeps its old
        // number, as in the row "fits", where 10 is still read after the pick-up.
        EXPECT_EQ(BonusWords(Soul(s))->amount, c.left) << c.what;
        // ASSERT, because the following lines index the first message. Refusals must also report
        // exactly once.
        ASSERT_EQ(WH_MsgCalls().size(), 1u) << c.what;
        EXPECT_EQ(WH_MsgCalls()[0].text, c.message) << c.what;
        EXPECT_EQ(WH_MsgCalls()[0].how, c.how) << c.what;
        EXPECT_EQ(WH_MsgCalls()[0].transient, c.transient) << c.what;
    }
    HeroData.guns.fill(HeroGun{});
    HeroData.guns[GUN_PLASMA] = HeroGun{GUN_CARRIED, 0};
    EXPECT_EQ(FindArm(-1), -1) << "a gun without ammunition is not chosen";
}

TEST_F(Bonuses, EnergyBonusesAndTheSameBonusTwiceInATick) {
    WH_SetGameState(GS_NETGAME);
    // The network game takes the gain from this server value and not from the bonus: 190 + 30 is
    // cut to 200, while the bonus's own 5 would give 195.
    NetCliWorld.energyValue = 30;
    HeroData.energy = 190;
    const int s = Put(BONUS_ENERGY, 5);
    EXPECT_EQ(PickUp(s), -1);
    EXPECT_EQ(HeroData.energy, 200) << "the server's 30, up to 200";
    // The hero's energy is held twice, in HeroData and in his object record, and a pick-up must
    // keep the two equal.
    EXPECT_EQ(ObjectsArray[HeroData.playerIndex].energy, 200);
    EXPECT_EQ(PickUp(s), 0) << "at 200 a second one is refused and stays";
    WH_SetGameState(GS_CAMPAIGN);
    HeroData.energy = 50;
    const uint32_t seed = RandomSeed();
    const int32_t gain = AI_GetEnergy(50, 5, 13, 1);
    // The gain is random. Putting the seed back makes the pick-up draw the same number as the
    // direct call above, so nothing that draws a random number may be added between here and the
    // pick-up.
    SetRandomSeed(seed);
    BonusWords(Soul(s))->aux = 13;
    BonusWords(Soul(s))->spread = 1;
    EXPECT_EQ(PickUp(s), -1);
    EXPECT_EQ(HeroData.energy, 50 + gain);
    // The bonus's amount 5 is the lower bound and its aux word 13 the upper. Starting from 50, the
    // limit of 200 plays no part.
    EXPECT_GE(gain, 5);
    EXPECT_LE(gain, 13);
    // one bonus reaching the hero twice within a tick gives once
    HeroData.guns[GUN_PLASMA] = HeroGun{GUN_USABLE, 1};
    const int a = Put(1, 1);
    CurObjIndex = HeroData.playerIndex;
    Hero_ClearBonusMemory();
    // Called directly and not through PickUp, which would clear the memory between the two
    // contacts. The first contact raises the ammunition from 1 to 2, the second returns 0.
    EXPECT_EQ(PlayerGoingThrowBonus(Soul(a)), -1);
    EXPECT_EQ(PlayerGoingThrowBonus(Soul(a)), 0);
    EXPECT_EQ(HeroData.guns[GUN_PLASMA].ammo, 2);
    // a dead hero takes nothing
    HeroData.energy = 0;
    EXPECT_EQ(PickUp(a), 0);
}

TEST_F(Bonuses, AiEnergyNeverPassesTwoHundred) {
    // The gain is random, so one call would prove little. From 195 there is room for 5 although
    // the requested range starts at 20.
    for (int i = 0; i < 50; i++) {
        EXPECT_LE(AI_GetEnergy(195, 20, 40, 3), 5);
        EXPECT_EQ(AI_GetEnergy(200, 20, 40, 3), 0);
    }
}

TEST_F(Bonuses, WalkingIntoABonusTakesItWithItsSoundAndFlash) {
    HeroData.guns[GUN_ROCKET] = HeroGun{GUN_USABLE, 2};
    const int s = Put(7, 3, 100, 100);
    (void)s;
    // Played keeps a running count, so sounds are compared as differences.
    const int before = Played("BonusTakeWeapon");
    Tick();
    EXPECT_EQ(SoulCount, 0) << "taken and gone";
    EXPECT_EQ(HeroData.guns[GUN_ROCKET].ammo, 5);
    EXPECT_EQ(Played("BonusTakeWeapon") - before, 1);
    ASSERT_FALSE(WH_Flashes().empty());
    EXPECT_EQ(WH_Flashes().back().kind, 'B');
    EXPECT_EQ(WH_Flashes().back().value, 1);
}

TEST_F(Bonuses, PainPushesBlindsAndKills) {
    Object& hero = HeroObject();
    auto shot = [](int type, int heading, int32_t vx, int32_t vy, int32_t vz) {
        const int i = WH_PutSoul(type, 0, 0, 0, U, U);
        SoulArray[i].heading = heading;
        // PainPlayer copies the shooter into the hero's target, which is checked as 7 below.
        SoulArray[i].shooter = 7;
        const int32_t v[3] = {vx, vy, vz};
        // A shot's velocity occupies the first three 32-bit words of its area.
        std::memcpy(SoulArray[i].area, v, sizeof v);
        return i;
    };
    Blast = BlastContext{};
    struct Case {
        int damage;
        int32_t vx;
    };
    // a push along the shot's velocity of min(damage, 50) x 3400 per tick
    for (const Case c : {Case{20, 68000}, Case{30, 102000}, Case{50, 131072}, Case{80, 131072}}) {
        // The push adds to what the hero already has, so speed and energy are set afresh for each
        // case.
        HeroData.vx = HeroData.vy = HeroData.vz = 0;
        HeroData.energy = 100;
        HeroData.state = HERO_ON_LAND;
        HeroData.jumping = 0;
        const int s = shot(ST_BULLET, 0, 3 * U, 0, 0);
        EXPECT_EQ(PainPlayer(&hero, 0, c.damage, s), 1);
        // 20 x 3400 = 68000 and 30 x 3400 = 102000 stay below the cap. 50 x 3400 = 170000 exceeds
        // 131072 and is cut to it. The shot's speed of 3 units does not enter, only its direction.
        EXPECT_EQ(HeroData.vx, c.vx) << c.damage << " (capped at 2.0 a tick)";
        EXPECT_EQ(HeroData.energy, 100 - c.damage);
        EXPECT_EQ(hero.target, 7);
    }
    // in the air the push is along the shot in three dimensions, still capped at 50 damage
    for (const int damage : {50, 80}) {
        HeroData.vx = HeroData.vy = HeroData.vz = 0;
        HeroData.jumping = 1;
        HeroData.energy = 100;
        PainPlayer(&hero, 0, damage, shot(ST_BULLET, 0, 3 * U, 0, 4 * U));
        const int32_t s = ApproxDist3D(3 * U, 0, 4 * U);
        // Dividing by the estimated length leaves the direction alone. The estimate is used here
        // as well, because an exact root could differ in the last digits. The product, 196608 x
        // 170000, needs 64 bits.
        EXPECT_EQ(HeroData.vx, int32_t(int64_t(3 * U) * 50 * 3400 / s)) << damage;
        EXPECT_EQ(HeroData.vz, int32_t(int64_t(4 * U) * 50 * 3400 / s)) << damage;
    }
    HeroData.jumping = 0;
    // blinding: a plasma shot or a spark flying into the hero's face
    HeroData.shownHeading = 100;
    struct Blind {
        // A full turn is 4096, so a shot flying straight at a hero facing 100 has heading 100 +
        // 2048 = 2148. The rows mark the edge of the blinding sector: 682 off still blinds, 683
        // off does not. A bullet does not blind even head on.
        int type, heading, want;
    };
    for (const Blind b : {Blind{ST_PLASMA, 2148, 36}, Blind{ST_SPARK, 2148 + 682, 18},
                          Blind{ST_PLASMA, 2148 - 683, 0}, Blind{ST_BULLET, 2148, 0}}) {
        HeroData.energy = 100;
        const size_t before = WH_Flashes().size();
        PainPlayer(&hero, 0, 1, shot(b.type, b.heading, U, 0, 0));
        if (b.want == 0) {
            EXPECT_EQ(WH_Flashes().size(), before) << b.heading;
        } else {
            ASSERT_EQ(WH_Flashes().size(), before + 1) << b.heading;
            EXPECT_EQ(WH_Flashes().back().value, b.want);
        }
    }
    // immortal: pushed and blinded, no loss, no pain
    HeroImmortal = 1;
    HeroData.energy = 40;
    HeroData.vx = 0;
    HeroData.painLevel = 0;
    PainPlayer(&hero, 0, 100, shot(ST_PLASMA, 2148, U, 0, 0));
    EXPECT_EQ(HeroData.energy, 40);
    EXPECT_EQ(HeroData.painLevel, 0);
    EXPECT_NE(HeroData.vx, 0);
    EXPECT_EQ(WH_Flashes().back().value, 36);
    // The flag is global: left set, it would keep the killing blow below from taking any energy.
    HeroImmortal = 0;
    // damage equal to the energy kills, and the guns are gone
    HeroData.guns[GUN_SPARK] = HeroGun{GUN_USABLE, 9};
    HeroData.energy = 40;
    EXPECT_EQ(PainPlayer(&hero, 1, 40, -1), 1);
    EXPECT_EQ(HeroData.energy, 0);
    EXPECT_EQ(HeroData.afterLifeTimer, 94);
    EXPECT_EQ(HeroData.vz, 181072);
    EXPECT_EQ(HeroData.guns[GUN_SPARK].state, 0);
    EXPECT_EQ(PainPlayer(&hero, 1, 5, -1), 0) << "already dead";
}

TEST_F(Bonuses, ADroppedEnergyBonusVanishesAfterTheSkillsLifetime) {
    ASSERT_EQ(CreateBonus(ST_FIRST_BONUS, 5, 13, 1, 300 * U, 300 * U, 10 * U), 1);
    const BonusArea& b = *BonusWords(Soul(0));
    EXPECT_EQ(b.lifetime, 396) << "skill 1";
    EXPECT_EQ(b.aux, 13);
    // frames change every 4 ticks, cycling through 4; once the lifetime is below 0 the next change
    // starts the vanishing frames up to 12
    const int p0 = Soul(0)->phase;
    // With p0 = 0, the 99 changes up to tick 396 end on frame 3. Lifetime is then 0, not yet below
    // it, so the change at tick 400 is the first without a wrap.
    const int atLast = (p0 + 99) % 4; // the frame shown from tick 396
    // The bonus goes when its frame would reach 12. From frame 3 that takes nine changes, the
    // first at tick 400, hence 400 + 4 x 8 = 432. From frame 0 it would be 444.
    const int gone = 400 + 4 * (11 - atLast);
    int t = 0;
    // The bound of 1000 ends the loop if the bonus never vanishes; the check on t then fails.
    while (SoulCount > 0 && t < 1000) {
        Tick();
        t++;
    }
    EXPECT_EQ(t, gone);
    // a mission's energy bonus (lifetime 0) starts vanishing at its first frame change
    SoulObjectPlace place{ST_FIRST_BONUS, 300, 300, 0, 7, 0};
    const int s = AddWeapon();
    BonusPlace(Soul(s), &place);
    BonusPlace2(Soul(s));
    const int first = Soul(s)->phase;
    Tick(4);
    EXPECT_EQ(Soul(s)->phase, first + 1) << "no wrap: vanishing";
    EXPECT_EQ(BonusWords(Soul(s))->amount, 7);
}

TEST_F(Bonuses, AThrownBonusFallsLandsAndBobsAndAmmunitionNeverExpires) {
    // The land drops steeply at x = 300, and the bonus starts one unit before that edge, 3 units
    // above the high side.
    FillLand([](int x, int) { return uint8_t(x < 300 ? 100 : 10); });
    ASSERT_EQ(CreateBonus(ST_FIRST_BONUS + 3, 20, 0, 0, 299 * U, 200 * U, CodeHeight(100) + 3 * U), 1);
    int landedAt = -1;
    int32_t low = INT32_MAX, high = INT32_MIN;
    for (int t = 1; t <= 2000; t++) {
        Tick();
        const BonusArea& b = *BonusWords(Soul(0));
        if (b.landed && landedAt < 0) {
            landedAt = t;
        }
        if (landedAt > 0) {
            // Measured against the ground under the bonus's present position, so the result holds
            // on whichever side of the edge it comes to rest.
            const int32_t above = Soul(0)->z - LandHeightAt(Soul(0)->x, Soul(0)->y);
            low = std::min(low, above);
            high = std::max(high, above);
        }
    }
    ASSERT_EQ(SoulCount, 1) << "ammunition never expires";
    ASSERT_GT(landedAt, 0);
    EXPECT_EQ(low, BONUS_HOVER);
    // The bob adds BONUS_BOB x (1 + sine) to the hover height, which runs from 0 to twice
    // BONUS_BOB.
    EXPECT_EQ(high, BONUS_HOVER + 2 * BONUS_BOB - 0) << "between 2.7406 and 4.7410 above the ground";
}

TEST_F(Bonuses, AmmunitionIsResentWhereTheMissionPlacedIt) {
    ResendAnAmmoBonus();
    EXPECT_EQ(SoulCount, 0) << "nothing registered";
    SoulObjectPlace places[] = {{ST_FIRST_BONUS + 2, 40, 50, 0, 500, 0},
                                {ST_FIRST_BONUS + 12, 60, 70, 0, 5, 0},
                                {ST_FIRST_BONUS, 1, 2, 0, 5, 0},
                                {ST_FIRST_BONUS + 3, 8, 9, 0, 0, 0}};
    for (const SoulObjectPlace& p : places) {
        TryToRegisterResendeableAmmoBonus(&p);
    }
    // Of the four places the gun, the energy and the ammunition with amount 0 are passed over.
    EXPECT_EQ(RegisteredAmmoBonuses(), 1) << "ammunition with an amount only";
    // This count follows the kind and ignores the amount: the empty ammunition place is included,
    // the energy bonus is not.
    EXPECT_EQ(ResendableBonusesInWorld(), 3) << "ammunition and guns lying in the world";
    WH_MsgReset();
    ResendAnAmmoBonus();
    ASSERT_EQ(SoulCount, 1);
    EXPECT_EQ(Soul(0)->type, ST_FIRST_BONUS + 2);
    // The place asked for 500.
    EXPECT_EQ(BonusWords(Soul(0))->amount, 200) << "limited to the machine gun's maximum";
    EXPECT_EQ(Soul(0)->x, 40 * U);
    EXPECT_EQ(BonusWords(Soul(0))->landed, 1);
    EXPECT_EQ(ResendableBonusesInWorld(), 4);
    ASSERT_EQ(WH_Messages().size(), 1u);
    EXPECT_EQ(WH_Messages()[0], CP866("БОЕПРИПАСЫ ДОСТАВЛЕНЫ"));
    EXPECT_EQ(Played("BonusBorn"), 1);
}

TEST_F(Bonuses, TheMineLaunchersGunBonusStopsTheMission) {
    List list;
    EXPECT_EQ(FatalOf([&] {
                  WH_LoadMission(
                      list, WH_MissionText({WH_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 1, 1, 0)},
                                           {"BonGMineLauncher +++ 5 5 0 3"}));
              }),
              "ERROR: GrLauncher - no such gun");
}

// ---- the network game ----

class NetBonuses : public ArmsTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        LoadAllBonusTypes(GS_NETCONNECT);
        WH_SetGameState(GS_NETGAME);
        WH_SetClientNum(0);
        InitEnvironment(0, 0);
        ClearAllObjects();
        FillMaps();
        AddPoint(100, 100, 0);
        PlayerInitPhases(OT_PLAYER);
        PlayerInitPhases2(OT_PLAYER);
        NET_InitPlayers();
        Hero_RequestNetBirth();
        LocalPlayerBirth();
        // bag slots first, then the net bonuses: energy, plasma ammunition, machine gun
        SoulCount = 0;
        // Bags take the first souls and the bonuses follow directly, so slot i is soul firstBag +
        // i or firstBonus + i, and bit i of the matching mask.
        NetCliWorld.firstBag = 0;
        NetCliWorld.bagCount = kNetBagSlots;
        for (int i = 0; i < kNetBagSlots; i++) {
            NetCli_InitBag(&SoulArray[AddWeapon()]);
        }
        NetCliWorld.firstBonus = SoulCount;
        NetCliWorld.bonusCount = 3;
        for (int kind : {BONUS_ENERGY, 1, 12}) {
            SoulObjectPlace p{int16_t(ST_FIRST_BONUS + kind), 300, 300, 0, 10, 0};
            const int s = AddWeapon();
            BonusPlace(&SoulArray[s], &p);
            BonusPlace2(&SoulArray[s]);
        }
        NetCliWorld.energyValue = 25;
    }
    static SoulObject& Bonus(int i) { return SoulArray[NetCliWorld.firstBonus + i]; }
    static SoulObject& Bag(int i) { return SoulArray[NetCliWorld.firstBag + i]; }
    // A hidden slot keeps its soul record. It loses its picture and its collisions, and both must
    // be back before it counts as shown.
    static bool Shown(const SoulObject& s) { return s.phase != NO_PHASE && !(s.flags & SF_NOCOLLIDE); }
};

TEST_F(NetBonuses, EnergyValueZeroHidesEnergyBonusesForGood) {
    NetCliWorld.energyValue = 0;
    NetCli_InitBonuses(0x7);
    EXPECT_FALSE(Shown(Bonus(0)));
    EXPECT_TRUE(Shown(Bonus(1)));
    // Bit 0 goes off and on again, so that the server newly announces the energy bonus. The same
    // pair is repeated below with a value of 25, where the bonus does appear: the hiding lasts as
    // long as the value is 0.
    NetCli_BonusesStatesChanged(0x6);
    NetCli_BonusesStatesChanged(0x7);
    EXPECT_FALSE(Shown(Bonus(0))) << "the server marks it present: still hidden";
    NetCliWorld.energyValue = 25;
    NetCli_BonusesStatesChanged(0x6);
    NetCli_BonusesStatesChanged(0x7);
    EXPECT_TRUE(Shown(Bonus(0)));
}

TEST_F(NetBonuses, ABonusTheOwnHeroTookStaysHiddenAtLeast72Ticks) {
    NetCli_InitBonuses(0x7);
    HeroData.guns[GUN_PLASMA] = HeroGun{GUN_USABLE, 1};
    CurObjIndex = HeroData.playerIndex;
    CurSoulIndex = NetCliWorld.firstBonus + 1;
    Hero_ClearBonusMemory();
    ASSERT_EQ(BonusHit(), 1);
    EXPECT_FALSE(Shown(Bonus(1)));
    // Bit 1 is the plasma ammunition. The client clears it from its own mask at once, 0x7 to 0x5,
    // without waiting for the server.
    EXPECT_EQ(NetCliWorld.bonusesTaken, 0x2u);
    EXPECT_EQ(NetCliWorld.bonusMask, 0x5u);
    EXPECT_EQ(HeroData.guns[GUN_PLASMA].ammo, 11);
    NetCli_BonusesStatesChanged(0x5); // the server agrees
    Tick(50);
    NetCli_BonusesStatesChanged(0x7);
    EXPECT_FALSE(Shown(Bonus(1))) << "restored 50 ticks after: still hidden";
    // 50 + 22 = 72 ticks since the pick-up. The mask 0x7 is then sent a second time, and the bonus
    // must appear although the first 0x7 was held back.
    Tick(22);
    const int born = Played("BonusBorn");
    const int taken = Played("NetTakeWeapon");
    NetCli_BonusesStatesChanged(0x7);
    EXPECT_TRUE(Shown(Bonus(1))) << "after 72 ticks";
    EXPECT_EQ(Played("BonusBorn") - born, 1);
    NetCli_BonusesStatesChanged(0x3);
    EXPECT_FALSE(Shown(Bonus(2))) << "someone else took the gun";
    EXPECT_EQ(Played("NetTakeWeapon") - taken, 1);
}

TEST_F(NetBonuses, BagsFromTheListAndFromDeathsAreCheckedAndClamped) {
    NetBagInfo bags[kNetBagSlots];
    for (int i = 0; i < kNetBagSlots; i++) {
        // Weapon 10 stands for no bag; a death without a usable bag sends the same number.
        bags[i] = NetBagInfo{10, 0, 0, 0};
    }
    bags[0] = NetBagInfo{GUN_PLASMA, 300, 50 * U, 60 * U};
    bags[1] = NetBagInfo{GUN_MINE, 5, 50 * U, 60 * U}; // no gun bonus of the mine launcher
    bags[2] = NetBagInfo{GUN_CANNON, -4, 70 * U, 60 * U};
    bags[3] = NetBagInfo{-1, 5, 50 * U, 60 * U};
    bags[4] = NetBagInfo{31, 5, 50 * U, 60 * U};
    NetCli_InitCreateBags(bags);
    // Bits 0 and 2: the plasma gun and the cannon. The mine launcher, -1 and 31 leave their slots
    // hidden without stopping the game, whereas a mission text naming that launcher ends in a
    // fatal error.
    EXPECT_EQ(NetCliWorld.bagMask, 0x5u);
    EXPECT_TRUE(Shown(Bag(0)));
    EXPECT_EQ(Bag(0).type, ST_FIRST_BONUS + BONUS_FIRST_GUN + GUN_PLASMA);
    EXPECT_EQ(BonusWords(&Bag(0))->amount, 80) << "300 plasma charges carry 80";
    EXPECT_EQ(BonusWords(&Bag(2))->amount, 0);
    EXPECT_FALSE(Shown(Bag(1)));
    EXPECT_FALSE(Shown(Bag(3)));
    EXPECT_EQ(Bag(0).z, LandHeightAt(Bag(0).x, Bag(0).y) + BONUS_HOVER +
                            FixMul(BONUS_BOB, 65536 + Sin(BonusWords(&Bag(0))->bobPhase)));
    // a death fills a slot: the old bag goes, the new one is thrown up
    const int taken = Played("NetTakeWeapon");
    const NetBagInfo dead{GUN_ROCKET, 7, 90 * U, 90 * U};
    NetCli_SetBag(0, &dead, 0);
    EXPECT_EQ(Played("NetTakeWeapon") - taken, 1);
    EXPECT_EQ(Bag(0).type, ST_FIRST_BONUS + BONUS_FIRST_GUN + GUN_ROCKET);
    // A bag thrown up by a death starts half a unit (32768) above the hover height with landed at
    // 0, while bags from the list are put at their bobbing height straight away.
    EXPECT_EQ(Bag(0).z, LandHeightAt(90 * U, 90 * U) + BONUS_HOVER + 32768);
    EXPECT_EQ(BonusWords(&Bag(0))->landed, 0);
    const uint32_t mask = NetCliWorld.bagMask;
    for (int slot : {-1, kNetBagSlots, 1000}) {
        NetCli_SetBag(slot, &dead, 0);
    }
    NetCli_SetBag(5, nullptr, 0);
    EXPECT_EQ(NetCliWorld.bagMask, mask) << "slots outside the bags are ignored";
    const NetBagInfo refused{GUN_MINE, 3, 10 * U, 10 * U};
    NetCli_SetBag(6, &refused, 0);
    EXPECT_FALSE(Shown(Bag(6)));
    // it falls and lands
    Tick(200);
    EXPECT_EQ(BonusWords(&Bag(0))->landed, 1);
    // the server's mask only takes bags away
    NetCli_BagStatesChanged(0x2);
    EXPECT_EQ(NetCliWorld.bagMask, 0u);
    EXPECT_FALSE(Shown(Bag(0)));
    EXPECT_FALSE(Shown(Bag(1)));
}

TEST_F(NetBonuses, DyingInANetworkGameLeavesTheGunInHandInTheBag) {
    struct Case {
        int weapon, ammo, wantWeapon, wantAmmo;
    };
    for (const Case c : {Case{GUN_CANNON, 7, GUN_CANNON, 7}, Case{GUN_MINE, 3, 10, 0}, Case{-1, 0, 10, 0}}) {
        // Runs the fixture's setup again, because the previous case left the hero dead.
        SetUp();
        HeroData.weapon = c.weapon;
        // Without this test -1 would turn into a huge index.
        if (c.weapon >= 0) {
            HeroData.guns[size_t(c.weapon)] = HeroGun{GUN_USABLE, c.ammo};
        }
        ASSERT_GT(HeroData.energy, 0);
        PainPlayer(&HeroObject(), 2, 500, -1);
        ASSERT_EQ(WH_DeathsSent().size(), 1u);
        EXPECT_EQ(WH_DeathsSent()[0].weapon, c.wantWeapon);
        // Death empties the guns, so the 7 rounds must be read before that happens. The mine
        // launcher has no gun bonus and is reported like empty hands, as 10 with amount 0.
        EXPECT_EQ(WH_DeathsSent()[0].amount, c.wantAmmo);
        // The damage came without a shot (-1), and the killer is then sent as 16.
        EXPECT_EQ(WH_DeathsSent()[0].killer, 16);
        EXPECT_EQ(WH_DeathsSent()[0].kind, 2);
    }
}

} // namespace
