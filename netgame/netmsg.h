// The game's network messages: their types, bit fields, the packed bodies both ways, the checks
// a received body passes before anything of it is used, and the bodies the local player sends.
#pragma once
#include "net/net.h"

#include <cstdint>

// Game message types (the transport owns 242 and up).
enum : uint8_t {
    NetMsg_PlayerPos = 0, // 0..15: the type is the sender's player number
    NetMsg_Bullet = 16,
    NetMsg_Sound = 17,
    NetMsg_Message = 18,
    NetMsg_Pings = 19,
    NetMsg_BagStates = 20,
    NetMsg_BonusStates = 21,
    NetMsg_TreeStates = 22,
    NetMsg_ChangeMap = 23,
    NetMsg_PlayerInfo = 24,
    NetMsg_WorldState = 25,
    NetMsg_PlayerBorn = 26,
    NetMsg_PlayerDead = 27,
    NetMsg_PlayerLeft = 28,
    NetMsg_PhoneNear = 29,
    NetMsg_PhoneChannel = 30,
    NetMsg_PhoneSpare1 = 31, // voice types kept free
    NetMsg_PhoneSpare2 = 32,
    NetMsg_Tagged = 33,
};

// Body lengths of the fixed-length types.
enum : int {
    kNetLenPos = 6,
    kNetLenBullet = 14,
    kNetLenSound = 2,
    kNetLenMessage = 23,
    kNetLenPings = 32,
    kNetLenBagStates = 4,
    kNetLenBonusStates = 8,
    kNetLenTreeStates = 8,
    kNetLenChangeMap = 17,
    kNetLenPlayerInfo = 29,
    kNetLenWorldState = 114,
    kNetLenPlayerBorn = 8,
    kNetLenPlayerDead = 19,
    kNetLenPlayerLeft = 5,
    kNetLenVote = 21,
};

constexpr int kNetPlayers = 16;
constexpr int kNetNameSize = 16;    // 15 characters and a NUL
constexpr int kNetShortText = 20;   // a chat line of type 18
constexpr int kNetLongText = 80;    // a chat line of type 33 'm'
constexpr int kNetNoBag = 10;       // bag kind: none
constexpr int kNetNobody = 16;      // credited killer: nobody
constexpr int kNetColours = 16;     // player colour indices 0..15
constexpr int kNetRemoteSounds = 7; // sound numbers a player may send: 0..6
constexpr int kNetMaxScore = 999;

// The one buffer every body is built and read in (the largest body the transport takes).
extern uint8_t NetMsgBuf[kNetMaxPayload];

// Bit fields of a body, least significant bit first; width 1..32.
uint32_t GetBitField(const uint8_t* data, int position, int width);
void SetBitField(uint8_t* data, int position, int width, uint32_t value);

// The 48-bit packed position (x, y to 1/16 unit, z to 1/4 unit, heading to 1/16 turn).
struct NetPos {
    int32_t x, y, z; // 16.16
    int32_t heading; // 1/4096 turn
    int32_t speed;   // speed class 0..7
    int32_t voice;   // 0/1
};
void PackPos(uint8_t* body, const NetPos& p);
NetPos UnpackPos(const uint8_t* body);

// Kills, deaths and suicides, ten bits each (0..999).
struct NetScore {
    int32_t kills, deaths, suicides;
};
void PackScore(uint8_t* body, const NetScore& s);
NetScore UnpackScore(const uint8_t* body);

// The 111-bit shot.
struct NetBullet {
    int32_t shooter, kind, x, y, z, heading, pitch;
};
void PackBullet(uint8_t* body, const NetBullet& b);
NetBullet UnpackBullet(const uint8_t* body);
// A shot kind that makes a projectile: 1, 2 and 4 to 11.
bool NetBulletKindKnown(int kind);

// A bag record of the world state (5 bytes): kind, amount, x and y in whole units.
struct NetBagRec {
    int32_t kind, amount, x, y;
};
void PackBagRec(uint8_t* body, const NetBagRec& b);
NetBagRec UnpackBagRec(const uint8_t* body);
// The dropped bag of a death (2 bytes): weapon and amount.
void PackDeathBag(uint8_t* body, int weapon, int amount);
void UnpackDeathBag(const uint8_t* body, int* weapon, int* amount);

// u64 masks as two u32, bits 0-31 first.
uint64_t GetMask64(const uint8_t* body);
void PutMask64(uint8_t* body, uint64_t mask);

// A text field of a received body: the bytes up to the first NUL or the field's end, never more
// than max characters, always terminated in out (max + 1 bytes).
void ReadNetText(const uint8_t* field, int size, char* out, int max);
// A name as the server keeps it: at most 15 characters, blanks around it removed, control
// characters and double quotes dropped; "No Name" when nothing is left.
void CleanNetName(const uint8_t* field, char out[kNetNameSize]);

// Received bodies, checked: false when the body must be ignored.
struct NetWorldStateBody {
    char level[kNetNameSize];
    uint64_t bonusMask, treeMask;
    int32_t skill, energy;
    NetBagRec bags[kNetPlayers]; // kind 10 where the record holds no usable bag
};
bool ReadWorldState(const uint8_t* body, int length, NetWorldStateBody* out);
struct NetPlayerInfoBody {
    int32_t player, state, colour;
    NetScore score;
    char name[kNetNameSize];
    NetPos pos;
};
bool ReadPlayerInfo(const uint8_t* body, int length, NetPlayerInfoBody* out);
struct NetChatBody {
    int32_t sender, addressee;
    char text[kNetLongText + 1];
};
// Type 18, or type 33 'm'.
bool ReadChat(int type, const uint8_t* body, int length, NetChatBody* out);
struct NetVoteBody {
    int32_t voter;
    char level[kNetNameSize]; // empty: stay here
    int32_t skill, energy, bonusTime;
};
// Type 33 'v': a vote with its values inside their ranges (a "stay here" carries none).
bool ReadVote(const uint8_t* body, int length, NetVoteBody* out);
struct NetDeathBody {
    int32_t victim, killer, kind;
    NetPos pos;
    int32_t weapon, amount; // weapon 10: no bag
    NetScore victimScore, killerScore;
};
bool ReadDeath(const uint8_t* body, int length, NetDeathBody* out);
// Type 17: the player and a sound number it may send.
bool ReadSound(const uint8_t* body, int length, int* player, int* sound);
// Type 16: a shooter slot and a kind that makes a projectile.
bool ReadBullet(const uint8_t* body, int length, NetBullet* out);

// The type tables (the callback given to Net_Begin).
void SetTypeMsgs(NetTypeMsg* tableA, NetTypeMsg* tableB);

// The local player's messages (all put with time offset 0).
int SendABullet(int kind, int heading, int pitch, const int32_t origin[3]);
int SendASound(int sound);
// Addressee 0..15, or any other value for everybody; texts over 20 characters go as type 33 'm'.
int SendAMessage(int addressee, const char* text);
int SendLocPlayerDead(int killer, int kind, int32_t x, int32_t y, int32_t z, int weapon, int amount);
// A null or empty mission: "stay here".
int SendPlayerVote(const char* mission, int skill, int energy, int bonusTime);
