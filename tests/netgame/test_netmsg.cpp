// Game message bodies: bit fields, packed layouts byte by byte, the type tables, the checks of
// received bodies, and what the local player's sends put on the wire.
#include "netgame/netgame.h"
#include "netgame/netmsg.h"
#include "world/hero/hero.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The layout written bit by bit, least significant bit first: the test's own writer.
struct Bits {
    std::vector<uint8_t> bytes;
    explicit Bits(size_t n) : bytes(n, 0) {}
    // Bit p goes to byte p / 8, bit p % 8, so bit 14 is bit 6 of byte 1. Zero bits are cleared as
    // well as ones set, which lets it write over any earlier contents. Value bits above the width
    // are ignored, and returning the object allows calls to be chained.
    Bits& Put(int position, int width, uint64_t value) {
        for (int i = 0; i < width; i++) {
            const int bit = position + i;
            if ((value >> i) & 1) {
                bytes[size_t(bit / 8)] |= uint8_t(1 << (bit % 8));
            } else {
                bytes[size_t(bit / 8)] &= uint8_t(~(1 << (bit % 8)));
            }
        }
        return *this;
    }
};

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) {
    return std::vector<uint8_t>(p, p + n);
}

TEST(NetBits, FieldsAreIndependentAndLeaveTheirNeighbours) {
    struct Case {
        int position, width;
        uint32_t value;
    };
    // The fields cover a single bit within a byte, 32 bits at position 5 that touch five bytes,
    // the uneven places used by shots, and a zero value, which must clear what was there.
    const Case cases[] = {{0, 14, 0x2ABC}, {14, 14, 0x1555}, {3, 1, 1},          {5, 32, 0xDEADBEEF},
                          {87, 12, 0xABC}, {99, 12, 0x123},  {7, 26, 0x3FFFFFF}, {40, 4, 0}};
    for (const Case& c : cases) {
        // With all zeros, all ones and a mixed pattern around the field, a neighbouring bit that
        // is wrongly set or cleared shows up in one of the runs.
        for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0xA5)}) {
            std::vector<uint8_t> got(16, fill);
            SetBitField(got.data(), c.position, c.width, c.value);
            Bits want(16);
            want.bytes.assign(16, fill);
            want.Put(c.position, c.width, c.value);
            EXPECT_EQ(got, want.bytes) << "field at " << c.position << " width " << c.width;
            EXPECT_EQ(GetBitField(got.data(), c.position, c.width), c.value) << c.position;
        }
    }
    // two 14-bit fields side by side read back on their own
    uint8_t b[4] = {};
    SetBitField(b, 0, 14, 0x3FFF);
    SetBitField(b, 14, 14, 0x0001);
    EXPECT_EQ(GetBitField(b, 0, 14), 0x3FFFu);
    EXPECT_EQ(GetBitField(b, 14, 14), 1u);
    SetBitField(b, 0, 14, 0);
    EXPECT_EQ(GetBitField(b, 14, 14), 1u);
    EXPECT_EQ(GetBitField(b, 0, 14), 0u);
}

TEST(NetBodies, PackedLayoutsByteByByte) {
    // a position: x 1/16, y 2/16, z 1/4 unit, heading 256 (1/16 turn), speed 7, voice on
    uint8_t pos[6];
    // By bytes: x is 1 in byte 0. y is 2 from bit 14, so its set bit is bit 15, the 0x80 of byte
    // 1. z is 1 from bit 28, the 0x10 of byte 3. Byte 5 holds direction 1 in its low half, speed 7
    // and the voice bit above it, together 0xF1.
    PackPos(pos, NetPos{0x1000, 0x2000, 0x4000, 256, 7, 1});
    EXPECT_EQ(Bytes(pos, 6), (std::vector<uint8_t>{0x01, 0x80, 0x00, 0x10, 0x00, 0xF1}));
    // a heading of 4095 is 0: (4095 + 8) >> 8 = 16 keeps no bit in 4
    PackPos(pos, NetPos{0, 0, 0, 4095, 0, 0});
    EXPECT_EQ(GetBitField(pos, 40, 4), 0u);
    // 4079 + 8 is 4087, and shifted by 8 that is still 15. Wrapping to 0 starts at heading 4088.
    PackPos(pos, NetPos{0, 0, 0, 4088 - 9, 0, 0});
    EXPECT_EQ(GetBitField(pos, 40, 4), 15u);

    struct PosCase {
        NetPos in;
    };
    // The first position fills x and z to their top bits while y lies below one wire step and
    // packs to 0. The second has odd low bits, which are lost on the way.
    const PosCase poss[] = {{{0x3FFF000, 0x0000FFF, 0x3FFC000, 2048, 3, 0}},
                            {{0x2ABCDEF, 0x1234567, 0x0123456, 100, 5, 1}}};
    for (const PosCase& c : poss) {
        PackPos(pos, c.in);
        Bits want(6);
        // Put keeps only the field's width, so a heading that rounds up to 16 would lose its top
        // bit here just as in the real packer.
        want.Put(0, 14, uint32_t(c.in.x) >> 12)
            .Put(14, 14, uint32_t(c.in.y) >> 12)
            .Put(28, 12, uint32_t(c.in.z) >> 14)
            .Put(40, 4, uint32_t(c.in.heading + 8) >> 8)
            .Put(44, 3, uint32_t(c.in.speed))
            .Put(47, 1, uint32_t(c.in.voice));
        EXPECT_EQ(Bytes(pos, 6), want.bytes);
        const NetPos back = UnpackPos(pos);
        // Coordinates come back rounded down to the wire step: x 0x2ABCDEF returns as 0x2ABC000.
        EXPECT_EQ(back.x, c.in.x & ~0xFFF);
        EXPECT_EQ(back.y, c.in.y & ~0xFFF);
        EXPECT_EQ(back.z, c.in.z & ~0x3FFF);
        EXPECT_EQ(back.heading, ((c.in.heading + 8) >> 8 & 15) << 8);
        EXPECT_EQ(back.speed, c.in.speed);
        EXPECT_EQ(back.voice, c.in.voice);
    }

    uint8_t shot[14];
    const NetBullet b{13, 8, 0x3FFFFFF, 0x1234567, 0x0ABCDEF, 4095, 1024};
    PackBullet(shot, b);
    Bits want(14);
    // The fields follow each other without gaps: 5 bits of shooter, 4 of kind, three coordinates
    // of 26 and two angles of 12, which makes 111 bits in 14 bytes.
    want.Put(0, 5, 13).Put(5, 4, 8).Put(9, 26, 0x3FFFFFF).Put(35, 26, 0x1234567).Put(61, 26, 0x0ABCDEF);
    want.Put(87, 12, 4095).Put(99, 12, 1024);
    EXPECT_EQ(Bytes(shot, 14), want.bytes);
    EXPECT_EQ(shot[13] & 0x80, 0) << "111 bits: the last bit stays clear";
    const NetBullet back = UnpackBullet(shot);
    EXPECT_EQ(
        std::vector<int32_t>({back.shooter, back.kind, back.x, back.y, back.z, back.heading, back.pitch}),
        std::vector<int32_t>({13, 8, 0x3FFFFFF, 0x1234567, 0x0ABCDEF, 4095, 1024}));

    // Filled with ones so that the comparison also proves that the two bits above the three 10-bit
    // counters are cleared.
    uint8_t score[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    PackScore(score, NetScore{999, 5, 1000});
    EXPECT_EQ(Bytes(score, 4), Bits(4).Put(0, 10, 999).Put(10, 10, 5).Put(20, 10, 999).bytes)
        << "counters stop at 999";

    uint8_t bag[5];
    PackBagRec(bag, NetBagRec{9, 2047, 1023, 512});
    // Kind, amount, x and y take 5, 11, 10 and 10 bits. That is 36 of the 40, with amount and x
    // tested at their largest values.
    EXPECT_EQ(Bytes(bag, 5), Bits(5).Put(0, 5, 9).Put(5, 11, 2047).Put(16, 10, 1023).Put(26, 10, 512).bytes);
    EXPECT_EQ(bag[4] & 0xF0, 0) << "the last 4 bits carry nothing";

    uint8_t mask[8];
    PutMask64(mask, 0x8000000100000003ull);
    // The lowest byte goes first: bits 0 and 1 make the 3 in byte 0, bit 32 the 1 in byte 4, and
    // bit 63 the 0x80 in byte 7.
    EXPECT_EQ(Bytes(mask, 8), (std::vector<uint8_t>{3, 0, 0, 0, 1, 0, 0, 0x80}));
    EXPECT_EQ(GetMask64(mask), 0x8000000100000003ull);
}

TEST(NetBodies, TypeTablesAreTheGames) {
    NetTypeMsg a[256], b[256];
    SetTypeMsgs(a, b);
    struct Case {
        int type;
        int32_t flagsA, flagsB;
        int length;
    };
    // The listed rows agree in both tables except types 19 and 25, which are -1 in the first one.
    // Types 0 and 15 are the ends of the range used for positions. A changed length here changes
    // what both sides expect on the wire.
    const Case cases[] = {
        {0, 0x980, 0x980, 6},      {15, 0x980, 0x980, 6},    {16, 0x20803, 0x20803, 14},
        {17, 0x20802, 0x20802, 2}, {18, 0x8810, 0x8810, 23}, {19, -1, 0x801, 32},
        {20, 0x803, 0x803, 4},     {21, 0x803, 0x803, 8},    {22, 0x802, 0x802, 8},
        {23, 0x8010, 0x8010, 17},  {24, 0x8090, 0x8090, 29}, {25, -1, 0x8010, 114},
        {26, 0x8090, 0x8090, 8},   {27, 0x8090, 0x8090, 19}, {28, 0x8010, 0x8010, 5},
        {29, 0x64, 0x64, 0},       {30, 0x70, 0x70, 0},      {31, 0x64, 0x64, 0},
        {32, 0x64, 0x64, 0},       {33, 0x70, 0x70, 0},      {34, -1, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a[c.type].flags, c.flagsA) << "type " << c.type;
        EXPECT_EQ(b[c.type].flags, c.flagsB) << "type " << c.type;
        // For an entry of -1, such as type 34, the length is not compared.
        if (c.flagsB != -1) {
            EXPECT_EQ(b[c.type].length, c.length) << "type " << c.type;
        }
    }
    // the transport takes them
    NetContext* ctx = Net_NewContext();
    // The current context is global, so the old one is kept and put back before the new one is
    // deleted.
    NetContext* old = Net_SetContext(ctx);
    std::atomic<uint32_t> ticks{1};
    // A result of 1 means the transport accepted the tables. It is given the address of ticks, so
    // the context must be deleted while ticks still exists.
    EXPECT_EQ(NetGame_Begin(16, &ticks), 1);
    Net_SetContext(old);
    Net_DeleteContext(ctx);
}

// What the local player's sends put into the transport (a local session hands them to the
// server side unchanged).
struct LocalSession : ::testing::Test {
    std::atomic<uint32_t> ticks{100};
    NetContext* ctx = nullptr;
    NetContext* old = nullptr;
    void SetUp() override {
        ctx = Net_NewContext();
        old = Net_SetContext(ctx);
        ASSERT_EQ(NetGame_Begin(16, &ticks), 1);
        ASSERT_EQ(Net_ExecCmd(NetCmd_Local, 0), 1);
        NetMsgHeader h;
        uint8_t buf[600];
        // Joining puts a message into the queue by itself. It has to be taken out here, because
        // Sent expects exactly one message for each send.
        while (NetS_Get(&h, buf, 600)) {
        } // the local player's arrival
        // The sends take the player number from this global, so 6 appears as the sender in the
        // expected bodies below.
        HeroData.playerIndex = 6;
    }
    // The old context is selected before ctx is deleted, so the current context does not point to
    // freed memory. The player index is global too and goes back to 0 for other tests.
    void TearDown() override {
        Net_SetContext(old);
        Net_DeleteContext(ctx);
        HeroData.playerIndex = 0;
    }
    // The one message the server side got: type and body.
    std::pair<int, std::vector<uint8_t>> Sent() {
        NetMsgHeader h;
        uint8_t buf[600];
        std::vector<std::pair<int, std::vector<uint8_t>>> got;
        // Reads everything that is waiting, so a send that produced two messages fails the count
        // and does not leave one behind for the next check.
        while (NetS_Get(&h, buf, 600)) {
            got.push_back({h.type, std::vector<uint8_t>(buf, buf + h.length)});
        }
        EXPECT_EQ(got.size(), 1u);
        // With nothing received the type is -1, which fails the caller's comparison; front() on an
        // empty vector would be undefined.
        return got.empty() ? std::pair<int, std::vector<uint8_t>>{-1, {}} : got.front();
    }
};

TEST_F(LocalSession, ChatLinesUpToTwentyCharactersAreShortOnesLongerOnesAreCut) {
    ASSERT_EQ(SendAMessage(255, "12345678901234567890"), 1);
    auto [type, body] = Sent();
    EXPECT_EQ(type, NetMsg_Message);
    // Sender, colour, 20 characters and a NUL make 23 bytes, so this is the longest line that fits
    // the short form.
    std::vector<uint8_t> want(23, 0);
    want[0] = 6;
    want[1] = 255;
    std::memcpy(want.data() + 2, "12345678901234567890", 20);
    EXPECT_EQ(body, want);

    ASSERT_EQ(SendAMessage(3, "123456789012345678901"), 1);
    std::tie(type, body) = Sent();
    EXPECT_EQ(type, NetMsg_Tagged);
    ASSERT_EQ(body.size(), 25u) << "21 characters travel as 'm' of length 25";
    EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + 3), (std::vector<uint8_t>{'m', 6, 3}));
    EXPECT_EQ(std::string(body.begin() + 3, body.begin() + 24), "123456789012345678901");
    EXPECT_EQ(body[24], 0);

    const std::string longLine(100, 'x');
    ASSERT_EQ(SendAMessage(16, longLine.c_str()), 1);
    std::tie(type, body) = Sent();
    // Tag, sender and colour take 3 bytes, and 80 characters and the NUL bring it to 84. The last
    // character is at byte 82.
    ASSERT_EQ(body.size(), 84u) << "cut at 80 characters";
    EXPECT_EQ(body[83], 0);
    EXPECT_EQ(body[82], 'x');
}

TEST_F(LocalSession, VotesShotsSoundsAndDeaths) {
    // A null level name is the vote to stay. It is sent at full length with an empty name field
    // and not as a shorter message.
    ASSERT_EQ(SendPlayerVote(nullptr, 2, 30, 9), 1);
    auto [type, body] = Sent();
    EXPECT_EQ(type, NetMsg_Tagged);
    ASSERT_EQ(body.size(), 21u) << "stay here is a whole vote";
    EXPECT_EQ(body[0], 'v');
    EXPECT_EQ(body[1], 6);
    EXPECT_EQ(body[2], 0);

    ASSERT_EQ(SendPlayerVote("Canyon1234567890", 1, 10, 17), 1);
    std::tie(type, body) = Sent();
    std::vector<uint8_t> want(21, 0);
    want[0] = 'v';
    want[1] = 6;
    // The name has 16 characters and its field 16 bytes, from 2 to 17. The last byte must stay
    // zero, so only 15 characters are kept.
    std::memcpy(want.data() + 2, "Canyon123456789", 15);
    want[18] = 1;
    want[19] = 10;
    want[20] = 17;
    EXPECT_EQ(body, want) << "the level name is cut at 15 characters and ends at byte 17";

    const int32_t origin[3] = {0x7FFFFFF, 0x10000, 0x20000};
    // Angles wrap in a turn of 4096: heading 4097 becomes 1 and pitch -1 becomes 4095. The x of
    // 0x7FFFFFF needs 27 bits and must end as 0x3FFFFFF, without spilling into y.
    ASSERT_EQ(SendABullet(7, 4097, -1, origin), 1);
    std::tie(type, body) = Sent();
    EXPECT_EQ(type, NetMsg_Bullet);
    Bits shot(14);
    shot.Put(0, 5, 6).Put(5, 4, 7).Put(9, 26, 0x3FFFFFF).Put(35, 26, 0x10000).Put(61, 26, 0x20000);
    shot.Put(87, 12, 1).Put(99, 12, 4095);
    EXPECT_EQ(body, shot.bytes);

    ASSERT_EQ(SendASound(4), 1);
    std::tie(type, body) = Sent();
    EXPECT_EQ(type, NetMsg_Sound);
    EXPECT_EQ(body, (std::vector<uint8_t>{6, 4}));

    ASSERT_EQ(SendLocPlayerDead(2, 0, 0x1000, 0x2000, 0x4000, 3, 1500), 1);
    std::tie(type, body) = Sent();
    EXPECT_EQ(type, NetMsg_PlayerDead);
    Bits death(19);
    // The position starts at bit 24, after three whole bytes, and the bag at bit 72 with 5 bits of
    // weapon and 11 of amount. The score bytes from 11 on stay zero in what the client sends.
    death.Put(0, 8, 6).Put(8, 8, 2).Put(16, 8, 0);
    death.Put(24, 14, 1).Put(38, 14, 2).Put(52, 12, 1); // heading, speed, voice 0
    death.Put(72, 5, 3).Put(77, 11, 1500);
    EXPECT_EQ(body, death.bytes);
}

TEST(NetBodies, NamesAreCleanedAsTheServerKeepsThem) {
    struct Case {
        std::string field, want;
    };
    // The control character case is split into several literals because a hex escape takes in
    // every hex digit after it: written together, \x07B would be read as one character.
    const Case cases[] = {
        {std::string("  \"Ab\"  "), "Ab"},
        {"", "No Name"},
        {std::string("   \t  "), "No Name"},
        {"\"\"", "No Name"},
        {std::string("A\x07"
                     "B\x1F"
                     "C"),
         "ABC"},
        {"0123456789ABCDEFGH", "0123456789ABCDE"}, // 16 bytes, no NUL: cut at 15
        {"\xA0\xA1 \xA2", "\xA0\xA1 \xA2"},        // letters of the code page stay
    };
    for (const Case& c : cases) {
        uint8_t field[16] = {};
        // Copies at most the 16 bytes of the wire field. The 18-character case thus fills it with
        // no NUL, and the cleaner must stop by itself at 15.
        std::memcpy(field, c.field.data(), std::min(c.field.size(), size_t(16)));
        char out[16];
        CleanNetName(field, out);
        EXPECT_EQ(std::string(out), c.want) << "'" << c.field << "'";
    }
}

TEST(NetBodies, ReceivedBodiesAreCheckedBeforeUse) {
    // player info
    uint8_t info[29] = {};
    info[0] = 5;
    info[1] = 1;
    // A wrong colour is corrected to 0 and the message is kept, while a wrong slot or state makes
    // the whole body refused.
    info[2] = 200;
    std::memset(info + 7, 'N', 16); // no NUL in the field
    NetPlayerInfoBody p;
    ASSERT_TRUE(ReadPlayerInfo(info, 29, &p));
    EXPECT_EQ(p.colour, 0) << "a colour outside 0..15 is 0";
    EXPECT_EQ(std::string(p.name), std::string(15, 'N')) << "a name ends within its field";
    info[0] = 16;
    EXPECT_FALSE(ReadPlayerInfo(info, 29, &p)) << "slot 16";
    // Put back to a valid slot, so that the refusals in the loop come from the state alone. Only 1
    // and 2 are states on the wire.
    info[0] = 5;
    for (uint8_t state : {uint8_t(0), uint8_t(3), uint8_t(255)}) {
        info[1] = state;
        EXPECT_FALSE(ReadPlayerInfo(info, 29, &p)) << "state " << int(state);
    }
    // The state is valid again here, which leaves the missing byte as the one reason to refuse.
    info[1] = 2;
    EXPECT_FALSE(ReadPlayerInfo(info, 28, &p)) << "short body";

    // world state
    uint8_t world[114] = {};
    std::memset(world, 'L', 16);
    // Skill and energy out of range are brought down to their limits, 7 to 2 and 99 to 50, and the
    // world is still accepted.
    world[32] = 7;
    world[33] = 99;
    // Bag records of 5 bytes start at byte 34, and 16 of them end exactly at 114. A bad kind
    // empties only its own record; the next one, at byte 39, is read as usual.
    PackBagRec(world + 34, NetBagRec{31, 100, 5, 6});
    PackBagRec(world + 39, NetBagRec{4, 300, 7, 8});
    NetWorldStateBody w;
    ASSERT_TRUE(ReadWorldState(world, 114, &w));
    EXPECT_EQ(std::string(w.level), std::string(15, 'L'));
    EXPECT_EQ(w.skill, 2);
    EXPECT_EQ(w.energy, 50);
    EXPECT_EQ(w.bags[0].kind, kNetNoBag) << "a bag kind above 10 is no bag";
    EXPECT_EQ(w.bags[0].amount, 0);
    EXPECT_EQ(w.bags[1].kind, 4);
    EXPECT_EQ(w.bags[1].amount, 300);
    EXPECT_EQ(w.bags[1].x, 7);
    EXPECT_FALSE(ReadWorldState(world, 113, &w));

    // chat
    uint8_t chat[84] = {};
    chat[0] = 3;
    chat[1] = 200;
    // The 21st letter falls on the byte meant for the NUL, so the reader must end the text itself
    // after 20 characters.
    std::memset(chat + 2, 'T', 21);
    NetChatBody t;
    ASSERT_TRUE(ReadChat(NetMsg_Message, chat, 23, &t));
    EXPECT_EQ(std::string(t.text), std::string(20, 'T'));
    chat[0] = 16;
    EXPECT_FALSE(ReadChat(NetMsg_Message, chat, 23, &t)) << "sender 16";
    // The same buffer now becomes the long form, where byte 0 is the tag and the sender moves to
    // byte 1.
    chat[0] = 'm';
    chat[1] = 2;
    chat[2] = 4;
    std::memset(chat + 3, 'U', 81);
    ASSERT_TRUE(ReadChat(NetMsg_Tagged, chat, 84, &t));
    EXPECT_EQ(std::string(t.text), std::string(80, 'U'));
    // Three bytes of a 10-byte message are the header, so 7 letters remain, although the buffer
    // has more of them behind.
    ASSERT_TRUE(ReadChat(NetMsg_Tagged, chat, 10, &t));
    EXPECT_EQ(std::string(t.text), std::string(7, 'U')) << "the text ends where the message ends";
    // The allowed lengths lie between these two refusals: 85 is one more than the largest body,
    // and 3 is a header without any text.
    EXPECT_FALSE(ReadChat(NetMsg_Tagged, chat, 85, &t));
    EXPECT_FALSE(ReadChat(NetMsg_Tagged, chat, 3, &t));

    // votes
    uint8_t vote[21] = {'v', 4, 'M', 'a', 'p', '2'};
    vote[18] = 2;
    vote[19] = 50;
    vote[20] = 60;
    NetVoteBody v;
    EXPECT_TRUE(ReadVote(vote, 21, &v));
    EXPECT_EQ(std::string(v.level), "Map2");
    struct Bad {
        int at;
        uint8_t value;
    };
    // Each entry spoils one byte of a good vote: skill above 2, energy above 50, bonus below or
    // above its range, a level name that does not end by byte 17, sender 16, and the wrong tag.
    // Unlike the world state, nothing is corrected here; the vote is refused.
    for (Bad bad :
         {Bad{18, 3}, Bad{19, 51}, Bad{20, 2}, Bad{20, 61}, Bad{17, 'x'}, Bad{1, 16}, Bad{0, 'm'}}) {
        // Starts from the good vote each time, so a refusal can be traced to the one changed byte.
        uint8_t copy[21];
        std::memcpy(copy, vote, 21);
        copy[bad.at] = bad.value;
        EXPECT_FALSE(ReadVote(copy, 21, &v)) << "byte " << bad.at << " = " << int(bad.value);
    }
    EXPECT_FALSE(ReadVote(vote, 20, &v));

    // sounds and shots
    int player = -1, sound = -1;
    // The first pair has the highest slot and the highest sound, 15 and 6. The others go one
    // beyond in the slot and in the sound.
    const uint8_t s1[2] = {15, 6}, s2[2] = {16, 0}, s3[2] = {1, 7};
    EXPECT_TRUE(ReadSound(s1, 2, &player, &sound));
    EXPECT_EQ(sound, 6);
    EXPECT_FALSE(ReadSound(s2, 2, &player, &sound));
    EXPECT_FALSE(ReadSound(s3, 2, &player, &sound));
    uint8_t shot[14];
    NetBullet nb;
    // The kind field is 4 bits wide, so 0 to 15 covers all it can carry. Kinds 0, 3 and 12 to 15
    // must be refused.
    for (int kind = 0; kind < 16; kind++) {
        PackBullet(shot, NetBullet{2, kind, 0, 0, 0, 0, 0});
        EXPECT_EQ(ReadBullet(shot, 14, &nb), kind == 1 || kind == 2 || (kind >= 4 && kind <= 11)) << kind;
    }
    // The shooter field has 5 bits and can hold up to 31, so the width alone does not keep a
    // number out of range away from the 16 slots.
    PackBullet(shot, NetBullet{16, 1, 0, 0, 0, 0, 0});
    EXPECT_FALSE(ReadBullet(shot, 14, &nb)) << "shooter 16";

    // deaths
    uint8_t death[19] = {7, 2, 0};
    // Weapon 20 fits its 5-bit field but names no bag. The death itself still counts, and the
    // amount of 5 is dropped along with the weapon.
    PackDeathBag(death + 9, 20, 5);
    NetDeathBody d;
    ASSERT_TRUE(ReadDeath(death, 19, &d));
    EXPECT_EQ(d.weapon, kNetNoBag) << "weapon 10 or more: no bag";
    EXPECT_EQ(d.amount, 0);
    death[0] = 16;
    EXPECT_FALSE(ReadDeath(death, 19, &d));
}

} // namespace
