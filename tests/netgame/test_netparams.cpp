// Server parameters, votes for the next mission, and the join password's challenge and answer.
#include "netgame/netgame.h"
#include "netgame/netmsg.h"
#include "tests/netgame/netgame_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The vote tests write player records into NetSrvPlayers, pass raw 21-byte votes to
// NetSrv_PlayerAcceptVote, then read the stored votes back or let NetSrv_PlayersWantsChanges count
// them against the running mission. The password tests play both ends of a join: the server hands
// out a challenge, the client turns it into a 32-byte answer, and the server is asked again with
// it. The last one does this through contexts on the in-memory link. Records, parameters and the
// server's password outlive a test, so vote cases start with SetUp and passwords are set before
// use.
struct Votes : ::testing::Test {
    void SetUp() override {
        std::atomic<uint32_t> ticks{0};
        NetSrv_ServerInitPlayData(&ticks, 1, 10, 17, 0);
        NetSrv_Set_AllowVotes(1);
        TakeReports();
    }
    static void Player(int slot, const char* name) {
        NetSrvPlayers[slot].state = 1;
        std::strcpy(NetSrvPlayers[slot].name, name);
    }
    // The name sits in bytes 2 to 17 and is copied without its terminator, so the zero fill ends
    // it; level must have at most 15 characters. Skill, energy and bonus time follow in one byte
    // each.
    static std::vector<uint8_t> VoteBody(const char* level, int skill, int energy, int bonus) {
        std::vector<uint8_t> b(21, 0);
        b[0] = 'v';
        b[1] = 9; // whatever the voter claims, the sender counts
        std::memcpy(b.data() + 2, level, std::strlen(level));
        b[18] = uint8_t(skill);
        b[19] = uint8_t(energy);
        b[20] = uint8_t(bonus);
        return b;
    }
    static void Vote(int slot, const char* level, int skill = 1, int energy = 10, int bonus = 17) {
        std::vector<uint8_t> b = VoteBody(level, skill, energy, bonus);
        NetSrv_PlayerAcceptVote(b.data(), slot, 21, CaptureReport);
    }
    static NetGameDesc Now(const char* level, int skill = 1, int energy = 10, int bonus = 17) {
        NetGameDesc d{};
        std::strcpy(d.level, level);
        d.skill = skill;
        d.energy = energy;
        d.bonusTime = bonus;
        return d;
    }
};

// Two of three is more than half, two of four only half. The first name voted for decides: Alpha,
// Beta, Beta changes nothing although Beta has two of three. A stay or a missing vote also holds
// back Map2 at two of three, whereas a third vote for Map3 does not.
TEST_F(Votes, AStrictMajorityOfAllPlayersForTheFirstNameChangesTheMission) {
    struct Case {
        const char* what;
        std::vector<const char*> votes; // one per player; "" votes to stay, null has not voted
        bool change;
        const char* level;
    };
    const Case cases[] = {
        {"Map2, MAP2, Map3: two of three", {"Map2", "MAP2", "Map3"}, true, "Map2"},
        {"Alpha, Beta, Beta: the first group has one of three", {"Alpha", "Beta", "Beta"}, false, ""},
        {"one stays", {"Map2", "Map2", ""}, false, ""},
        {"one has not voted", {"Map2", "Map2", nullptr}, false, ""},
        {"two of four is no majority", {"Map2", "Map2", "Map3", "Map3"}, false, ""},
        {"a single player", {"Map7"}, true, "Map7"},
    };
    for (const Case& c : cases) {
        // Without a fresh start the four players of the fifth case would still count in the last
        // one, and Map7 would have one vote of four.
        SetUp();
        for (size_t i = 0; i < c.votes.size(); i++) {
            Player(int(i), "P");
            if (c.votes[i]) {
                Vote(int(i), c.votes[i]);
            }
        }
        NetGameDesc now = Now("Home"), wanted{};
        EXPECT_EQ(NetSrv_PlayersWantsChanges(&now, &wanted), c.change ? 1 : 0) << c.what;
        if (c.change) {
            EXPECT_EQ(Stricmp_(wanted.level, c.level), 0) << c.what << ": " << wanted.level;
        }
    }
    SetUp();
    EXPECT_EQ(NetSrv_PlayersWantsChanges(nullptr, nullptr), 0) << "no players";
}

// Only the two Map2 votes enter the averages. Half the number of voters is added before the
// integer division, so 15.5 becomes 16; with the Map3 vote included the energy would be (31 + 1) /
// 3 = 10.
TEST_F(Votes, TheResultAveragesTheWinnersParametersRounded) {
    Player(0, "A");
    Player(1, "B");
    Player(2, "C");
    Vote(0, "Map2", 1, 10, 3);
    Vote(1, "map2", 2, 21, 60);
    Vote(2, "Map3", 0, 0, 30);
    NetGameDesc now = Now("Home"), wanted{};
    ASSERT_EQ(NetSrv_PlayersWantsChanges(&now, &wanted), 1);
    EXPECT_EQ(wanted.skill, 2) << "(1 + 2 + 1) / 2";
    EXPECT_EQ(wanted.energy, 16) << "(10 + 21 + 1) / 2";
    EXPECT_EQ(wanted.bonusTime, 32) << "(3 + 60 + 1) / 2";
    // the running mission with the same parameters is no change; other parameters are
    SetUp();
    Player(0, "A");
    Vote(0, "HOME", 1, 10, 17);
    now = Now("Home");
    EXPECT_EQ(NetSrv_PlayersWantsChanges(&now, &wanted), 0);
    Vote(0, "HOME", 1, 11, 17);
    EXPECT_EQ(NetSrv_PlayersWantsChanges(&now, &wanted), 1);
}

TEST_F(Votes, BadVotesAreDroppedAndTheOldOneStays) {
    Player(4, "Vova");
    Vote(4, "Map2", 2, 50, 60);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Vote: 'Vova' wants Map2 skill:2 en:50 bon:60\n"});
    // Each of these four votes breaks one limit only: energy 51 is over 50, skill 3 over 2, bonus
    // time 2 under 3 and 61 over 60.
    Vote(4, "Map3", 1, 51, 17);
    Vote(4, "Map3", 3, 10, 17);
    Vote(4, "Map3", 1, 10, 2);
    Vote(4, "Map3", 1, 10, 61);
    std::vector<uint8_t> unterminated = VoteBody("Map3", 1, 10, 17);
    std::memset(unterminated.data() + 2, 'x', 16);
    NetSrv_PlayerAcceptVote(unterminated.data(), 4, 21, CaptureReport);
    // This body has its full 21 bytes; only the length passed next is short. For slot 5 it goes in
    // whole, so there the missing player is the reason for the refusal.
    std::vector<uint8_t> shortBody = VoteBody("Map3", 1, 10, 17);
    NetSrv_PlayerAcceptVote(shortBody.data(), 4, 20, CaptureReport);
    NetSrv_PlayerAcceptVote(shortBody.data(), 5, 21, CaptureReport); // no record
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_STREQ(NetSrvPlayers[4].voteLevel, "Map2");
    EXPECT_EQ(NetSrvPlayers[4].voteEnergy, 50);
    Vote(4, "");
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Vote: 'Vova' wants stay here\n"});
    EXPECT_STREQ(NetSrvPlayers[4].voteLevel, "");
    // votes not allowed: nothing is stored; switching them off forgets the votes cast
    Vote(4, "Map2");
    NetSrv_Set_AllowVotes(0);
    EXPECT_STREQ(NetSrvPlayers[4].voteLevel, "");
    Vote(4, "Map5");
    EXPECT_STREQ(NetSrvPlayers[4].voteLevel, "");
    EXPECT_EQ(NetSrv_Get_AllowVotes(), 0);
    NetSrv_Set_AllowVotes(1);
}

// Results are exactly -1, 0 or 1. The last case fixes the direction of folding: '[' is 0x5B, below
// 'a' (0x61) but above 'A' (0x41), so -1 needs letters lowered, not raised. Bytes 0x80 and 0xA0,
// two cases of one Cyrillic letter in CP866, stay different.
TEST(NetParams, NamesCompareIgnoringTheCaseOfLatinLettersOnly) {
    struct Case {
        const char *a, *b;
        int want;
    };
    const Case cases[] = {{"Map2", "MAP2", 0}, {"abc", "abd", -1},   {"b", "A", 1},       {"", "a", -1},
                          {"ab", "a", 1},      {"\x80", "\xA0", -1}, {"\xA0", "\x80", 1}, {"[", "a", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Stricmp_(c.a, c.b), c.want) << c.a << " / " << c.b;
    }
}

TEST(NetParams, NewGamesTakeOnlyParametersInRange) {
    std::atomic<uint32_t> ticks{77};
    NetSrv_ServerInitPlayData(&ticks, 2, 0, 3, 1);
    EXPECT_EQ(ticks.load(), 0u) << "a new game starts the clock at 0";
    EXPECT_EQ(NetSrv_Get_SkillLevel(), 2);
    EXPECT_EQ(NetSrv_Get_EnergyValue(), 0);
    EXPECT_EQ(NetSrv_Get_BonusRegenerationTime(), 3);
    EXPECT_EQ(NetSrv_Get_PhoneEnabled(), 1);
    // Each parameter is checked by itself: these three are out of range and keep their old values,
    // yet the phone flag is taken. In the next call only -1 is refused.
    NetSrv_ServerInitPlayData(&ticks, 3, 51, 61, 0);
    EXPECT_EQ(NetSrv_Get_SkillLevel(), 2);
    EXPECT_EQ(NetSrv_Get_EnergyValue(), 0);
    EXPECT_EQ(NetSrv_Get_BonusRegenerationTime(), 3);
    EXPECT_EQ(NetSrv_Get_PhoneEnabled(), 0);
    NetSrv_ServerInitPlayData(&ticks, -1, 50, 60, 0);
    EXPECT_EQ(NetSrv_Get_SkillLevel(), 2);
    EXPECT_EQ(NetSrv_Get_EnergyValue(), 50);
    EXPECT_EQ(NetSrv_Get_BonusRegenerationTime(), 60);
    NetSrv_ServerInitPlayData(&ticks, 1, 10, 17, 0);
}

// ---- the join password ----

struct Join {
    // In an answer the first 16 bytes repeat the challenge; a request left blank carries no answer
    // and gets a challenge.
    uint8_t data[32] = {};
    uint8_t challenge[16] = {};
    // Returns 2 when a challenge was written, 1 when the client is let in and 0 when it is
    // refused.
    int Ask(const char* address) { return NetSrv_AllowConnect(address, data, challenge); }
};

TEST(NetPassword, TheRightAnswerToAFreshChallengeLetsInOnce) {
    NetSrv_SetPassword("secret");
    NetCli_SetJoinPassword("secret");
    Join j;
    ASSERT_EQ(j.Ask("\x20MEM:100"), 2) << "no answer yet: a challenge";
    uint8_t first[16];
    std::memcpy(first, j.challenge, 16);
    EXPECT_EQ(j.Ask("\x20MEM:100"), 2);
    EXPECT_EQ(std::memcmp(first, j.challenge, 16), 0) << "a repeated request gets the same challenge";
    NetCli_AnswerChallenge(j.challenge, j.data);
    EXPECT_EQ(std::memcmp(j.data, j.challenge, 16), 0) << "the answer names its challenge";
    const std::string wire(reinterpret_cast<const char*>(j.data), 32);
    EXPECT_EQ(wire.find("secret"), std::string::npos);
    // This refusal does not use up the challenge: the same answer from the right address still
    // succeeds on the next line.
    EXPECT_EQ(j.Ask("\x20MEM:101"), 0) << "another address has no such challenge";
    EXPECT_EQ(j.Ask("\x20MEM:100"), 1);
    EXPECT_EQ(j.Ask("\x20MEM:100"), 0) << "a replayed answer is refused";
    // the next attempt gets a new challenge
    Join k;
    ASSERT_EQ(k.Ask("\x20MEM:100"), 2);
    EXPECT_NE(std::memcmp(first, k.challenge, 16), 0);
}

// Two empty passwords match, but an empty server password still demands an answer: the first Ask
// returns 2 in every case. The two 34-character passwords differ in their last character alone.
TEST(NetPassword, WrongEmptyAndChangedPasswords) {
    struct Case {
        const char *server, *client;
        int want;
    };
    const Case cases[] = {
        {"secret", "Secret", 0},
        {"secret", "", 0},
        {"", "", 1},
        {"", "x", 0},
        {"secret", "secret", 1},
        {"a", "a\x01", 0},
        // passwords longer than 31 characters count to their end
        {"0123456789012345678901234567890123", "0123456789012345678901234567890124", 0},
    };
    for (const Case& c : cases) {
        NetSrv_SetPassword(c.server);
        NetCli_SetJoinPassword(c.client);
        Join j;
        ASSERT_EQ(j.Ask("\x20MEM:7"), 2);
        NetCli_AnswerChallenge(j.challenge, j.data);
        EXPECT_EQ(j.Ask("\x20MEM:7"), c.want) << "'" << c.server << "' / '" << c.client << "'";
    }
    // answers to challenges made before a password change count no more
    NetSrv_SetPassword("old");
    NetCli_SetJoinPassword("new");
    Join j;
    ASSERT_EQ(j.Ask("\x20MEM:8"), 2);
    NetCli_AnswerChallenge(j.challenge, j.data);
    // The answer was made with "new", the server's password from here on, so the refusal comes
    // from the old challenge no longer counting, not from a wrong password.
    NetSrv_SetPassword("new");
    EXPECT_EQ(j.Ask("\x20MEM:8"), 0);
    // keys differ per password; the same password gives the same key
    uint8_t a[32], b[32], c[32];
    NetSrv_EncodePasswordTo(a, "pass");
    NetSrv_EncodePasswordTo(b, "pass");
    NetSrv_EncodePasswordTo(c, "pasS");
    EXPECT_EQ(std::memcmp(a, b, 32), 0);
    EXPECT_NE(std::memcmp(a, c, 32), 0);
    NetSrv_SetPassword("");
}

TEST(NetPassword, ClientsJoinOnlyWithTheServersPassword) {
    struct Case {
        const char* client;
        NetRole role;     // the client's role in the end
        std::string text; // its last status text
    };
    const Case cases[] = {{"Mellon", NetRole_Client, ""},
                          {"mellon", NetRole_None, NetType_Fmt(3)},
                          {"", NetRole_None, NetType_Fmt(3)}};
    for (const Case& k : cases) {
        GameNet g;
        g.StartServer();
        NetContext* c = Net_NewContext();
        g.clients.push_back(c);
        g.Use(c);
        ASSERT_EQ(NetGame_Begin(16, &g.ticks), 1);
        NetCli_SetJoinPassword(k.client);
        // The client's context is current here, yet the server checks against this password: it is
        // shared by the contexts, not kept in each.
        NetSrv_SetPassword("Mellon");
        MemLink_Install(g.link, NetDrv_UDP, 100, 1);
        ASSERT_EQ(Net_ExecCmd(NetCmd_Client, NetDrv_UDP), 1);
        std::string text;
        for (int i = 0; i < 40; i++) {
            g.Step();
            for (const GotMsg& m : g.Drain(0)) {
                if (m.type == NetMsg_Text) {
                    // The last byte, the text's terminator, is left out, so the body must not be
                    // empty. Each text replaces the one before.
                    text.assign(m.body.begin(), m.body.end() - 1);
                }
            }
        }
        g.Use(c);
        EXPECT_EQ(Net_State(), k.role) << "'" << k.client << "'";
        EXPECT_EQ(text, k.text) << "'" << k.client << "'";
        g.Use(g.server);
        EXPECT_EQ(g.server->clientsInSession, k.role == NetRole_Client ? 1 : 0);
    }
    NetSrv_SetPassword("");
}

} // namespace
