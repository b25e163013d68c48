// The client step against a real server transport: what the local player publishes, and how every
// received game message changes the players' records, the world's masks and the message log.
#include "base/sfs.h"
#include "common/bytes.h"
#include "common/cp866.h"
#include "common/text.h"
#include "menus/shared/menuscreens.h"
#include "netgame/netgame.h"
#include "netgame/netmaps.h"
#include "netgame/netmsg.h"
#include "netgame/netrating.h"
#include "netgame/netsmooth.h"
#include "netgame/netsrv.h"
#include "shell/core/config.h"
#include "shell/core/msglog.h"
#include "shell/shared/gameloop.h"
#include "tests/netgame/netgame_fixture.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/texts.h"
#include "world/core/networld.h"
#include "world/core/objects.h"
#include "world/hero/hero.h"
#include "world/hero/netplayers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds the form the expected log lines have: byte 1, one byte of colour code, the text, byte 2.
// The default 255 matches names while ColorNames is 0; with ColorNames at 1 the tests expect 208
// plus the colour.
std::string Coloured(const std::string& text, int code = 255) {
    return std::string("\x01") + char(code) + text + "\x02";
}

// The position is fixed at x 100 U and y 200 U, which the tests check against. The score then
// overwrites the four bytes from offset 3, between the colour and the name field at byte 7.
std::vector<uint8_t> Info(int player, int state, int colour, const char* name, NetScore s = {}) {
    std::vector<uint8_t> b = PlayerInfoBody(player, state, colour, name, 100 * U, 200 * U);
    PackScore(b.data() + 3, s);
    return b;
}

// Lays the body out as victim, killer and kind in bytes 0 to 2, position from 3, dropped bag from
// 9, then the victim's score at 11 and the killer's at 15. The default weapon 10 means that no bag
// is dropped.
std::vector<uint8_t> Death(int victim, int killer, int kind, NetScore v = {}, NetScore k = {},
                           int weapon = 10, int amount = 0) {
    std::vector<uint8_t> b(kNetLenPlayerDead, 0);
    b[0] = uint8_t(victim);
    b[1] = uint8_t(killer);
    b[2] = uint8_t(kind);
    PackPos(b.data() + 3, NetPos{300 * U, 400 * U, 20 * U, 0, 0, 0});
    PackDeathBag(b.data() + 9, weapon, amount);
    PackScore(b.data() + 11, v);
    PackScore(b.data() + 15, k);
    return b;
}

// Runs one server and two joined clients in one process, with the first client under test. A
// message goes in by FromServer and is handled by Step; what the client sends is moved by Pump and
// read by AtServer. Calls act on the side last chosen with g.Use, so a test must choose the right
// side before it calls the transport or the client step.
class NetClient : public ::testing::Test {
  protected:
    // UserCfg, HeroData, NetCliWorld, LocalBirthRequest and the message log are globals that
    // outlive a fixture, so they are reset before the server starts. The mission list has to be
    // written before it can be loaded.
    void SetUp() override {
        ASSERT_EQ(SFS_Begin(), 0);
        dir.Write("MisNet_R.txt", Mk_NetMissionList());
        LoadAndPrepareNetMissions();
        Msg_Done();
        UserCfg.ColorNames = 0;
        StrCopyN(UserCfg.PlayerName, "Me", sizeof UserCfg.PlayerName);
        UserCfg.PlayerColor = 4;
        NetCliWorld = NetCliWorldState{};
        LocalBirthRequest = 0;
        HeroData.x = HeroData.y = HeroData.z = HeroData.heading = 0;
        HeroData.speed = HeroData.jumping = HeroData.state = 0;
        g.StartServer();
        // both are players: the server takes them into play and its broadcasts reach them
        a = g.AddPlayer("Me", 4);
        b = g.AddPlayer("Bo", 6);
        me = g.slots[size_t(a)];
        other = g.slots[size_t(b)];
        NetCli_ClearPlayers();
        g.Use(g.clients[size_t(a)]);
        LoadNetWorld();
        GameState = GS_NETGAME;
        // Takes out what joining left in the client's queue, so that the first step of a test
        // deals with the messages of that test.
        g.Drain(a);
        // The level the client believes it is on. The map change test moves it to Lake, after
        // which a world state naming Hills belongs to another level.
        Net_SetLevelName("Hills");
    }
    // Undoes SetUp from the inside out: the world goes while the log and the file system are still
    // there, and the file system is closed last.
    void TearDown() override {
        UnloadNetWorld();
        Msg_Done();
        SFS_End();
    }
    // The server sends the client under test a message; the transports carry it.
    void FromServer(int type, const std::vector<uint8_t>& body, int length = 0) {
        g.Use(g.server);
        // A length of 0 is enough for types with a fixed body size. Tagged messages vary in size,
        // so their callers pass the length themselves.
        ASSERT_EQ(NetS_Put(me, type, 0, body.data(), length), 1) << "type " << type;
        g.Step(2);
    }
    // The result is 1 while the game goes on, 0 when it ends for this client and 2 when the map
    // changes. Tests that look at outgoing messages call NetCli_ClientStep(0) directly instead of
    // using this helper.
    int Step() {
        g.Use(g.clients[size_t(a)]);
        return NetCli_ClientStep(1);
    }
    // The other player in the game as the server describes it.
    void OtherJoins(const char* name = "Bo", int state = 1, NetScore s = {}) {
        FromServer(NetMsg_PlayerInfo, Info(other, state, 6, name, s));
        ASSERT_EQ(Step(), 1);
    }
    std::string LastLine() const { return Msg_Text(Msg_Tail()); }
    // Ticks of the transports alone: what the client sends waits in the server's in-queue.
    void Pump(int n) {
        for (int i = 0; i < n; i++) {
            // The clock moves first, then each side runs once under its own context. The client is
            // left selected at the end, so AtServer has to choose the server again before it
            // reads.
            g.ticks++;
            g.Use(g.server);
            Net_Exec();
            g.Use(g.clients[size_t(a)]);
            Net_Exec();
        }
    }
    // What the server received from the client under test.
    std::vector<GotMsg> AtServer() {
        Pump(3);
        g.Use(g.server);
        std::vector<GotMsg> out;
        NetMsgHeader h;
        uint8_t buf[600];
        // Reads the queue until it is empty and drops what came from the other client. A second
        // call therefore returns only messages that arrived after the first.
        while (NetS_Get(&h, buf, sizeof buf)) {
            if (h.client == me) {
                out.push_back({h.client, h.type, h.time, std::vector<uint8_t>(buf, buf + h.length)});
            }
        }
        return out;
    }
    // Returns the first message of the type as a pointer into the given vector, or null. The
    // pointer is good only while that vector lives unchanged; after got is assigned again, earlier
    // results must not be used.
    static const GotMsg* Find(const std::vector<GotMsg>& got, int type) {
        for (const GotMsg& m : got) {
            if (m.type == type) {
                return &m;
            }
        }
        return nullptr;
    }

    ScratchDir dir;
    GameNet g;
    // a and b index the clients inside GameNet, while me and other are the player slots the server
    // gave them. Messages and player records go by slot, so the two kinds of number must not be
    // mixed.
    int a = 0, b = 0, me = 0, other = 0;
};

TEST_F(NetClient, TheLocalPlayerIsBornAndItsPositionAndChangesGoOut) {
    ASSERT_EQ(NetPlayers[size_t(me)].state, NETPLR_DEAD) << "the local player waits as a soul";
    LocalBirthRequest = 1;
    NetCliWorld.bagsTaken = 0x5;
    // The shift is done in 64 bits because tree 40 lies beyond a 32-bit mask; shifting a plain int
    // that far would be undefined.
    NetCliWorld.treesFelled = uint64_t(1) << 40;
    g.Use(g.clients[size_t(a)]);
    ASSERT_EQ(NetCli_ClientStep(0), 1);
    EXPECT_EQ(LocalBirthRequest, 0);
    EXPECT_EQ(NetPlayers[size_t(me)].state, NETPLR_ALIVE);
    std::vector<GotMsg> got = AtServer();
    // Captures got by reference, so after the second AtServer the same lambda searches the new
    // messages.
    auto find = [&](int type) { return Find(got, type); };
    const GotMsg* birth = find(NetMsg_PlayerBorn);
    ASSERT_NE(birth, nullptr);
    EXPECT_EQ(birth->body[0], me);
    EXPECT_EQ(birth->body[1], 0) << "the mission's one birth point";
    const NetPos born = UnpackPos(birth->body.data() + 2);
    EXPECT_EQ(born.x, 50 * U);
    EXPECT_EQ(born.y, 60 * U);
    EXPECT_EQ(born.voice, 0);
    // Types 0 to 15 are positions and the type itself is the slot, so the six-byte body needs no
    // player number.
    const GotMsg* pos = find(me);
    ASSERT_NE(pos, nullptr) << "the position goes as the player's own type";
    const NetPos p = UnpackPos(pos->body.data());
    // The wire drops the low 12 bits of x and y and the low 14 of z, so the hero's own position
    // must be cut the same way before comparing.
    EXPECT_EQ(p.x, HeroData.x & ~0xFFF);
    EXPECT_EQ(p.y, HeroData.y & ~0xFFF);
    EXPECT_EQ(p.z, HeroData.z & ~0x3FFF);
    // The heading travels as one of 16 directions. For example 250 gives (250 + 8) >> 8 = 1 and
    // comes back as 256, while 4095 gives 16, which the mask turns into 0.
    EXPECT_EQ(p.heading, ((HeroData.heading + 8) >> 8 & 15) << 8);
    EXPECT_EQ(p.x, 50 * U) << "the hero stands at its birth point";
    const GotMsg* bags = find(NetMsg_BagStates);
    ASSERT_NE(bags, nullptr);
    EXPECT_EQ(GetU32(bags->body.data()), 0x5u);
    const GotMsg* trees = find(NetMsg_TreeStates);
    ASSERT_NE(trees, nullptr);
    EXPECT_EQ(GetMask64(trees->body.data()), uint64_t(1) << 40);
    EXPECT_EQ(find(NetMsg_BonusStates), nullptr) << "an empty mask is not sent";
    // The step clears a mask once it is sent. Without that the second step below would send the
    // same bags and trees again.
    EXPECT_EQ(NetCliWorld.bagsTaken, 0u);
    EXPECT_EQ(NetCliWorld.treesFelled, 0u);
    // a second step: no second birth, the masks stay quiet, the position goes again
    g.Use(g.clients[size_t(a)]);
    ASSERT_EQ(NetCli_ClientStep(0), 1);
    got = AtServer();
    EXPECT_EQ(find(NetMsg_PlayerBorn), nullptr);
    EXPECT_EQ(find(NetMsg_BagStates), nullptr);
    EXPECT_NE(find(me), nullptr);
}

// The table fixes which input wins. A slot that is not alive gives 0 whatever the hero does. A
// living hero in the air at speed 0 gives 7, unless the water value is 2: then being airborne does
// not count and the speed decides, 0 for speed 0 and 6 for speed 5000.
TEST_F(NetClient, SpeedClassesOfTheLocalPlayer) {
    struct Case {
        int state, speed, airborne, water;
        int expected;
    };
    // 1000 is still standing; 1001 is already class 6: (1001 * 6 * 65536) / 52000 is far above 6
    const Case cases[] = {
        {NETPLR_ALIVE, 1000, 0, 0, 0}, {NETPLR_ALIVE, 1001, 0, 0, 6}, {NETPLR_ALIVE, 0, 1, 0, 7},
        {NETPLR_ALIVE, 0, 1, 1, 7},    {NETPLR_ALIVE, 0, 1, 2, 0},    {NETPLR_ALIVE, 5000, 1, 2, 6},
        {NETPLR_DEAD, 5000, 1, 0, 0},  {NETPLR_EMPTY, 5000, 0, 0, 0},
    };
    g.Use(g.clients[size_t(a)]);
    for (const Case& c : cases) {
        NetPlayers[size_t(me)].state = c.state;
        HeroData.speed = c.speed;
        HeroData.jumping = c.airborne;
        HeroData.state = c.water;
        EXPECT_EQ(ComputeSpeedOfLocPlayer(), c.expected)
            << "state " << c.state << " speed " << c.speed << " airborne " << c.airborne << " water "
            << c.water;
    }
}

TEST_F(NetClient, PlayersAppearMoveAndLeave) {
    // The spaces around the name are there on purpose: the client's record must hold the cleaned
    // form, Bo.
    OtherJoins("  Bo ", 1, {5, 10, 999});
    EXPECT_EQ(NetPlayers[size_t(other)].state, NETPLR_ALIVE);
    EXPECT_STREQ(NetCliPlayers[size_t(other)].name, "Bo");
    EXPECT_EQ(NetCliPlayers[size_t(other)].colour, 6);
    EXPECT_EQ(NetPlayers[size_t(other)].kills, 5);
    // A player who has just appeared is put straight at the reported place. Easing applies to the
    // position messages that follow.
    EXPECT_EQ(NetPlayers[size_t(other)].x, 100 * U) << "placed where the server saw it";
    // positions ease the shown player toward them
    for (int i = 0; i < 4; i++) {
        std::vector<uint8_t> p(6);
        // The four targets are 110, 120, 130 and 140 U. The last two values are the speed class 3
        // and the voice bit, which must turn up in voiceFlag.
        PackPos(p.data(), NetPos{(100 + 10 * (i + 1)) * U, 200 * U, 0, 0, 3, 1});
        FromServer(other, p);
        ASSERT_EQ(Step(), 1);
    }
    // The shown player may still trail the last target of 140 U, so the checks accept a range:
    // beyond 120 U but not past 140 U.
    const int32_t x = NetPlayers[size_t(other)].x;
    EXPECT_GT(x, 120 * U) << "moved on";
    EXPECT_LE(x, 140 * U);
    EXPECT_EQ(NetCliPlayers[size_t(other)].voiceFlag, 1);
    // a position of the own slot is not applied to the local player
    std::vector<uint8_t> own(6);
    PackPos(own.data(), NetPos{900 * U, 900 * U, 0, 0, 0, 0});
    NetPlayers[size_t(me)].x = 5 * U;
    FromServer(me, own);
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(NetPlayers[size_t(me)].x, 5 * U);
    // the other leaves: its final score is clamped to -999, its bag goes, its slot empties
    NetCliWorld.bagCount = 16;
    // A player's dropped bag has the number of his slot, so this bit is the bag of the one who
    // leaves. Sixteen bags leave room for each slot number.
    NetCliWorld.bagMask = 1u << other;
    std::vector<uint8_t> left(kNetLenPlayerLeft, 0);
    left[0] = uint8_t(other);
    // The log line shows the limited total first, then the three counters just as they were sent:
    // -999, then 5 10 999.
    PackScore(left.data() + 1, NetScore{5, 10, 999});
    FromServer(NetMsg_PlayerLeft, left);
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(LastLine(), "'" + Coloured("Bo") + Ru("': отсоединение, очки ") + Coloured("-999  5 10 999"));
    EXPECT_EQ(NetCliWorld.bagMask, 0u);
    EXPECT_EQ(NetPlayers[size_t(other)].state, NETPLR_EMPTY);
    // the own departure ends the game
    left[0] = uint8_t(me);
    NetPlayers[size_t(me)].state = NETPLR_DEAD;
    FromServer(NetMsg_PlayerLeft, left);
    EXPECT_EQ(Step(), 0);
}

TEST_F(NetClient, PlayerInfoMovesTheSlotThroughItsStates) {
    struct Case {
        const char* what;
        // join is passed as the handler's first argument, previous is the slot's state before the
        // message, and state is the byte on the wire, 1 for a living player and 2 for a soul.
        int join, previous, state;
        int after;
        bool farewell;
    };
    const Case cases[] = {
        {"joining: a soul stays a soul", 1, NETPLR_EMPTY, 2, NETPLR_DEAD, false},
        {"joining: a living player", 1, NETPLR_EMPTY, 1, NETPLR_ALIVE, false},
        {"a new player is born", 0, NETPLR_EMPTY, 1, NETPLR_ALIVE, false},
        {"a soul is born again", 0, NETPLR_DEAD, 1, NETPLR_ALIVE, false},
        {"a living player dies", 0, NETPLR_ALIVE, 2, NETPLR_DEAD, true},
        {"an empty slot becomes a soul", 0, NETPLR_EMPTY, 2, NETPLR_DEAD, false},
    };
    g.Use(g.clients[size_t(a)]);
    for (const Case& c : cases) {
        // Empties the log so that TotalMessages below counts the lines of this case alone. Only
        // the change from living to soul may add one.
        Msg_Done();
        NetPlayers[size_t(other)] = NetPlayerWorld{};
        NetPlayers[size_t(other)].state = c.previous;
        StrCopyN(NetCliPlayers[size_t(other)].name, "Bo", 16);
        const std::vector<uint8_t> body = Info(other, c.state, 2, "Bo", {3, 1, 0});
        // The handler takes its body from the global NetMsgBuf, so the transport is left out here.
        // That allows the join flag and the previous state to be set freely for each case.
        std::memcpy(NetMsgBuf, body.data(), body.size());
        NetCli_SomebodyInfo(c.join, 100, int(body.size()));
        EXPECT_EQ(NetPlayers[size_t(other)].state, c.after) << c.what;
        EXPECT_EQ(NetPlayers[size_t(other)].kills, 3) << c.what << ": the server's scores";
        EXPECT_EQ(TotalMessages(), c.farewell ? 1 : 0) << c.what;
        if (c.farewell) {
            EXPECT_EQ(LastLine(), Ru("Прощай, '") + Coloured("Bo") + "'!");
        }
    }
    // the local player's record takes only the scores
    NetPlayers[size_t(me)].state = NETPLR_DEAD;
    // The message claims another state, name and colour for the own slot. A soul must stay a soul
    // until its own birth request, so only the 7 kills may be taken over.
    const std::vector<uint8_t> body = Info(me, 1, 2, "Someone", {7, 0, 0});
    std::memcpy(NetMsgBuf, body.data(), body.size());
    NetCli_SomebodyInfo(0, 100, int(body.size()));
    EXPECT_EQ(NetPlayers[size_t(me)].state, NETPLR_DEAD);
    EXPECT_EQ(NetPlayers[size_t(me)].kills, 7);
    // bodies that name no slot or no state are ignored
    for (auto bad : {Info(16, 1, 2, "X"), Info(other, 0, 2, "X")}) {
        NetPlayers[size_t(other)].kills = 0;
        std::memcpy(NetMsgBuf, bad.data(), bad.size());
        NetCli_SomebodyInfo(0, 100, int(bad.size()));
        EXPECT_EQ(NetPlayers[size_t(other)].kills, 0);
    }
}

TEST_F(NetClient, DeathsAreToldByTheirKindAndLeaveBags) {
    OtherJoins("Bo");
    FromServer(NetMsg_PlayerInfo, Info(me, 1, 4, "Me"));
    NetPlayers[size_t(me)].state = NETPLR_ALIVE;
    StrCopyN(NetCliPlayers[size_t(me)].name, "Me", 16);
    const std::string bo = Coloured("Bo"), mine = Coloured("Me");
    const std::string bye = Ru("Прощай, '");
    struct Case {
        const char* what;
        // kind picks the reason in the line and waterKind refines kind 2 into acid (1) or lava
        // (2). With kind 0 the killer is named, unless he is the victim himself or no player in
        // use.
        int killer, kind, waterKind;
        std::string line;
    };
    const Case cases[] = {
        {"killed by me", me, 0, 0, bye + bo + "'! ('" + mine + "')"},
        {"by his own hand, though the kind is 0", other, 0, 0, bye + bo + Ru("'! (по собственной вине)")},
        {"a fall", me, 1, 0, bye + bo + Ru("'! (падение)")},
        {"acid", me, 2, 1, bye + bo + Ru("'! (кислотный ожог)")},
        {"lava", me, 2, 2, bye + bo + Ru("'! (лава)")},
        {"self-destruction", me, 3, 0, bye + bo + Ru("'! (самоуничтожение)")},
        {"nobody to credit", kNetNobody, 0, 0, bye + bo + "'!"},
        {"an empty slot", 12, 0, 0, bye + bo + "'!"},
    };
    for (const Case& c : cases) {
        MissionWaterPainKind = c.waterKind;
        // The case before left the victim dead, and the death of a soul writes no farewell, so he
        // has to be alive again each time.
        NetPlayers[size_t(other)].state = NETPLR_ALIVE;
        FromServer(NetMsg_PlayerDead, Death(other, c.killer, c.kind, {1, 2, 3}, {9, 8, 7}));
        ASSERT_EQ(Step(), 1) << c.what;
        EXPECT_EQ(LastLine(), c.line) << c.what;
        EXPECT_EQ(NetPlayers[size_t(other)].state, NETPLR_DEAD) << c.what;
        // In the case where victim and killer are the same slot both scores aim at one record. The
        // victim's must win: 2 deaths, not the 8 of the killer's score.
        EXPECT_EQ(NetPlayers[size_t(other)].deaths, 2) << c.what;
        // The first case sets the 9. Cases that credit nobody or another slot must leave it alone.
        EXPECT_EQ(NetPlayers[size_t(me)].kills, 9) << c.what << ": the killer's counters, once credited";
    }
    MissionWaterPainKind = 0;
    // a gun dropped where the soul was: its bag appears at the victim's place
    NetCliWorld.bagCount = 16;
    NetCliWorld.bagMask = 0;
    // The victim is still a soul from the last case, yet weapon 3 with amount 40 must place a bag.
    // Its bit in the mask is the victim's slot.
    FromServer(NetMsg_PlayerDead, Death(other, me, 0, {}, {}, 3, 40));
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(NetCliWorld.bagMask, 1u << other);
    // the death of a soul only puts it where it died
    EXPECT_EQ(NetPlayers[size_t(other)].x, 300 * U);
    EXPECT_EQ(NetPlayers[size_t(other)].y, 400 * U);
    // a death of an empty slot is not told
    Msg_Done();
    // Slot 13 was not joined by anyone, so there is no name to tell, even though the killer is a
    // real player.
    FromServer(NetMsg_PlayerDead, Death(13, me, 0));
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(TotalMessages(), 0);
}

TEST_F(NetClient, BirthsChatVotesAndPings) {
    UserCfg.ColorNames = 1;
    OtherJoins("Bo");
    // With ColorNames on, a name is coloured 208 plus the player's colour, so colour 6 gives code
    // 214.
    const std::string bo = Coloured("Bo", 208 + 6);
    // a living player born again dies first; the birth is told
    std::vector<uint8_t> born(kNetLenPlayerBorn, 0);
    // Byte 0 is the player and byte 1 the birth point. The position after them stays zero.
    // OtherJoins has already made the slot alive, so this is a birth on top of a life.
    born[0] = uint8_t(other);
    born[1] = 3;
    FromServer(NetMsg_PlayerBorn, born);
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(LastLine(), "'" + bo + Ru("' в игре"));
    EXPECT_EQ(NetPlayers[size_t(other)].state, NETPLR_ALIVE);
    // a short and a long chat line, each shown once
    std::vector<uint8_t> chat(kNetLenMessage, 0);
    // A short chat body holds the sender, the colour and then up to 20 characters from byte 2.
    chat[0] = uint8_t(other);
    chat[1] = 255;
    std::memcpy(chat.data() + 2, "hello there", 11);
    FromServer(NetMsg_Message, chat);
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(LastLine(), "'" + bo + "': \"" + Coloured("hello there") + "\"");
    const std::string longText(60, 'w');
    std::vector<uint8_t> tagged(4 + longText.size(), 0);
    // The long form puts the tag 'm' first, which moves sender, colour and text one byte on. With
    // the closing NUL, 60 characters make 64 bytes.
    tagged[0] = 'm';
    tagged[1] = uint8_t(other);
    tagged[2] = 255;
    std::memcpy(tagged.data() + 3, longText.data(), longText.size());
    const int before = TotalMessages();
    FromServer(NetMsg_Tagged, tagged, int(tagged.size()));
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(TotalMessages(), before + 1);
    EXPECT_EQ(LastLine(), "'" + bo + "': \"" + Coloured(longText) + "\"");
    // chat from an empty slot is not shown
    chat[0] = 11;
    FromServer(NetMsg_Message, chat);
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(TotalMessages(), before + 1);
    // votes: for a known map with its values, and to stay
    std::vector<uint8_t> vote(kNetLenVote, 0);
    // A vote is the tag 'v', the sender, a 16-byte level name from byte 2, then difficulty, energy
    // and bonus in bytes 18, 19 and 20.
    vote[0] = 'v';
    vote[1] = uint8_t(other);
    // The name is sent in lower case while the log shows the map's title, so the lookup must
    // ignore case.
    std::memcpy(vote.data() + 2, "lake", 4);
    vote[18] = 2;
    vote[19] = 25;
    vote[20] = 40;
    FromServer(NetMsg_Tagged, vote, kNetLenVote);
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(LastLine(), "'" + bo + Ru("' хочет: ") + Coloured(Ru("'Озеро' сложн:2 эн:25 бон:40")));
    // A vote whose level name is all zero bytes asks to stay on the present map, and its three
    // values are then not shown.
    std::memset(vote.data() + 2, 0, 16);
    vote[18] = vote[19] = vote[20] = 0;
    FromServer(NetMsg_Tagged, vote, kNetLenVote);
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(LastLine(), "'" + bo + Ru("' хочет: ") + Coloured(Ru("оставаться здесь")));
    // pings: (0 + 20 * 12) / 3 = 80, then (80 + 240) / 3 = 106, on toward 120
    std::vector<uint8_t> pings(kNetLenPings, 255);
    // The body has two halves of 16 bytes, the pings by slot and then the voice lines by slot.
    // Slots left at 255 carry no value.
    pings[size_t(other)] = 12;
    pings[16 + size_t(other)] = 3;
    // The division is in integers: the third step is (106 + 240) / 3 = 115. A ping at 120 would
    // stay there, as (120 + 240) / 3 is 120 again.
    for (int expected : {80, 106, 115}) {
        FromServer(NetMsg_Pings, pings);
        ASSERT_EQ(Step(), 1);
        EXPECT_EQ(NetCliPlayers[size_t(other)].ping, expected);
    }
    EXPECT_EQ(NetCliPlayers[size_t(other)].voiceLine, 3);
    EXPECT_EQ(NetCliPlayers[size_t(5)].ping, 0) << "slots without a player keep nothing";
}

TEST_F(NetClient, SharedMasksMapChangesAndLeaving) {
    NetCliWorld.bagCount = 8;
    NetCliWorld.bagMask = 0xFF;
    NetCliWorld.treeMask = 0;
    std::vector<uint8_t> bags(4);
    PutU32(bags.data(), 0x0F);
    FromServer(NetMsg_BagStates, bags);
    std::vector<uint8_t> trees(8);
    PutMask64(trees.data(), 0x8000000000000001ull);
    FromServer(NetMsg_TreeStates, trees);
    // Both mask messages are waiting by now, and one step handles them together.
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(NetCliWorld.bagMask, 0x0Fu) << "bags taken elsewhere are gone";
    EXPECT_EQ(NetCliWorld.treeMask, 0u) << "the world fells and restores only trees it placed: none here";
    // a map this machine knows: the game changes to it
    std::vector<uint8_t> change(kNetLenChangeMap, 0);
    // The leading space must not spoil the lookup: the level becomes Lake. Byte 16, after the
    // name, says whether voice is allowed.
    std::memcpy(change.data(), " Lake", 5);
    change[16] = 1;
    FromServer(NetMsg_ChangeMap, change);
    EXPECT_EQ(Step(), 2);
    EXPECT_STREQ(Net_LevelName(), "Lake");
    EXPECT_EQ(NetCliVoiceAllowed, 1);
    // a map it does not know, or a heading of the list: the game ends here
    for (const char* level : {"Nowhere", "Arena"}) {
        // Clears the name field but keeps the voice byte. Without this Arena would be written over
        // Nowhere and read as Arenare.
        std::memset(change.data(), 0, 16);
        std::memcpy(change.data(), level, std::strlen(level));
        FromServer(NetMsg_ChangeMap, change);
        EXPECT_EQ(Step(), 0) << level;
    }
    // the world of another level: the client leaves, and the server sees it go
    std::vector<uint8_t> world(kNetLenWorldState, 0);
    std::memcpy(world.data(), "Hills", 5);
    FromServer(NetMsg_WorldState, world);
    g.Use(g.clients[size_t(a)]);
    // The step still returns 1 here, because leaving starts with a ClientLeft message to the
    // server. The game ends for the client when the server's own ClientLeft comes back below.
    ASSERT_EQ(NetCli_ClientStep(0), 1);
    EXPECT_NE(Find(AtServer(), NetMsg_ClientLeft), nullptr);
    // the server's goodbye ends the step
    FromServer(NetMsg_ClientLeft, {});
    EXPECT_EQ(Step(), 0);
}

TEST_F(NetClient, OtherPlayersForTheChatAndTheVoiceLines) {
    // The records are filled by hand, without messages. One of these slots may be the local
    // player's, so the expectations below are worked out from me.
    for (int slot : {1, 7, 9}) {
        NetPlayers[size_t(slot)].state = NETPLR_ALIVE;
        NetCliPlayers[size_t(slot)].colour = slot;
        NetCliPlayers[size_t(slot)].voiceLine = slot == 7 ? 2 : 0;
        NetCliPlayers[size_t(slot)].voiceFlag = slot != 9;
        std::snprintf(NetCliPlayers[size_t(slot)].name, 16, "P%i", slot);
    }
    NetPlayers[size_t(me)].state = NETPLR_ALIVE;
    g.Use(g.clients[size_t(a)]);
    const char* names[16];
    int colours[16], numbers[16];
    const int n = NetCli_GetListOfOtherPlayers(names, colours, numbers);
    std::vector<int> got(numbers, numbers + n);
    std::vector<int> expected;
    for (int slot : {1, 7, 9}) {
        if (slot != me) {
            expected.push_back(slot);
        }
    }
    EXPECT_EQ(got, expected) << "every other player in use, the local one left out";
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(std::string(names[i]), "P" + std::to_string(numbers[i]));
        // The list gives 208 plus the colour even though SetUp switched ColorNames off; the
        // setting governs the log, not this list.
        EXPECT_EQ(colours[i], 208 + numbers[i]);
    }
    EXPECT_EQ(NetCli_PhoneSameChannelInUse(2), me == 7 ? 0 : 1);
    EXPECT_EQ(NetCli_PhoneSameChannelInUse(3), 0);
}

// A player without a network name of his own (joined from the command line before setting one) is
// "No Name" to the server and the others; his own tables show the same, as they do any name the
// server cuts or cleans.
TEST_F(NetClient, TheLocalPlayersOwnRowShowsTheNameTheOthersSee) {
    struct Case {
        const char* setting;
        const char* seen;
    };
    // Quotes and control characters are removed inside the name too, so A"l, a tab and x become
    // Alx. A name with nothing left becomes No Name.
    const Case cases[] = {
        {"", "No Name"}, {"   ", "No Name"}, {"\"\"", "No Name"},
        {"  Al ", "Al"}, {"A\"l\tx", "Alx"}, {"Me", "Me"},
    };
    NetPlayers[size_t(me)].state = NETPLR_DEAD;
    for (const Case& c : cases) {
        const std::string what = std::string("setting '") + c.setting + "'";
        StrCopyN(UserCfg.PlayerName, c.setting, sizeof UserCfg.PlayerName);
        g.Use(g.clients[size_t(a)]);
        // The setting goes to the server, which cleans it, keeps it and tells the other client.
        // The steps that follow give the message time for both trips.
        NetCli_SendLocPlayerInfo();
        g.Step(3);
        EXPECT_STREQ(NetSrvPlayers[size_t(me)].name, c.seen) << what << ": the server's record";
        // Draining also removes the message from b's queue, so the next case cannot find this
        // one's answer.
        const std::vector<GotMsg> toOther = g.DrainType(b, NetMsg_PlayerInfo);
        ASSERT_FALSE(toOther.empty()) << what;
        char othersSee[kNetNameSize];
        // The name field follows player, state, colour and the four score bytes, hence offset 7.
        // It has no sure NUL, so it is read through CleanNetName and not as a C string.
        CleanNetName(toOther.back().body.data() + 7, othersSee);
        EXPECT_STREQ(othersSee, c.seen) << what << ": what the other player sees";
        // the own row of the score table
        g.Use(g.clients[size_t(a)]);
        InitActiveColumns("NCRKDSP$");
        ASSERT_EQ(FillActiveColumns("t"), 1) << what;
        int own = -1;
        // The row order depends on the ranking, so the own row is found by its player. If none
        // matches, own stays -1 and the assertion stops before the cells are read.
        for (int r = 0; r < RatingRows(); r++) {
            if (RatingRowPlayer(r) == me) {
                own = r;
            }
        }
        ASSERT_GE(own, 0) << what;
        // Column 0 is the name, the first letter of the column string. Its cell begins with a
        // marker byte, 1 for the own row, and the text follows.
        const uint8_t* name = RatingRowCells(own) + RatingColumnOffset(0);
        EXPECT_EQ(name[0], 1) << what << ": marked as the own row";
        EXPECT_STREQ(reinterpret_cast<const char*>(name + 1), c.seen) << what << ": the own row";
    }
}

} // namespace
