// The game's network messages: type tables, bit fields, packed bodies, received-body checks and
// the local player's sends.
#include "netgame/netmsg.h"

#include "common/bytes.h"
#include "world/hero/hero.h"

#include <algorithm>
#include <cstring>

// Converts between the structs the game works with and the byte bodies that travel between client
// and server. Bit fields form the lowest layer, and the pack and unpack pairs lay out positions,
// scores, shots and bags on top of them. The Read functions check a received body and hand over a
// struct, to be used only when they return true. The Send functions build a body for the local
// player in NetMsgBuf and pass it to NetC_Put. That buffer is shared, so each send overwrites
// whatever body it held.
uint8_t NetMsgBuf[kNetMaxPayload];

namespace {

constexpr int kMask26 = 0x3FFFFFF;

// The bytes a field of width bits at position touches (at most 5).
int FieldBytes(int position, int width) {
    // Counts from the first bit's place within its byte and rounds up: position 35, width 26 gives
    // (3 + 26 + 7) / 8 = 4 bytes. A 32-bit field starting at bit 7 needs 5, which is why the
    // accumulators below are 64 bits wide.
    return ((position & 7) + width + 7) / 8;
}

int Own() {
    return HeroData.playerIndex;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return std::min(std::max(v, lo), hi);
}

// The flag words of the game's types. Positions keep only the newest per player and are dropped
// first; shots and sounds the server's transport relays by itself; the events that must arrive
// are guaranteed without a delivery confirmation; voice travels in short variable-length bodies.
constexpr int32_t kPositionFlags = NTF_ToPlayers | NTF_LatestOnly | NTF_OwnTime;
constexpr int32_t kRelayed = NTF_Relay | NTF_ToPlayers;
constexpr int32_t kEvent = NTF_Guaranteed | NTF_NoConfirm;
constexpr int32_t kTimedEvent = kEvent | NTF_OwnTime;
constexpr int32_t kVoice = NTF_VarLength | NTF_ShortLength;

// Which tables a type enters: A holds what clients send, B what the server sends.
enum : uint8_t { kTableA = 1, kTableB = 2, kBothTables = kTableA | kTableB };

// Flags and length are the same in each table a type enters; only the tables mask separates what
// clients may send from what the server sends.
struct TypeRow {
    uint8_t type;
    uint8_t tables;
    int32_t flags;
    uint16_t length; // 0: variable
};
// One row per type after the players' positions, in type order.
constexpr TypeRow kTypeRows[] = {
    {NetMsg_Bullet, kBothTables, kRelayed | NetDropPriority(3), kNetLenBullet},
    {NetMsg_Sound, kBothTables, kRelayed | NetDropPriority(2), kNetLenSound},
    {NetMsg_Message, kBothTables, kEvent | NTF_ToPlayers, kNetLenMessage},
    {NetMsg_Pings, kTableB, NTF_ToPlayers | NetDropPriority(1), kNetLenPings},
    {NetMsg_BagStates, kBothTables, NTF_ToPlayers | NetDropPriority(3), kNetLenBagStates},
    {NetMsg_BonusStates, kBothTables, NTF_ToPlayers | NetDropPriority(3), kNetLenBonusStates},
    {NetMsg_TreeStates, kBothTables, NTF_ToPlayers | NetDropPriority(2), kNetLenTreeStates},
    {NetMsg_ChangeMap, kBothTables, kEvent, kNetLenChangeMap},
    {NetMsg_PlayerInfo, kBothTables, kTimedEvent, kNetLenPlayerInfo},
    {NetMsg_WorldState, kTableB, kEvent, kNetLenWorldState},
    {NetMsg_PlayerBorn, kBothTables, kTimedEvent, kNetLenPlayerBorn},
    {NetMsg_PlayerDead, kBothTables, kTimedEvent, kNetLenPlayerDead},
    {NetMsg_PlayerLeft, kBothTables, kEvent, kNetLenPlayerLeft},
    {NetMsg_PhoneNear, kBothTables, kVoice | NetDropPriority(4), 0},
    {NetMsg_PhoneChannel, kBothTables, kVoice | NTF_Guaranteed, 0},
    {NetMsg_PhoneSpare1, kBothTables, kVoice | NetDropPriority(4), 0},
    {NetMsg_PhoneSpare2, kBothTables, kVoice | NetDropPriority(4), 0},
    {NetMsg_Tagged, kBothTables, kVoice | NTF_Guaranteed, 0},
};
// Evaluated at compile time: row i must hold type NetMsg_Bullet + i, so a swapped, repeated or
// skipped row stops the build.
constexpr bool RowsFollowTypes() {
    for (size_t i = 0; i < std::size(kTypeRows); i++) {
        if (size_t(kTypeRows[i].type) != NetMsg_Bullet + i) {
            return false;
        }
    }
    return true;
}
static_assert(NetMsg_Bullet == NetMsg_PlayerPos + kNetPlayers,
              "the positions' types come first, one per player");
static_assert(RowsFollowTypes(), "a row for every type from the shots on, in type order");

} // namespace

// Bits count from the lowest bit of the first byte upwards. Position 14, width 14 starts at byte
// 1, gathers 3 bytes, shifts right by 6 and keeps the low 14 bits. Width may be at most 32.
uint32_t GetBitField(const uint8_t* data, int position, int width) {
    const uint8_t* p = data + position / 8;
    uint64_t acc = 0;
    // Reads no byte beyond those the field touches, so a field at the end of a body stays inside
    // it.
    for (int i = 0; i < FieldBytes(position, width); i++) {
        acc |= uint64_t(p[i]) << (8 * i);
    }
    const uint64_t mask = (uint64_t(1) << width) - 1;
    return uint32_t((acc >> (position & 7)) & mask);
}

// Reads the touched bytes, replaces the field's bits and writes them back, so neighbouring fields
// survive and may be set in any order. Bits that no field covers keep their old content unless the
// caller clears them.
void SetBitField(uint8_t* data, int position, int width, uint32_t value) {
    uint8_t* p = data + position / 8;
    const int n = FieldBytes(position, width);
    uint64_t acc = 0;
    for (int i = 0; i < n; i++) {
        acc |= uint64_t(p[i]) << (8 * i);
    }
    const int shift = position & 7;
    const uint64_t mask = ((uint64_t(1) << width) - 1) << shift;
    // Value bits above the width are cut off rather than spilling into the next field: 9 in a
    // 3-bit field is stored as 1.
    acc = (acc & ~mask) | ((uint64_t(value) << shift) & mask);
    for (int i = 0; i < n; i++) {
        p[i] = uint8_t(acc >> (8 * i));
    }
}

// The six fields fill exactly 48 bits, so the body needs no clearing first. x and y lose their low
// 12 bits and z its low 14, which leaves 26-bit coordinates in coarse steps.
void PackPos(uint8_t* body, const NetPos& p) {
    SetBitField(body, 0, 14, uint32_t(p.x) >> 12);
    SetBitField(body, 14, 14, uint32_t(p.y) >> 12);
    SetBitField(body, 28, 12, uint32_t(p.z >> 14));
    SetBitField(body, 40, 4, uint32_t(p.heading + 8) >> 8);
    SetBitField(body, 44, 3, uint32_t(p.speed));
    SetBitField(body, 47, 1, uint32_t(p.voice));
}

// Coordinates come back at the lower edge of their step: an x of 10000 is sent as 2 and returns as
// 8192. Headings return as multiples of 256, from 0 to 3840.
NetPos UnpackPos(const uint8_t* body) {
    NetPos p;
    p.x = int32_t(GetBitField(body, 0, 14) << 12);
    p.y = int32_t(GetBitField(body, 14, 14) << 12);
    p.z = int32_t(GetBitField(body, 28, 12) << 14);
    p.heading = int32_t(GetBitField(body, 40, 4) << 8);
    p.speed = int32_t(GetBitField(body, 44, 3));
    p.voice = int32_t(GetBitField(body, 47, 1));
    return p;
}

void PackScore(uint8_t* body, const NetScore& s) {
    SetBitField(body, 30, 2, 0); // the spare bits carry nothing
    // Clamping comes before packing because a ten-bit field would wrap: 1030 would arrive as 6.
    SetBitField(body, 0, 10, uint32_t(Clamp(s.kills, 0, kNetMaxScore)));
    SetBitField(body, 10, 10, uint32_t(Clamp(s.deaths, 0, kNetMaxScore)));
    SetBitField(body, 20, 10, uint32_t(Clamp(s.suicides, 0, kNetMaxScore)));
}

// Ten bits can carry up to 1023, so received counters are capped again on this side. They are read
// unsigned and need no lower bound.
NetScore UnpackScore(const uint8_t* body) {
    return NetScore{std::min(int32_t(GetBitField(body, 0, 10)), kNetMaxScore),
                    std::min(int32_t(GetBitField(body, 10, 10)), kNetMaxScore),
                    std::min(int32_t(GetBitField(body, 20, 10)), kNetMaxScore)};
}

void PackBullet(uint8_t* body, const NetBullet& b) {
    // The fields end at bit 110; clearing first keeps old buffer content out of the bits left
    // over.
    std::memset(body, 0, kNetLenBullet);
    SetBitField(body, 0, 5, uint32_t(b.shooter));
    SetBitField(body, 5, 4, uint32_t(b.kind));
    SetBitField(body, 9, 26, uint32_t(b.x));
    SetBitField(body, 35, 26, uint32_t(b.y));
    SetBitField(body, 61, 26, uint32_t(b.z));
    SetBitField(body, 87, 12, uint32_t(b.heading));
    SetBitField(body, 99, 12, uint32_t(b.pitch));
}

// The initialisers follow the member order of NetBullet, so reordering the struct would mix up the
// fields. Nothing is checked here: five bits allow a shooter up to 31, and ReadBullet does the
// refusing.
NetBullet UnpackBullet(const uint8_t* body) {
    return NetBullet{int32_t(GetBitField(body, 0, 5)),   int32_t(GetBitField(body, 5, 4)),
                     int32_t(GetBitField(body, 9, 26)),  int32_t(GetBitField(body, 35, 26)),
                     int32_t(GetBitField(body, 61, 26)), int32_t(GetBitField(body, 87, 12)),
                     int32_t(GetBitField(body, 99, 12))};
}

// The four-bit field can hold 0 to 15; 0, 3 and 12 to 15 are refused.
bool NetBulletKindKnown(int kind) {
    return kind == 1 || kind == 2 || (kind >= 4 && kind <= 11);
}

// Uses 36 of the 40 bits, hence the clearing. The amount has room for 0 to 2047 and each
// coordinate for 0 to 1023.
void PackBagRec(uint8_t* body, const NetBagRec& b) {
    std::memset(body, 0, 5);
    SetBitField(body, 0, 5, uint32_t(b.kind));
    SetBitField(body, 5, 11, uint32_t(b.amount));
    SetBitField(body, 16, 10, uint32_t(b.x));
    SetBitField(body, 26, 10, uint32_t(b.y));
}

NetBagRec UnpackBagRec(const uint8_t* body) {
    return NetBagRec{int32_t(GetBitField(body, 0, 5)), int32_t(GetBitField(body, 5, 11)),
                     int32_t(GetBitField(body, 16, 10)), int32_t(GetBitField(body, 26, 10))};
}

// Same layout as the first two bytes of a bag record. It leaves out the place, since a death body
// carries the victim's position, and fills both bytes completely.
void PackDeathBag(uint8_t* body, int weapon, int amount) {
    SetBitField(body, 0, 5, uint32_t(weapon));
    SetBitField(body, 5, 11, uint32_t(amount));
}

void UnpackDeathBag(const uint8_t* body, int* weapon, int* amount) {
    *weapon = int(GetBitField(body, 0, 5));
    *amount = int(GetBitField(body, 5, 11));
}

// The low 32 bits come first, so bit 40 of the mask is bit 8 of the second word. PutMask64 must
// keep the same order.
uint64_t GetMask64(const uint8_t* body) {
    return uint64_t(GetU32(body)) | (uint64_t(GetU32(body + 4)) << 32);
}

void PutMask64(uint8_t* body, uint64_t mask) {
    PutU32(body, uint32_t(mask));
    PutU32(body + 4, uint32_t(mask >> 32));
}

// The field need not end in a zero: reading stops at a zero, at size or at max, whichever comes
// first. out needs room for max + 1 bytes.
void ReadNetText(const uint8_t* field, int size, char* out, int max) {
    int n = 0;
    while (n < size && n < max && field[n] != 0) {
        out[n] = char(field[n]);
        n++;
    }
    out[n] = 0;
}

// Trims both ends, then drops control characters and double quotes from what remains, so '  Al"ex
// ' becomes 'Alex'. A name with nothing left is replaced, so the result is not empty.
void CleanNetName(const uint8_t* field, char out[kNetNameSize]) {
    char cut[kNetNameSize];
    ReadNetText(field, kNetNameSize, cut, kNetNameSize - 1);
    // The cast matters where char is signed: character codes from 128 up would otherwise be
    // negative and count as blanks.
    auto blank = [](char c) { return uint8_t(c) <= 32; };
    int end = int(std::strlen(cut));
    while (end > 0 && blank(cut[end - 1])) {
        end--;
    }
    int start = 0;
    while (start < end && blank(cut[start])) {
        start++;
    }
    int n = 0;
    for (int i = start; i < end; i++) {
        const uint8_t c = uint8_t(cut[i]);
        if (c >= 32 && c != '"') {
            out[n++] = char(c);
        }
    }
    out[n] = 0;
    if (n == 0) {
        std::strcpy(out, "No Name");
    }
}

// Only a wrong length is refused; values out of range are repaired, so one odd field does not cost
// the whole world state.
bool ReadWorldState(const uint8_t* body, int length, NetWorldStateBody* out) {
    if (length != kNetLenWorldState) {
        return false;
    }
    ReadNetText(body, kNetNameSize, out->level, kNetNameSize - 1);
    out->bonusMask = GetMask64(body + 16);
    out->treeMask = GetMask64(body + 24);
    out->skill = Clamp(body[32], 0, 2);
    out->energy = Clamp(body[33], 0, 50);
    for (int i = 0; i < kNetPlayers; i++) {
        // The records start at byte 34, five bytes per player, so slot 2 is at 44. Every kind from
        // kNetNoBag up becomes the same empty record, leaving one value to test for.
        NetBagRec b = UnpackBagRec(body + 34 + 5 * i);
        if (b.kind >= kNetNoBag) {
            b = NetBagRec{kNetNoBag, 0, 0, 0};
        }
        out->bags[i] = b;
    }
    return true;
}

// A wrong length, slot or state refuses the body and leaves out untouched, while an unknown colour
// merely falls back to 0. The name is cut to size but not cleaned as CleanNetName would.
bool ReadPlayerInfo(const uint8_t* body, int length, NetPlayerInfoBody* out) {
    if (length != kNetLenPlayerInfo || body[0] >= kNetPlayers || (body[1] != 1 && body[1] != 2)) {
        return false;
    }
    out->player = body[0];
    out->state = body[1];
    out->colour = body[2] < kNetColours ? body[2] : 0;
    out->score = UnpackScore(body + 3);
    ReadNetText(body + 7, kNetNameSize, out->name, kNetNameSize - 1);
    out->pos = UnpackPos(body + 23);
    return true;
}

// Accepts both forms SendAMessage produces: the fixed short message and the tagged long one marked
// 'm'. The sender must be a valid slot; the addressee is handed over as received.
bool ReadChat(int type, const uint8_t* body, int length, NetChatBody* out) {
    if (type == NetMsg_Message) {
        if (length != kNetLenMessage || body[0] >= kNetPlayers) {
            return false;
        }
        out->sender = body[0];
        out->addressee = body[1];
        ReadNetText(body + 2, kNetShortText, out->text, kNetShortText);
        return true;
    }
    // The length is tested before any byte is read. The minimum of 4 is tag, sender, addressee and
    // the closing zero of an empty text.
    if (type != NetMsg_Tagged || length < 4 || length > kNetLongText + 4 || body[0] != 'm' ||
        body[1] >= kNetPlayers) {
        return false;
    }
    out->sender = body[1];
    out->addressee = body[2];
    ReadNetText(body + 3, length - 3, out->text, kNetLongText);
    return true;
}

bool ReadVote(const uint8_t* body, int length, NetVoteBody* out) {
    // Byte 17 follows the 15 name bytes at 2 to 16 and must be the zero that SendPlayerVote leaves
    // there.
    if (length != kNetLenVote || body[0] != 'v' || body[1] >= kNetPlayers || body[17] != 0) {
        return false;
    }
    out->voter = body[1];
    ReadNetText(body + 2, kNetNameSize - 1, out->level, kNetNameSize - 1);
    out->skill = body[18];
    out->energy = body[19];
    out->bonusTime = body[20];
    // A vote without a map is valid whatever its numbers say, so they are zeroed and the range
    // check is skipped.
    if (out->level[0] == 0) {
        out->skill = out->energy = out->bonusTime = 0;
        return true;
    }
    // out is already filled when this fails; a bonus time of 2, for example, is refused although
    // the struct holds it.
    return out->skill <= 2 && out->energy <= 50 && out->bonusTime >= 3 && out->bonusTime <= 60;
}

bool ReadDeath(const uint8_t* body, int length, NetDeathBody* out) {
    if (length != kNetLenPlayerDead || body[0] >= kNetPlayers) {
        return false;
    }
    out->victim = body[0];
    out->killer = body[1];
    out->kind = body[2];
    out->pos = UnpackPos(body + 3);
    UnpackDeathBag(body + 9, &out->weapon, &out->amount);
    // As in the world state, kinds from kNetNoBag up collapse into one empty bag with no amount.
    if (out->weapon >= kNetNoBag) {
        out->weapon = kNetNoBag;
        out->amount = 0;
    }
    out->victimScore = UnpackScore(body + 11);
    out->killerScore = UnpackScore(body + 15);
    return true;
}

bool ReadSound(const uint8_t* body, int length, int* player, int* sound) {
    if (length != kNetLenSound || body[0] >= kNetPlayers || body[1] >= kNetRemoteSounds) {
        return false;
    }
    *player = body[0];
    *sound = body[1];
    return true;
}

bool ReadBullet(const uint8_t* body, int length, NetBullet* out) {
    if (length != kNetLenBullet) {
        return false;
    }
    *out = UnpackBullet(body);
    // The struct is written before this test, so callers must go by the result and not by the
    // content.
    return out->shooter < kNetPlayers && NetBulletKindKnown(out->kind);
}

// Handed to Net_Begin, which uses it to set up the transport. Entries of types that a table does
// not take are left as they were.
void SetTypeMsgs(NetTypeMsg* a, NetTypeMsg* b) {
    // Each slot has its own position type, so the newest-only rule works per player. The bound
    // fits because these types start at 0.
    for (int t = NetMsg_PlayerPos; t < kNetPlayers; t++) {
        a[t] = b[t] = NetTypeMsg{kPositionFlags, kNetLenPos};
    }
    for (const TypeRow& r : kTypeRows) {
        if (r.tables & kTableA) {
            a[r.type] = NetTypeMsg{r.flags, r.length};
        }
        if (r.tables & kTableB) {
            b[r.type] = NetTypeMsg{r.flags, r.length};
        }
    }
}

int SendABullet(int kind, int heading, int pitch, const int32_t origin[3]) {
    // Masking turns negative coordinates into their 26-bit form, -1 into 67108863, and wraps
    // angles to a full turn: 4100 becomes 4.
    PackBullet(NetMsgBuf, NetBullet{Own(), kind, origin[0] & kMask26, origin[1] & kMask26,
                                    origin[2] & kMask26, heading & 4095, pitch & 4095});
    // Length 0 goes with types whose length is fixed in the table; the variable ones pass their
    // real length.
    return NetC_Put(NetMsg_Bullet, 0, NetMsgBuf, 0);
}

int SendASound(int sound) {
    NetMsgBuf[0] = uint8_t(Own());
    NetMsgBuf[1] = uint8_t(sound);
    return NetC_Put(NetMsg_Sound, 0, NetMsgBuf, 0);
}

// Picks the fixed message when the text fits, otherwise the tagged one. text must not point into
// NetMsgBuf, which is cleared before the copy.
int SendAMessage(int addressee, const char* text) {
    const int n = int(std::strlen(text));
    // A text of exactly kNetShortText characters travels without a closing zero; ReadNetText stops
    // at the field size instead.
    if (n <= kNetShortText) {
        std::memset(NetMsgBuf, 0, kNetLenMessage);
        NetMsgBuf[0] = uint8_t(Own());
        NetMsgBuf[1] = uint8_t(addressee);
        std::memcpy(NetMsgBuf + 2, text, size_t(n));
        return NetC_Put(NetMsg_Message, 0, NetMsgBuf, 0);
    }
    // Longer texts lose their end. The length sent is three header bytes, the text and a zero, so
    // a text cut here gives exactly the longest body ReadChat accepts.
    const int cut = std::min(n, kNetLongText);
    std::memset(NetMsgBuf, 0, kNetLongText + 4);
    NetMsgBuf[0] = 'm';
    NetMsgBuf[1] = uint8_t(Own());
    NetMsgBuf[2] = uint8_t(addressee);
    std::memcpy(NetMsgBuf + 3, text, size_t(cut));
    return NetC_Put(NetMsg_Tagged, 0, NetMsgBuf, cut + 4);
}

int SendLocPlayerDead(int killer, int kind, int32_t x, int32_t y, int32_t z, int weapon, int amount) {
    // the counters (bytes 11-18) are the server's to fill
    std::memset(NetMsgBuf, 0, kNetLenPlayerDead);
    NetMsgBuf[0] = uint8_t(Own());
    NetMsgBuf[1] = uint8_t(killer);
    NetMsgBuf[2] = uint8_t(kind);
    // The place is rounded down to the steps of PackPos; heading, speed and voice mean nothing
    // here and go out as 0.
    PackPos(NetMsgBuf + 3, NetPos{x, y, z, 0, 0, 0});
    PackDeathBag(NetMsgBuf + 9, weapon, amount);
    return NetC_Put(NetMsg_PlayerDead, 0, NetMsgBuf, 0);
}

int SendPlayerVote(const char* mission, int skill, int energy, int bonusTime) {
    std::memset(NetMsgBuf, 0, kNetLenVote);
    NetMsgBuf[0] = 'v';
    NetMsgBuf[1] = uint8_t(Own());
    // A null or empty mission leaves the name zeroed, which ReadVote takes as a vote without a
    // map. A longer name is cut to 15 bytes so that byte 17 stays zero.
    if (mission && mission[0]) {
        std::memcpy(NetMsgBuf + 2, mission, std::min(std::strlen(mission), size_t(kNetNameSize - 1)));
    }
    NetMsgBuf[18] = uint8_t(skill);
    NetMsgBuf[19] = uint8_t(energy);
    NetMsgBuf[20] = uint8_t(bonusTime);
    return NetC_Put(NetMsg_Tagged, 0, NetMsgBuf, kNetLenVote);
}
