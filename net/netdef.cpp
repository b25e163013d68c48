// Message-type tables: the game's types, the transport's own types 242..255, and the put check.
#include "net/net.h"

namespace {

// Fills the two message-type tables and answers questions about their entries: how long a body may
// be, which types are local, and whether a message may be put. NetDef_SetTypeMsgs empties both
// tables, lets the game's callback fill them, writes the transport's own rows last and then checks
// the result. Both tables live in the shared context, while the other functions work on the entry,
// flags or table the caller passes, so the tables must be set first. An entry with flags -1 stands
// for a type that is not defined.
struct OwnType {
    uint8_t type;
    int32_t flagsA;
    uint16_t lengthA;
    int32_t flagsB;
    uint16_t lengthB;
};

// The flag words the transport's own types share: its notices to the application (guaranteed,
// the application may not put them), and the control messages it consumes itself (dropped last).
constexpr int32_t kNotice = NTF_TransportOnly | NTF_Guaranteed;
constexpr int32_t kQuietNotice = kNotice | NTF_NoConfirm;
constexpr int32_t kFrontNotice = kNotice | NTF_QueueFront;
constexpr int32_t kText = NTF_TransportOnly | NTF_VarLength | NTF_ShortLength;
constexpr int32_t kControl = NTF_Internal | NTF_TransportOnly;
constexpr int32_t kClockControl = kControl | NetDropPriority(kNetDropLast);
constexpr int32_t kBlockControl = kClockControl | NTF_AcceptStale | NTF_QueueFront;

// The transport's own types, written over whatever the game put there.
constexpr std::array<OwnType, 14> kOwnTypes = {{
    {NetMsg_Text, kText, 0, kText, 0},
    {NetMsg_ServerInfo, NTF_Internal, 4, NTF_TransportOnly, 58},
    {NetMsg_LinkError, kQuietNotice, 2, kQuietNotice, 2},
    {NetMsg_ClientLeft, NTF_Guaranteed, 0, NTF_Guaranteed, 0},
    {NetMsg_ClientJoined, kQuietNotice, 0, kQuietNotice, 0},
    {NetMsg_GClear, kQuietNotice | NTF_QueueFront, 0, kQuietNotice | NTF_QueueFront, 0},
    {NetMsg_LinkLost, kFrontNotice, 1, kFrontNotice, 1},
    {NetMsg_Delivered, kFrontNotice, 1, kFrontNotice, 1},
    {NetMsg_TimeSynced, kNotice, 0, kFrontNotice, 8},
    {NetMsg_Ping, kClockControl | NTF_AcceptStale, 1, kClockControl | NTF_AcceptStale, 1},
    {NetMsg_SyncTimer, kClockControl, 9, kClockControl, 9},
    {NetMsg_Reserved, kControl, 0, kControl, 0},
    {NetMsg_BlockNak, kBlockControl, 2, kBlockControl, 2},
    {NetMsg_BlockAsk, kBlockControl, 2, kBlockControl, 2},
}};
// Row i must carry type NetMsg_Text + i. With the types 242..255, row 0 is 242 and row 13 is 255,
// so the size test wants 14 rows.
constexpr bool OwnTypesInOrder() {
    for (size_t i = 0; i < kOwnTypes.size(); i++) {
        if (size_t(kOwnTypes[i].type) != NetMsg_Text + i) {
            return false;
        }
    }
    return kOwnTypes.size() == kNetTypes - NetMsg_Text;
}
static_assert(OwnTypesInOrder(), "a row for every type from the first own one to the last, in type order");

// A guaranteed type may not be latest-only, accept stale blocks or be relayed, an ordinary one may
// not carry NTF_NoConfirm, and a relayed type needs the same flags in both tables. Variable
// lengths are not judged here but in CheckPutMsg, when the real length is known.
bool EntryValid(const NetTypeMsg& e, const NetTypeMsg& other) {
    const int32_t f = e.flags;
    const bool fixed = !(f & NTF_VarLength);
    if (f & NTF_Guaranteed) {
        if (fixed && e.length > kNetMaxGuaranteed) {
            return false;
        }
        return !(f & (NTF_LatestOnly | NTF_AcceptStale | NTF_Relay));
    }
    if (fixed && e.length > kNetMaxOrdinary) {
        return false;
    }
    if (f & NTF_NoConfirm) {
        return false;
    }
    return !((f & NTF_Relay) && other.flags != f);
}

// Every entry against its fellow in the other table (the two tables are of one size).
bool TableValid(const NetTypeTable& t, const NetTypeTable& other) {
    auto fellow = other.begin();
    for (const NetTypeMsg& e : t) {
        if (e.flags != -1 && !EntryValid(e, *fellow)) {
            return false;
        }
        ++fellow;
    }
    return true;
}

} // namespace

int NetDef_SetTypeMsgs(NetTypeCallback callback) {
    NetContext& n = NC();
    n.tableA.fill(NetTypeMsg{});
    n.tableB.fill(NetTypeMsg{});
    if (callback) {
        callback(n.tableA.data(), n.tableB.data());
    }
    for (const OwnType& o : kOwnTypes) {
        n.tableA[o.type] = NetTypeMsg{o.flagsA, o.lengthA};
        n.tableB[o.type] = NetTypeMsg{o.flagsB, o.lengthB};
    }
    // Each table needs its own pass for its lengths. The tables stay filled even when the answer
    // is 0.
    return TableValid(n.tableA, n.tableB) && TableValid(n.tableB, n.tableA) ? 1 : 0;
}

// The short limit is tested first, so it also holds for a type that is both short and guaranteed.
int NetDef_MaxLength(int32_t flags) {
    if (flags & NTF_ShortLength) {
        return kNetMaxShort;
    }
    return (flags & NTF_Guaranteed) ? kNetMaxGuaranteed : kNetMaxOrdinary;
}

int NetDef_BodyLength(const NetTypeMsg& entry, int length) {
    return (entry.flags & NTF_VarLength) ? length : entry.length;
}

bool NetDef_LocalOnly(int type) {
    return type == NetMsg_Text || type == NetMsg_LinkError || type == NetMsg_LinkLost ||
           type == NetMsg_Delivered || type == NetMsg_TimeSynced;
}

int CheckPutMsg(const NetTypeTable& table, int type, int length) {
    // The -1 test must come before the flag tests, because -1 has every bit set and would pass for
    // variable-length, short and transport-only at once.
    if (type < 0 || type > 255 || table[type].flags == -1) {
        NetSetResult(-5);
        return 0;
    }
    const int32_t f = table[type].flags;
    // A fixed-length type ignores the length given.
    if ((f & NTF_VarLength) && (length < 0 || length > NetDef_MaxLength(f))) {
        NetSetResult(-6);
        return 0;
    }
    if (f & NTF_TransportOnly) {
        NetSetResult(-5);
        return 0;
    }
    return 1;
}
