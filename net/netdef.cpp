// Message-type tables: the game's types, the transport's own types 242..255, and the put check.
#include "net/net.h"

namespace {

struct OwnType {
    uint8_t type;
    int32_t flagsA;
    uint16_t lengthA;
    int32_t flagsB;
    uint16_t lengthB;
};

// The transport's own types, written over whatever the game put there.
constexpr std::array<OwnType, 14> kOwnTypes = {{
    {NetMsg_Text, 0x2060, 0, 0x2060, 0},
    {NetMsg_ServerInfo, 0x4000, 4, 0x2000, 58},
    {NetMsg_LinkError, 0xA010, 2, 0xA010, 2},
    {NetMsg_ClientLeft, 0x10, 0, 0x10, 0},
    {NetMsg_ClientJoined, 0xA010, 0, 0xA010, 0},
    {NetMsg_GClear, 0xA210, 0, 0xA210, 0},
    {NetMsg_LinkLost, 0x2210, 1, 0x2210, 1},
    {NetMsg_Delivered, 0x2210, 1, 0x2210, 1},
    {NetMsg_TimeSynced, 0x2010, 0, 0x2210, 8},
    {NetMsg_Ping, 0x1600F, 1, 0x1600F, 1},
    {NetMsg_SyncTimer, 0x600F, 9, 0x600F, 9},
    {253, 0x6000, 0, 0x6000, 0},
    {NetMsg_BlockNak, 0x1620F, 2, 0x1620F, 2},
    {NetMsg_BlockAsk, 0x1620F, 2, 0x1620F, 2},
}};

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
    return TableValid(n.tableA, n.tableB) && TableValid(n.tableB, n.tableA) ? 1 : 0;
}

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
    if (type < 0 || type > 255 || table[type].flags == -1) {
        NetSetResult(-5);
        return 0;
    }
    const int32_t f = table[type].flags;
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
