// Server parameters, votes for the next mission, and the join password's challenge and answer.
#include "netgame/netparams.h"

#include "base/error.h"
#include "common/text.h"
#include "netgame/netmsg.h"
#include "world/hero/hero.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Holds the settings a game is served with, collects the players' votes and reduces them to one
// wanted game, and runs both ends of the password handshake. A vote is stored in the voter's
// NetSrvPlayer slot, and NetSrv_PlayersWantsChanges later reads the slots of the players present.
// For a join, the client first sends blank join data, gets a nonce back, hashes it under its key
// and returns both; the server compares that with its own hash. NetSrv_SetPassword and
// NetCli_SetJoinPassword set the two keys, so each must run before its side takes part in a
// handshake.
int g_skill = 1;
int g_energy = 10;
int g_bonusTime = 17;
int g_allowVotes = 1;
int g_phone = 0;

void Report(NetReport report, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Report(NetReport report, const char* format, ...) {
    // A caller may pass no report function; the message is then dropped before any formatting.
    if (!report) {
        return;
    }
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    report(line);
}

// An empty voteLevel is how a slot says "stay here", and it sorts ahead of every named level in
// CompareVotes.
void ClearVote(NetSrvPlayer& p) {
    std::memset(p.voteLevel, 0, sizeof p.voteLevel);
    p.voteSkill = p.voteEnergy = p.voteBonus = 0;
}

// ---- the join password ----

// Keys made from passwords are keyed with this, so they serve nothing but joining this game.
constexpr char kKeyDomain[] = "K.U.V. join password";
// Fixed by crypto_verify_16, which compares exactly 16 bytes. The join data is thus 16 bytes of
// echoed challenge followed by 16 bytes of answer.
constexpr int kAnswerSize = 16;
static_assert(kNetChallengeSize + kAnswerSize == 32, "challenge and answer fill the join data");

// Challenges sent and not yet answered, one per address (the oldest gives way).
struct Pending {
    bool live = false;
    char address[64] = {};
    uint8_t nonce[kNetChallengeSize] = {};
};
std::array<Pending, 16> g_pending;
// Next slot to overwrite, going round 0 to 15 whether or not the slot there is still live.
size_t g_nextPending = 0;
uint8_t g_serverKey[kNetKeySize];
uint8_t g_clientKey[kNetKeySize];

void Sodium() {
    if (sodium_init() < 0) {
        ERROR("Net: no source of random numbers");
    }
}

// Server and client both come through here, so equal keys and equal challenges give equal answers.
void Answer(const uint8_t* key, const uint8_t* challenge, uint8_t* out) {
    crypto_generichash(out, kAnswerSize, challenge, kNetChallengeSize, key, kNetKeySize);
}

bool Zero(const uint8_t* p, size_t n) {
    return sodium_is_zero(p, n) == 1;
}

Pending* PendingOf(const char* address) {
    for (Pending& p : g_pending) {
        if (p.live && std::strcmp(p.address, address) == 0) {
            return &p;
        }
    }
    return nullptr;
}

// Call it only after PendingOf found nothing, or one address would hold two slots. A 17th address
// waiting at once takes the slot of the first, whose late answer is then refused.
Pending& NewPending(const char* address) {
    Pending& p = g_pending[g_nextPending];
    g_nextPending = (g_nextPending + 1) % g_pending.size();
    p.live = true;
    StrCopyN(p.address, address, sizeof p.address);
    do {
        randombytes_buf(p.nonce, sizeof p.nonce);
    } while (Zero(p.nonce, sizeof p.nonce)); // zero means "no answer yet"
    return p;
}

} // namespace

int NetSrv_Get_SkillLevel() {
    return g_skill;
}
int NetSrv_Get_EnergyValue() {
    return g_energy;
}
int NetSrv_Get_BonusRegenerationTime() {
    return g_bonusTime;
}
int NetSrv_Get_PhoneEnabled() {
    return g_phone;
}
int NetSrv_Get_AllowVotes() {
    return g_allowVotes;
}

void NetSrv_Set_AllowVotes(int allow) {
    g_allowVotes = allow;
    // Votes already cast are wiped too, so none of them counts if voting is allowed again later.
    if (!allow) {
        for (NetSrvPlayer& p : NetSrvPlayers) {
            ClearVote(p);
        }
    }
}

// Each value is judged alone: skill 1, energy 60, bonus time 20 sets the skill and the time but
// leaves the energy as it was.
void NetSrv_SetPlayParams(int skill, int energy, int bonusTime, int voice) {
    if (skill >= 0 && skill <= 2) {
        g_skill = skill;
    }
    if (energy >= 0 && energy <= 50) {
        g_energy = energy;
    }
    if (bonusTime >= 3 && bonusTime <= 60) {
        g_bonusTime = bonusTime;
    }
    g_phone = voice != 0;
}

int Stricmp_(const char* a, const char* b) {
    for (;; a++, b++) {
        // Bytes compare as unsigned, so characters above 127 sort after ASCII instead of before
        // it.
        const uint8_t x = uint8_t(AsciiLower(*a)), y = uint8_t(AsciiLower(*b));
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x == 0) {
            return 0;
        }
    }
}

// Only the level names are compared; two votes for one level with different skills are equal here.
int CompareVotes(int a, int b) {
    return Stricmp_(NetSrvPlayers[a].voteLevel, NetSrvPlayers[b].voteLevel);
}

void NetSrv_PlayerAcceptVote(uint8_t* body, int client, int length, NetReport report) {
    if (length != kNetLenVote || client < 0 || client >= kNetPlayers ||
        NetSrvPlayers[client].state == NETPLR_EMPTY) {
        return;
    }
    // The voter byte is overwritten with the slot the body came from, so a client cannot vote in
    // another player's name.
    body[1] = uint8_t(client);
    if (!g_allowVotes) {
        return;
    }
    NetSrvPlayer& p = NetSrvPlayers[client];
    NetVoteBody v;
    if (body[2] == 0) {
        ClearVote(p);
        Report(report, "Vote: '%s' wants stay here\n", p.name);
    } else if (ReadVote(body, length, &v)) {
        StrCopyN(p.voteLevel, v.level, sizeof p.voteLevel);
        p.voteSkill = v.skill;
        p.voteEnergy = v.energy;
        p.voteBonus = v.bonusTime;
        Report(report, "Vote: '%s' wants %s skill:%i en:%i bon:%i\n", p.name, p.voteLevel, v.skill, v.energy,
               v.bonusTime);
    } else {
        return; // the previous vote stays
    }
    // Reached by a stay-here and by an accepted vote alike, with the voter byte already stamped.
    NetS_Put(255, NetMsg_Tagged, 0, body, kNetLenVote);
}

int NetSrv_PlayersWantsChanges(const NetGameDesc* now, NetGameDesc* wanted) {
    std::array<int, kNetPlayers> list{};
    int n = 0;
    for (int i = 0; i < kNetPlayers; i++) {
        if (NetSrvPlayers[i].state != NETPLR_EMPTY) {
            list[size_t(n++)] = i;
        }
    }
    if (n == 0) {
        return 0;
    }
    // Sorting makes votes for the same level neighbours, whatever their letter case, so one pass
    // can count a group.
    std::sort(list.begin(), list.begin() + n, [](int a, int b) { return CompareVotes(a, b) < 0; });
    const NetSrvPlayer& first = NetSrvPlayers[list[0]];
    if (first.voteLevel[0] == 0) {
        return 0;
    }
    int count = 0;
    int64_t skill = 0, energy = 0, bonus = 0;
    while (count < n && Stricmp_(NetSrvPlayers[list[size_t(count)]].voteLevel, first.voteLevel) == 0) {
        const NetSrvPlayer& p = NetSrvPlayers[list[size_t(count)]];
        skill += p.voteSkill;
        energy += p.voteEnergy;
        bonus += p.voteBonus;
        count++;
    }
    // Exactly half is not enough: a group of 2 among 4 players changes nothing, 3 among 4 goes on.
    if (count * 2 <= n) {
        return 0;
    }
    NetGameDesc r{};
    StrCopyN(r.level, first.voteLevel, sizeof r.level);
    // Adding half the count rounds the average to the nearest whole: skills 1, 2 and 2 give (5 +
    // 1) / 3 = 2.
    r.skill = int((skill + count / 2) / count);
    r.energy = int((energy + count / 2) / count);
    r.bonusTime = int((bonus + count / 2) / count);
    if (Stricmp_(r.level, now->level) == 0 && r.skill == now->skill && r.energy == now->energy &&
        r.bonusTime == now->bonusTime) {
        return 0;
    }
    *wanted = r;
    return 1;
}

void NetSrv_EncodePasswordTo(uint8_t* block, const char* password) {
    Sodium();
    const char* text = password ? password : "";
    // The text is the message and the domain string is the hash key, without its NUL. Changing
    // either side of this alone would make client and server keys differ.
    crypto_generichash(block, kNetKeySize, reinterpret_cast<const uint8_t*>(text), std::strlen(text),
                       reinterpret_cast<const uint8_t*>(kKeyDomain), sizeof kKeyDomain - 1);
}

void NetSrv_SetPassword(const char* password) {
    NetSrv_EncodePasswordTo(g_serverKey, password);
    // answers to challenges of the old password no longer count
    for (Pending& p : g_pending) {
        sodium_memzero(&p, sizeof p);
    }
}

int NetSrv_AllowConnect(const char* address, const uint8_t* joinData, uint8_t* challenge) {
    Sodium();
    Pending* p = PendingOf(address);
    if (Zero(joinData, kNetChallengeSize)) {
        // no answer yet: the address's outstanding challenge, or a new one
        if (!p) {
            // A repeated blank request finds the existing entry instead, so a resent packet gets
            // the same nonce and does not spoil an answer under way.
            p = &NewPending(address);
        }
        std::memcpy(challenge, p->nonce, kNetChallengeSize);
        return 2;
    }
    if (!p || sodium_memcmp(p->nonce, joinData, kNetChallengeSize) != 0) {
        return 0; // an answer to no challenge of this address: stale or replayed
    }
    uint8_t expected[kAnswerSize];
    Answer(g_serverKey, p->nonce, expected);
    // Wiped after the expected answer is computed but before the verdict, so a wrong answer also
    // uses up the nonce and the next try needs a new one.
    sodium_memzero(p, sizeof *p); // each challenge is answered once
    const int good = crypto_verify_16(expected, joinData + kNetChallengeSize) == 0;
    sodium_memzero(expected, sizeof expected);
    return good ? 1 : 0;
}

void NetSrv_SetConnectGuardian() {
    NetS_SetCallBackConnect(NetSrv_AllowConnect);
}

void NetCli_SetJoinPassword(const char* password) {
    NetSrv_EncodePasswordTo(g_clientKey, password);
    // A zero first half is what the server reads as a request for a challenge; bytes left from an
    // earlier join would be taken for a stale answer.
    Net_GetInit()->joinData.fill(0);
    NetC_SetCallBackChallenge(NetCli_AnswerChallenge);
}

void NetCli_AnswerChallenge(const uint8_t* challenge, uint8_t* joinData) {
    // The challenge is sent back with the answer so that the server can match it to the nonce it
    // holds for this address.
    std::memcpy(joinData, challenge, kNetChallengeSize);
    Answer(g_clientKey, challenge, joinData + kNetChallengeSize);
}
