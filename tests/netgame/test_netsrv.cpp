// The server step with real transports: joining, relaying thinned by distance, deaths and scores,
// bags, bonuses and trees, pings, map change, and every check of what clients send.
#include "common/bytes.h"
#include "common/random.h"
#include "netgame/netgame.h"
#include "netgame/netmsg.h"
#include "tests/netgame/netgame_fixture.h"
#include "tests/support/kuvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Body of a position message: six bytes from PackPos, with the height fixed at 10 units. It names
// no player, because the message type it is sent under is the sender's slot number.
std::vector<uint8_t> PosBody(int32_t x, int32_t y) {
    std::vector<uint8_t> b(6);
    PackPos(b.data(), NetPos{x, y, 10 * U, 0, 0, 0});
    return b;
}

// Body of a death report in 19 bytes: victim, killer, kind, the place from byte 3 and the bag's
// weapon and amount from byte 9. The rest stays 0, since the scores that go out are the server's
// own.
std::vector<uint8_t> DeathBody(int victim, int killer, int kind, int weapon = 10, int amount = 0) {
    std::vector<uint8_t> b(19, 0);
    b[0] = uint8_t(victim);
    b[1] = uint8_t(killer);
    b[2] = uint8_t(kind);
    PackPos(b.data() + 3, NetPos{300 * U, 200 * U, 10 * U, 0, 0, 0});
    PackDeathBag(b.data() + 9, weapon, amount);
    return b;
}

TEST(NetServer, JoiningPlayersLearnEachOtherAndTheWorld) {
    GameNet g;
    g.StartServer(NetCmd_ServerOnly, 2, 30, 17);
    // AddClient only connects; the player's record is made when his info arrives. The number
    // returned is the fixture's, and g.slots turns it into the server slot that records and
    // message bodies use.
    const int a = g.AddClient();
    g.Step(4);
    auto first = g.Drain(a);
    ASSERT_TRUE(std::any_of(first.begin(), first.end(), [](const GotMsg& m) {
        return m.type == NetMsg_ChangeMap;
    })) << "a connected client learns the level";
    for (const GotMsg& m : first) {
        if (m.type == NetMsg_ChangeMap) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.body.data())), "Arena");
        }
    }
    // The body claims slot 9 and a name wrapped in spaces and quotes. The server files the record
    // under the connection's own slot and strips the name to Ab.
    g.Put(a, NetMsg_PlayerInfo, PlayerInfoBody(9, 1, 4, "  \"Ab\"  ", 10 * U, 20 * U));
    g.Step(4);
    const int sa = g.slots[size_t(a)];
    EXPECT_STREQ(NetSrvPlayers[sa].name, "Ab");
    EXPECT_EQ(NetSrvPlayers[sa].state, 1);
    EXPECT_EQ(NetSrvPlayers[sa].colour, 4);
    auto reports = TakeReports();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "Connected: Ab\n"), reports.end());
    auto world = g.DrainType(a, NetMsg_WorldState);
    ASSERT_EQ(world.size(), 1u);
    NetWorldStateBody w;
    ASSERT_TRUE(ReadWorldState(world[0].body.data(), int(world[0].body.size()), &w));
    EXPECT_STREQ(w.level, "Arena");
    EXPECT_EQ(w.skill, 2);
    EXPECT_EQ(w.energy, 30);
    // A set bit means that the bonus or tree is there, so a fresh level has all 64 set.
    EXPECT_EQ(w.bonusMask, ~uint64_t(0));
    EXPECT_EQ(w.treeMask, ~uint64_t(0));
    for (const NetBagRec& b : w.bags) {
        EXPECT_EQ(b.kind, kNetNoBag);
    }
    // a second player: each learns of the other, with the cleaned name
    const int b = g.AddPlayer("Bo", 17, 30 * U, 40 * U);
    const int sb = g.slots[size_t(b)];
    EXPECT_EQ(NetSrvPlayers[sb].colour, 0) << "colour 17 is out of range";
    auto toA = g.DrainType(a, NetMsg_PlayerInfo);
    ASSERT_EQ(toA.size(), 1u);
    // Byte 0 holds the slot, the score starts at byte 3, the name at byte 7 and the position at
    // byte 23.
    EXPECT_EQ(toA[0].body[0], sb);
    EXPECT_STREQ(reinterpret_cast<const char*>(toA[0].body.data() + 7), "Bo");
    auto toB = g.DrainType(b, NetMsg_PlayerInfo);
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(toB[0].body[0], sa);
    EXPECT_STREQ(reinterpret_cast<const char*>(toB[0].body.data() + 7), "Ab");
    EXPECT_EQ(UnpackPos(toB[0].body.data() + 23).x, 10 * U);
    // a second type 24 changes name and colour, keeps the scores
    NetSrvPlayers[sa].kills = 7;
    // Removes the reports left by Bo's arrival, so the exact comparison below sees one entry. That
    // entry still gives the old name, Ab.
    TakeReports();
    g.Put(a, NetMsg_PlayerInfo, PlayerInfoBody(sa, 1, 5, "Abc", 10 * U, 20 * U));
    g.Step(4);
    EXPECT_STREQ(NetSrvPlayers[sa].name, "Abc");
    EXPECT_EQ(NetSrvPlayers[sa].colour, 5);
    EXPECT_EQ(NetSrvPlayers[sa].kills, 7);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Changing attributes: Ab\n"});
    toB = g.DrainType(b, NetMsg_PlayerInfo);
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(UnpackScore(toB[0].body.data() + 3).kills, 7) << "the server's counters go out";
    // a state of 0 or 3 makes no record
    const int c = g.AddClient();
    g.Step(2);
    for (int state : {0, 3}) {
        g.Put(c, NetMsg_PlayerInfo, PlayerInfoBody(0, state, 1, "Zed", 0, 0));
        g.Step(3);
        EXPECT_EQ(NetSrvPlayers[g.slots[size_t(c)]].state, 0) << "state " << state;
    }
}

TEST(NetServer, PositionsAreRelayedThinnerWithDistance) {
    struct Case {
        int32_t apart; // units
        int relayed;   // of 40 positions, one a tick
    };
    // near: every position; 500 units: only those more than 4 ticks after the last relayed one
    const Case cases[] = {{100, 40}, {200, 20}, {500, 8}};
    for (const Case& k : cases) {
        GameNet g;
        g.StartServer();
        const int a = g.AddPlayer("A", 1, 0, 0);
        const int b = g.AddPlayer("B", 2, k.apart * U, 0);
        // The server thins by the distance between the positions it holds, so B's is settled
        // before A's are counted. The drains then discard what joining and this position produced.
        g.Put(b, g.slots[size_t(b)], PosBody(k.apart * U, 0));
        g.Step(3);
        g.Drain(a);
        g.Drain(b);
        // At 500 units every fifth of the positions passes, being the first more than 4 ticks
        // after the last relayed one: 40 / 5 = 8. At 200 units it is every second one: 40 / 2 =
        // 20.
        int got = 0;
        for (int i = 0; i < 40; i++) {
            g.Put(a, g.slots[size_t(a)], PosBody(0, 0));
            g.Step();
            got += int(g.DrainType(b, g.slots[size_t(a)]).size());
        }
        // The last positions may still be under way when the loop ends, so they get time to arrive
        // before the count is compared.
        g.Step(3);
        got += int(g.DrainType(b, g.slots[size_t(a)]).size());
        EXPECT_NEAR(got, k.relayed, 1) << k.apart << " units apart";
        EXPECT_TRUE(g.DrainType(a, g.slots[size_t(a)]).empty()) << "never back to the sender";
    }
}

TEST(NetServer, DistancesAndRateClasses) {
    struct Case {
        int32_t dx, dy;
        int32_t distance;
    };
    const Case cases[] = {
        {100, 0, 100}, {0, -300, 300}, {1000, 0, 24} /* across the edge */, {300, 400, 500}};
    // Sides of 300 and 400 give 400 + 150 - 37.5 - 9.375 - 2.34 = 500.78, cut to 500. Fractions
    // have to be kept until the end: cutting each term to whole units first would give 502. A gap
    // of 1000 is measured the short way, 1024 - 1000 = 24.
    for (const Case& c : cases) {
        NetSrvPlayers[0].x = 10 * U;
        NetSrvPlayers[0].y = 10 * U;
        NetSrvPlayers[1].x = int32_t(uint32_t((10 + c.dx) * U) & 0x3FFFFFF);
        // The mask wraps a coordinate onto the 1024-unit map: 10 - 300 = -290 becomes 734.
        NetSrvPlayers[1].y = int32_t(uint32_t((10 + c.dy) * U) & 0x3FFFFFF);
        // big + s/2 - s/8 - s/32 - s/128
        EXPECT_EQ(NetSrv_DistBetweenClients(0, 1), c.distance) << c.dx << ", " << c.dy;
    }
}

TEST(NetServer, DeathsCountScoresAndDropBags) {
    GameNet g;
    g.StartServer();
    const int a = g.AddPlayer("A");
    const int b = g.AddPlayer("B");
    const int sa = g.slots[size_t(a)], sb = g.slots[size_t(b)];
    g.Drain(a);
    g.Drain(b);
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        int credited;
        NetScore victim, killer;
    };
    // The rows run in order on one server, so the victim's kills, deaths and suicides build up. A
    // fall or his own hand adds one suicide and kind 3 adds two, with deaths unchanged: 1 + 2 + 1
    // = 4 after the fourth row. A killer slot that is empty or out of range still costs the victim
    // a death.
    const Case cases[] = {
        {"killed by B", DeathBody(sa, sb, 0), sb, {0, 1, 0}, {1, 0, 0}},
        {"a fall", DeathBody(sa, sb, 1), sa, {0, 1, 1}, {1, 0, 0}},
        {"self-destruction counts two", DeathBody(sa, sb, 3), sa, {0, 1, 3}, {1, 0, 0}},
        {"by his own hand", DeathBody(sa, sa, 0), sa, {0, 1, 4}, {1, 0, 0}},
        {"an empty slot kills nobody", DeathBody(sa, 12, 0), kNetNobody, {0, 2, 4}, {1, 0, 0}},
        {"a killer out of range", DeathBody(sa, 200, 7), kNetNobody, {0, 3, 4}, {1, 0, 0}},
        {"the victim byte is the sender", DeathBody(sb, sb, 0), sb, {0, 4, 4}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        g.Put(a, NetMsg_PlayerDead, c.body);
        g.Step(4);
        auto toA = g.DrainType(a, NetMsg_PlayerDead);
        auto toB = g.DrainType(b, NetMsg_PlayerDead);
        ASSERT_EQ(toA.size(), 1u) << c.what << ": the victim hears it too";
        ASSERT_EQ(toB.size(), 1u) << c.what;
        EXPECT_EQ(toA[0].body, toB[0].body);
        NetDeathBody d;
        ASSERT_TRUE(ReadDeath(toB[0].body.data(), 19, &d));
        EXPECT_EQ(d.victim, sa) << c.what;
        EXPECT_EQ(d.killer, c.credited) << c.what;
        EXPECT_EQ(std::vector<int>({d.victimScore.kills, d.victimScore.deaths, d.victimScore.suicides}),
                  std::vector<int>({c.victim.kills, c.victim.deaths, c.victim.suicides}))
            << c.what;
        // The killer's score is compared just where another player got the credit; the killer
        // column of the other rows is not read.
        if (c.credited != sa && c.credited < kNetPlayers) {
            EXPECT_EQ(std::vector<int>({d.killerScore.kills, d.killerScore.deaths}),
                      std::vector<int>({c.killer.kills, c.killer.deaths}))
                << c.what;
        }
        // No birth is sent between the rows, so a player already in state 2 can die again and have
        // it counted.
        EXPECT_EQ(NetSrvPlayers[sa].state, 2);
    }
    // counters stop at 999
    NetSrvPlayers[sa].suicides = 998;
    // Kind 3 adds two, which would take 998 to 1000.
    g.Put(a, NetMsg_PlayerDead, DeathBody(sa, 0, 3));
    g.Step(4);
    EXPECT_EQ(NetSrvPlayers[sa].suicides, 999);
    // a death with a gun leaves a bag where the victim fell; the others learn of it
    g.Put(a, NetMsg_PlayerDead, DeathBody(sa, sb, 0, 4, 300));
    g.Step(4);
    // A bag is filed under its victim's slot, which is also its bit in the mask.
    EXPECT_EQ(NetSrvWorld.bagMask, 1u << sa);
    EXPECT_EQ(NetSrvWorld.bags[sa].kind, 4u);
    EXPECT_EQ(NetSrvWorld.bags[sa].amount, 300u);
    EXPECT_EQ(NetSrvWorld.bags[sa].x, 300 * U);
    auto masks = g.DrainType(b, NetMsg_BagStates);
    ASSERT_FALSE(masks.empty());
    EXPECT_EQ(masks.back().body, (std::vector<uint8_t>{uint8_t(1u << sa), uint8_t((1u << sa) >> 8), 0, 0}));
    // B takes it: the bag is gone everywhere; bits of bags not lying change nothing
    std::vector<uint8_t> taken(4, 0);
    // The upper 16 bits stand for bags that are not lying anywhere. They must be ignored, while
    // A's bag is taken.
    PutU32(taken.data(), 0xFFFF0000u | (1u << sa));
    g.Put(b, NetMsg_BagStates, taken);
    g.Step(4);
    EXPECT_EQ(NetSrvWorld.bagMask, 0u);
    EXPECT_EQ(NetSrvWorld.bags[sa].kind, uint32_t(kNetNoBag));
    // Removes the mask that announced the real pick-up, so anything A finds after the repeat would
    // come from the repeat.
    g.Drain(a);
    g.Put(b, NetMsg_BagStates, taken);
    g.Step(4);
    EXPECT_TRUE(g.DrainType(a, NetMsg_BagStates).empty()) << "nothing taken, nothing sent";
    // the bag of a player who leaves goes with him; the others learn his final score
    g.Put(a, NetMsg_PlayerDead, DeathBody(sa, sb, 0, 2, 50));
    g.Step(4);
    g.Drain(b);
    // The five zero bytes claim slot 0 and an empty score. B gets A's slot and the server's count
    // of 999 suicides instead.
    g.Put(a, NetMsg_PlayerLeft, std::vector<uint8_t>(5, 0));
    g.Step(4);
    EXPECT_EQ(NetSrvPlayers[sa].state, 0);
    EXPECT_EQ(NetSrvWorld.bagMask, 0u);
    auto left = g.DrainType(b, NetMsg_PlayerLeft);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].body[0], sa);
    EXPECT_EQ(UnpackScore(left[0].body.data() + 1).suicides, 999);
    // an empty record's deaths, births and positions count for nothing
    g.Put(a, NetMsg_PlayerDead, DeathBody(sa, sb, 0));
    // The client is still connected after leaving, so its messages keep arriving. With the record
    // at state 0, a birth does not bring the player back.
    g.Put(a, NetMsg_PlayerBorn, std::vector<uint8_t>(8, 0));
    g.Step(4);
    EXPECT_EQ(NetSrvPlayers[sa].state, 0);
    EXPECT_TRUE(g.DrainType(b, NetMsg_PlayerDead).empty());
}

TEST(NetServer, BonusesComeBackAfterTheirTimeAndTreesAfterARandomOne) {
    GameNet g;
    g.StartServer(NetCmd_ServerOnly, 1, 10, 10);
    const int a = g.AddPlayer("A");
    std::vector<uint8_t> taken(8, 0);
    // In a client's message a set bit means taken, in the server's it means present, so the answer
    // is the complement. Bit 40 lies in the second 32-bit word, which a mask cut to 32 bits would
    // lose.
    PutMask64(taken.data(), uint64_t(1) << 40);
    g.Put(a, NetMsg_BonusStates, taken);
    g.Step(4);
    EXPECT_EQ(NetSrvWorld.bonusMask, ~(uint64_t(1) << 40));
    EXPECT_EQ(NetSrvWorld.bonusCountdown[40], 360) << "36 ticks per second of the setting";
    auto masks = g.DrainType(a, NetMsg_BonusStates);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(GetMask64(masks[0].body.data()), ~(uint64_t(1) << 40));
    // 100 ticks a call, at most 72 counted: back on the fifth call
    g.Use(g.server);
    // Four calls count 4 x 72 = 288 of the 360 ticks, and the fifth uses up the last 72. Counted
    // in full, 100 ticks a call would bring the bonus back on the fourth.
    for (int call = 1; call <= 5; call++) {
        NetSrv_ServerActions(g.role, 100, &g.ticks, CaptureReport);
        EXPECT_EQ((NetSrvWorld.bonusMask >> 40) & 1, call == 5 ? 1u : 0u) << "call " << call;
    }
    g.Step(3);
    masks = g.DrainType(a, NetMsg_BonusStates);
    ASSERT_FALSE(masks.empty());
    EXPECT_EQ(GetMask64(masks.back().body.data()), ~uint64_t(0));

    // trees: 162 + r mod 576 ticks, r the game's next random number
    SetRandomSeed(4242);
    // Repeats one step of the generator: seed 4242 gives r = 27235, r mod 576 = 163, and 162 + 163
    // = 325 ticks. Another draw between the seeding and the tree's countdown would change the
    // result.
    const uint32_t next = 4242u * 22695477u + 1u;
    const int32_t expected = 162 + int32_t((next >> 16) & 0x7FFF) % 576;
    PutMask64(taken.data(), uint64_t(1) << 63);
    g.Put(a, NetMsg_TreeStates, taken);
    g.Step(4);
    EXPECT_EQ(NetSrvWorld.treeMask, ~(uint64_t(1) << 63));
    EXPECT_EQ(NetSrvWorld.treeCountdown[63], expected);
    auto trees = g.DrainType(a, NetMsg_TreeStates);
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(trees[0].body[7], 0x7F) << "tree 63 is bit 31 of the second word";
}

TEST(NetServer, PeriodicBroadcastsPingsAndRecords) {
    GameNet g;
    g.StartServer();
    const int a = g.AddPlayer("A");
    const int sa = g.slots[size_t(a)];
    // Written straight into the server's record, so the 3 that arrives later cannot have come from
    // the client.
    NetSrvPlayers[sa].kills = 3;
    g.Drain(a);
    // Direct calls act on the network context in use, so the server's is selected again after the
    // fixture's steps.
    g.Use(g.server);
    // 133 ticks bring the pings; 839 the records
    EXPECT_EQ(NetSrv_ServerActions(g.role, 132, &g.ticks, CaptureReport), 1);
    g.Step(3);
    EXPECT_TRUE(g.DrainType(a, NetMsg_Pings).empty());
    g.Use(g.server);
    // One more tick completes the 133. The whole queue is drained this time, so the same batch can
    // also show that no player record has gone out yet.
    NetSrv_ServerActions(g.role, 1, &g.ticks, CaptureReport);
    g.Step(3);
    auto pings = g.Drain(a);
    auto ping =
        std::find_if(pings.begin(), pings.end(), [](const GotMsg& m) { return m.type == NetMsg_Pings; });
    ASSERT_NE(ping, pings.end());
    for (int i = 0; i < kNetPlayers; i++) {
        if (i != sa) {
            EXPECT_EQ(ping->body[size_t(i)], 255) << "slot " << i << " holds no player";
        }
    }
    EXPECT_LT(ping->body[size_t(sa)], 255);
    EXPECT_TRUE(std::none_of(pings.begin(), pings.end(),
                             [](const GotMsg& m) { return m.type == NetMsg_PlayerInfo; }));
    g.Use(g.server);
    NetSrv_ServerActions(g.role, 839, &g.ticks, CaptureReport);
    g.Step(3);
    auto own = g.DrainType(a, NetMsg_PlayerInfo);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].body[0], sa);
    EXPECT_EQ(UnpackScore(own[0].body.data() + 3).kills, 3) << "each player gets its authoritative score";
    g.Use(g.server);
    EXPECT_EQ(NetSrv_ServerActions(g.role, 0, &g.ticks, CaptureReport), 1) << "no time passed: no step";
    EXPECT_EQ(NetSrv_ServerStep(NetRole_ServerPlaying, 0, 0, 0, 0, 0, 0, &g.ticks, CaptureReport), 0)
        << "another role: nothing";
}

TEST(NetServer, ChatGoesToItsAddresseeAndSenderOnlyAndTextsEndInside) {
    GameNet g;
    g.StartServer();
    const int a = g.AddPlayer("A");
    const int b = g.AddPlayer("B");
    const int c = g.AddPlayer("C");
    const int sa = g.slots[size_t(a)], sb = g.slots[size_t(b)];
    for (int i : {a, b, c}) {
        g.Drain(i);
    }
    // Bytes 0 and 1 are sender and addressee, and the text fills bytes 2 to 22 without an end
    // mark. The server overwrites the last one with 0, so reading the text as a string stops
    // inside the body.
    std::vector<uint8_t> line(23, 'x');
    line[0] = 14; // a forged sender
    line[1] = uint8_t(sb);
    g.Put(a, NetMsg_Message, line);
    g.Step(4);
    auto toB = g.DrainType(b, NetMsg_Message);
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(toB[0].body[0], sa) << "the sender is the client's slot";
    EXPECT_EQ(toB[0].body[22], 0) << "the text ends inside";
    EXPECT_EQ(g.DrainType(a, NetMsg_Message).size(), 1u);
    EXPECT_TRUE(g.DrainType(c, NetMsg_Message).empty()) << "a private line";
    // Addressee and sender are now the same client; one copy for each would make two.
    line[1] = uint8_t(sa);
    g.Put(a, NetMsg_Message, line);
    g.Step(4);
    EXPECT_EQ(g.DrainType(a, NetMsg_Message).size(), 1u) << "a line to oneself comes back once";
    // 200 is no player's slot, so the line goes to everybody.
    line[1] = 200;
    g.Put(a, NetMsg_Message, line);
    g.Step(4);
    for (int i : {a, b, c}) {
        EXPECT_EQ(g.DrainType(i, NetMsg_Message).size(), 1u) << "everybody";
    }
    // a long line: the text ends inside the length it came with; too short or long is dropped
    std::vector<uint8_t> longLine(30, 'y');
    // Byte 0 picks the sort of tagged message, m for a line of text and v for a vote. In a line,
    // byte 1 is the sender, here a forged 9, and byte 2 the addressee.
    longLine[0] = 'm';
    longLine[1] = 9;
    longLine[2] = uint8_t(sb);
    g.Put(a, NetMsg_Tagged, longLine, 30);
    // Of the three lines sent, with lengths 30, 3 and 90, the first alone gets through, so B's
    // count of one covers them all.
    g.Put(a, NetMsg_Tagged, longLine, 3);
    std::vector<uint8_t> tooLong(90, 'z');
    tooLong[0] = 'm';
    tooLong[2] = 255;
    g.Put(a, NetMsg_Tagged, tooLong, 90);
    g.Step(4);
    auto longToB = g.DrainType(b, NetMsg_Tagged);
    ASSERT_EQ(longToB.size(), 1u);
    EXPECT_EQ(longToB[0].body.size(), 30u);
    EXPECT_EQ(longToB[0].body[1], sa);
    EXPECT_EQ(longToB[0].body[29], 0);
    EXPECT_TRUE(g.DrainType(c, NetMsg_Tagged).empty());
    EXPECT_EQ(g.DrainType(a, NetMsg_Tagged).size(), 1u) << "the sender's copy";
    // votes: good ones go to everybody with the voter's slot; a vote with energy 51 to nobody
    std::vector<uint8_t> vote(21, 0);
    vote[0] = 'v';
    // The level name starts at byte 2 and is ended by the zeros already there. Byte 1 stays 0 for
    // the server to fill with the voter's slot. Byte 19 is the energy, where 50 passes and 51 does
    // not.
    std::memcpy(vote.data() + 2, "Map2", 4);
    vote[18] = 1;
    vote[19] = 51;
    vote[20] = 17;
    g.Put(b, NetMsg_Tagged, vote, 21);
    g.Step(4);
    for (int i : {a, b, c}) {
        EXPECT_TRUE(g.DrainType(i, NetMsg_Tagged).empty()) << "a bad vote is not shown";
    }
    vote[19] = 50;
    g.Put(b, NetMsg_Tagged, vote, 21);
    g.Step(4);
    for (int i : {a, b, c}) {
        auto v = g.DrainType(i, NetMsg_Tagged);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].body[1], sb);
    }
}

TEST(NetServer, ShotsAndSoundsCarryTheirSendersSlot) {
    GameNet g;
    g.StartServer();
    const int a = g.AddPlayer("A");
    const int b = g.AddPlayer("B");
    const int sa = g.slots[size_t(a)];
    g.Drain(b);
    std::vector<uint8_t> shot(14);
    // The claimed shooter is 5, or 6 should A hold slot 5, so it differs from the true slot and
    // the check cannot pass by chance.
    PackBullet(shot.data(), NetBullet{sa == 5 ? 6 : 5, 2, 1, 2, 3, 4, 5});
    g.Put(a, NetMsg_Bullet, shot);
    g.Put(a, NetMsg_Sound, std::vector<uint8_t>{uint8_t(sa == 5 ? 6 : 5), 3});
    g.Step(4);
    auto got = g.Drain(b);
    int shots = 0, sounds = 0;
    for (const GotMsg& m : got) {
        if (m.type == NetMsg_Bullet) {
            shots++;
            NetBullet nb;
            ASSERT_TRUE(ReadBullet(m.body.data(), 14, &nb));
            EXPECT_EQ(nb.shooter, sa);
            EXPECT_EQ(nb.kind, 2);
            EXPECT_EQ(nb.pitch, 5);
        }
        if (m.type == NetMsg_Sound) {
            sounds++;
            EXPECT_EQ(m.body, (std::vector<uint8_t>{uint8_t(sa), 3}));
        }
    }
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(sounds, 1);
}

TEST(NetServer, AChangeOfMapSendsEveryoneTheNewLevelAndForgetsThePlayers) {
    GameNet g;
    g.StartServer();
    const int a = g.AddPlayer("A");
    const int b = g.AddPlayer("B");
    g.Drain(a);
    g.Drain(b);
    int hooked = 0;
    // The hook's lambda captures nothing, so it reaches the count through a static pointer. The
    // pointer is assigned separately because a static is initialised once, and a repeated run has
    // a new local variable.
    static int* counter = nullptr;
    counter = &hooked;
    NetSrv_DisconnectHook = [](NetSrvPlayer*) { (*counter)++; };
    g.Use(g.server);
    EXPECT_EQ(NetSrv_ChangeMap("Canyon", 1), 1);
    // Replaced before hooked goes out of scope, since a later disconnection would otherwise write
    // to a dead variable.
    NetSrv_DisconnectHook = [](NetSrvPlayer*) {};
    EXPECT_EQ(hooked, 2);
    EXPECT_STREQ(Net_LevelName(), "Canyon");
    // The records are emptied but the connections stay open, so both clients still receive the new
    // level below.
    for (const NetSrvPlayer& p : NetSrvPlayers) {
        EXPECT_EQ(p.state, 0);
    }
    g.Step(4);
    for (int i : {a, b}) {
        auto maps = g.DrainType(i, NetMsg_ChangeMap);
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_STREQ(reinterpret_cast<const char*>(maps[0].body.data()), "Canyon");
        EXPECT_EQ(maps[0].body[16], 1);
    }
    // only a server changes maps
    NetContext* other = Net_NewContext();
    g.Use(other);
    EXPECT_EQ(NetSrv_ChangeMap("Elsewhere", 0), 0);
    Net_DeleteContext(other);
}

TEST(NetServer, TimePassedNeverRunsBackwards) {
    // This result depends on the time left by earlier calls, so it is not checked; the call just
    // sets the base. Going back to 10 gives 0 instead of the huge unsigned value of 10 - 1030, and
    // 10 becomes the new base: 25 - 10 = 15.
    NetSrv_ComputeTimePassed(1000);
    EXPECT_EQ(NetSrv_ComputeTimePassed(1030), 30u);
    EXPECT_EQ(NetSrv_ComputeTimePassed(10), 0u) << "the counter went back";
    EXPECT_EQ(NetSrv_ComputeTimePassed(25), 15u);
}

} // namespace
