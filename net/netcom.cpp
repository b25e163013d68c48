// The serial driver: blocks as byte-stuffed frames with a CRC on COM1..COM4, the receive and
// transmit rings over the line routines of a port, and the modem dialogue of a modem port.
#include "net/netcom.h"

#include "common/bytes.h"
#include "net/netlists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>

namespace {

constexpr int kHeader = 9;                          // kind, CRC, sequence, time
constexpr int kMaxFrame = kHeader + kNetMaxPayload; // 509
constexpr int kMinFrame = kHeader + 1;              // shorter frames carry nothing
constexpr uint32_t kRxSize = kNetComRxSize;
constexpr uint32_t kTxSize = kNetComTxSize;
constexpr int kTxLeast = 10;     // free bytes below which no frame is tried
constexpr uint8_t kStuff = 0x70; // doubled in a frame; with 0x00 it ends one
constexpr uint8_t kFrameEnd = 0x00;
constexpr uint8_t kControlKinds = 0xF0; // kinds at or above: blocks outside the session
constexpr size_t kWordMax = 80;         // longest modem reply line taken
constexpr size_t kCommandMax = 44;      // a command and its carriage return
constexpr uint8_t kNoClient = 255;
static_assert(2 * kMaxFrame + 2 <= int(kTxSize), "a stuffed frame fits the transmit ring");

// The port state byte of the driver record.
enum : uint8_t {
    PS_Closed = 0,
    PS_Opened = 1,
    PS_LineUp = 2,
    PS_Ready = 3,
};
// What Response makes of a reply line.
enum : int {
    R_NoLine = -2,
    R_Other = -1,
    R_Ok = 0,
    R_Connect = 1,
    R_Ring = 2,
    R_NoCarrier = 3,
    R_Error = 4,
    R_NoDialTone = 6,
    R_Busy = 7,
    R_NoAnswer = 8,
    R_Voice = 9,
};
// Status texts of the port (the transport's text numbers).
enum : int {
    TX_NotReady = 4,
    TX_NoCarrier = 5,
    TX_InitError = 6,
    TX_SecondError = 7,
    TX_NoReply = 8,
    TX_Command = 9,
    TX_Reply = 10,
};

// A block with its frame: the header and the payload as they go on the line, before stuffing.
struct ComBlock : NetBlock {
    int32_t frameLength = 0; // received: frame bytes held (0: waiting); sent: frame bytes
    int32_t stuffed = 0;     // bytes the frame takes on the line, with its end mark
    std::array<uint8_t, kMaxFrame> frame{};
};

struct ComPort : NetComLineState {
    uint8_t openFlags = 0;
    uint8_t client = kNoClient;
    const NetComLine* line = nullptr;
    // modem dialogue
    int32_t mState = NetComModem_Start;
    std::array<char, kCommandMax> mCommand{};
    int32_t mLength = 0, mNext = 0; // command bytes, and the next one to send
    int32_t mCharTime = 0;          // when the next one may go
    int32_t mDeadline = 0;
    // every block made for this port: whatever a session leaves behind goes with the port
    std::set<NetBlock*> blocks;
    ~ComPort();
};

ComPort* Port(const NetDriver* d) {
    return static_cast<ComPort*>(d->user);
}
ComBlock* CB(NetBlock* b) {
    return static_cast<ComBlock*>(b);
}

NetAddress PortAddress(int index) {
    NetAddress a;
    std::memcpy(a.b.data(), "COM", 3);
    a.b[3] = uint8_t('1' + index);
    a.b[4] = 0;
    return a;
}

// ---- the line routines the driver calls, on whichever line the port has ----

int NetComLow_Open(ComPort* p, const NetComPort& record) {
    const int r = p->line->Open(p, record);
    if (r == 0) {
        p->openFlags |= NetComOpen_Opened;
    }
    return r;
}

void NetComLow_Close(ComPort* p) {
    p->line->Close(p);
    p->openFlags &= uint8_t(~NetComOpen_Opened);
}

void NetComLow_Clear(ComPort* p) {
    p->line->Clear(p);
}

void GetFromPort(ComPort* p) {
    if ((p->openFlags & NetComOpen_Opened) && p->line->Pull) {
        p->line->Pull(p);
    }
}

void PutToPort(ComPort* p) {
    if (p->openFlags & NetComOpen_Opened) {
        p->line->Push(p);
    }
}

int NetComLow_LenFreePut(ComPort* p) {
    if (!(p->openFlags & NetComOpen_Opened)) {
        return 0;
    }
    PutToPort(p);
    return int(kTxSize - (p->txWrite - p->txRead));
}

int StuffedSize(const uint8_t* frame, int length) {
    int size = length + 2;
    for (int i = 0; i < length; i++) {
        size += frame[i] == kStuff ? 1 : 0;
    }
    return size;
}

// Writes a frame stuffed and ended into the transmit ring; 0 (nothing written) when it does
// not fit.
int NetComLow_PutBlock(ComPort* p, const uint8_t* frame, int length) {
    const int size = StuffedSize(frame, length);
    if (!(p->openFlags & NetComOpen_Opened) || size > int(kTxSize - (p->txWrite - p->txRead))) {
        return 0;
    }
    auto put = [p](uint8_t c) { p->tx[p->txWrite++ & (kTxSize - 1)] = c; };
    for (int i = 0; i < length; i++) {
        put(frame[i]);
        if (frame[i] == kStuff) {
            put(kStuff);
        }
    }
    put(kStuff);
    put(kFrameEnd);
    PutToPort(p);
    return 1;
}

int NetComLow_PutChar(ComPort* p, char c) {
    if (NetComLow_LenFreePut(p) < 1) {
        return 0;
    }
    p->tx[p->txWrite++ & (kTxSize - 1)] = uint8_t(c);
    PutToPort(p);
    return 1;
}

// The next frame out of the receive ring, unstuffed into out (kMaxFrame bytes): its length, or 0
// when it was broken or too long and has been skipped. -1 when no whole frame is there after
// all (the count was off): the count is set right and the bytes stay.
int NetComLow_GetBlock(ComPort* p, uint8_t* out) {
    uint32_t pos = p->rxRead;
    int length = 0;
    bool broken = false, escape = false;
    while (pos != p->rxWrite) {
        const uint8_t c = p->rx[pos++ & (kRxSize - 1)];
        if (escape) {
            escape = false;
            if (c == kFrameEnd) {
                p->rxRead = pos;
                p->framesTaken++;
                return broken ? 0 : length;
            }
            if (c != kStuff) {
                broken = true; // skipped up to the next end
                continue;
            }
        } else if (c == kStuff) {
            escape = true;
            continue;
        }
        if (length < kMaxFrame) {
            out[length++] = c;
        } else {
            broken = true;
        }
    }
    p->framesTaken = p->framesSeen;
    return -1;
}

void FreeBlock(NetDriver* d, NetBlock* b);

// Takes every block out of both lists and frees it (blocks of a client's ring belong to it).
void FreeHighMem(NetDriver* d) {
    for (NetBlock** list : {&d->sendList, &d->recvList}) {
        while (NetBlock* b = *list) {
            *list = b->drvNext;
            b->drvNext = nullptr;
            b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
            if (!NetBlockInRing(b)) {
                FreeBlock(d, b);
            }
        }
    }
    d->sendWanted = d->sendHeld = d->recvWanted = d->recvHeld = 0;
}

// Moves what the line holds into waiting receive blocks, oldest first.
void LowGet(NetDriver* d, ComPort* p) {
    if (d->portState != PS_Ready) {
        return;
    }
    GetFromPort(p);
    while (p->framesTaken < p->framesSeen) {
        ComBlock* waiting = nullptr;
        for (NetBlock* b = d->recvList; b && !waiting; b = b->drvNext) {
            if (CB(b)->frameLength == 0) {
                waiting = CB(b);
            }
        }
        if (!waiting) {
            return;
        }
        const int length = NetComLow_GetBlock(p, waiting->frame.data());
        if (length < 0) {
            return;
        }
        if (length >= kMinFrame) {
            waiting->frameLength = length;
        }
    }
}

// Writes queued frames while the transmit ring takes them, in the order they were queued.
void LowPut(NetDriver* d, ComPort* p) {
    if (d->portState != PS_Ready) {
        return;
    }
    while (true) {
        const int room = NetComLow_LenFreePut(p);
        if (room < kTxLeast) {
            return;
        }
        NetBlock* b = d->sendList;
        while (b && !(b->drvState & NBS_Queued)) {
            b = b->drvNext;
        }
        if (!b || CB(b)->stuffed > room) {
            return;
        }
        if (!NetComLow_PutBlock(p, CB(b)->frame.data(), CB(b)->frameLength)) {
            return;
        }
        b->drvState = uint8_t(b->drvState & ~NBS_Queued);
    }
}

// ---- the fifteen operations ----

// Fills the frame of a block to be sent and works out its size on the line.
void MakeFrame(NetBlock* b, uint8_t kind, uint16_t sequence, int32_t time) {
    ComBlock* cb = CB(b);
    const int length = std::min<int>(b->length, kNetMaxPayload);
    uint8_t* f = cb->frame.data();
    f[0] = kind;
    f[1] = f[2] = 0;
    PutU16(f + 3, sequence);
    PutI32(f + 5, time);
    std::memcpy(f + kHeader, b->data.data(), size_t(length));
    int size = 0;
    const uint16_t crc = NetCRC_BufSize(f, kHeader + length, &size);
    PutU16(f + 1, crc);
    // the size was counted with the CRC bytes 0: a CRC byte of 0x70 is doubled as well
    size += (crc & 0xFF) == kStuff ? 1 : 0;
    size += (crc >> 8) == kStuff ? 1 : 0;
    cb->frameLength = kHeader + length;
    cb->stuffed = size;
}

void Park(NetDriver* d, NetBlock* b) {
    b->drvState = uint8_t((b->drvState | NBS_Held) & ~NBS_Queued);
    CB(b)->frameLength = 0;
    NetList_Push(&d->sendList, b);
}

void Queue(NetDriver* d, NetBlock* b) {
    b->drvState |= NBS_Held | NBS_Queued;
    NetList_Append(&d->sendList, b);
    LowPut(d, Port(d));
}

void ComPut(NetDriver* d, NetBlock* b) {
    b->driver = d;
    if (b->length == 0) {
        Park(d, b);
        return;
    }
    MakeFrame(b, b->kind, b->sequence, b->time);
    Queue(d, b);
}

// Outside the session: the line has one peer, so the address is not needed.
int ComPutTo(NetDriver* d, NetBlock* b, const NetAddress*) {
    b->driver = d;
    b->sequence = 0;
    if (b->length == 0) {
        Park(d, b);
        return 1;
    }
    MakeFrame(b, uint8_t(b->kind | kControlKinds), 0, int32_t(NC().baseFinger));
    Queue(d, b);
    return 1;
}

void ComPutGClear(NetDriver* d, NetBlock* b) {
    NetList_Unlink(&d->sendList, b);
    b->drvState = uint8_t(b->drvState & ~(NBS_Held | NBS_Queued));
    CB(b)->frameLength = 0;
}

int ComGetGPuted(NetDriver* d, NetBlock* b) {
    if (b->drvState & NBS_Queued) {
        return 0;
    }
    ComPutGClear(d, b);
    return 1;
}

NetBlock* ComGetPuted(NetDriver* d) {
    return NetList_TakeSent(d, NetList_NotQueued, NBS_Held);
}

void Refused(NetBlock* b) {
    b->client = 255;
    b->kind = 0;
    b->length = 0;
    b->sequence = 0;
    b->time = 0;
}

void Decode(NetDriver* d, ComPort* p, ComBlock* b) {
    const int length = std::clamp<int>(b->frameLength, 0, kMaxFrame);
    b->frameLength = 0;
    b->next = nullptr;
    b->driver = d;
    b->drvState = 0;
    b->from = PortAddress(p->index);
    if (length < kMinFrame) {
        Refused(b);
        return;
    }
    uint8_t* f = b->frame.data();
    const uint16_t got = GetU16(f + 1);
    f[1] = f[2] = 0;
    const uint8_t kind = f[0];
    const uint16_t sequence = GetU16(f + 3);
    const int32_t time = GetI32(f + 5);
    if (NetCRC_Buf(f, length) != got) {
        Refused(b);
        return;
    }
    if (kind < kControlKinds) {
        // a session block needs the port's client: before one is attached it goes nowhere
        if (p->client == kNoClient) {
            Refused(b);
            return;
        }
        b->client = p->client;
        b->kind = kind;
        b->sequence = sequence;
        b->time = time;
    } else if (uint32_t(time) == NC().baseFinger) {
        b->client = 255;
        b->kind = uint8_t(kind & 0x0F);
        b->sequence = 0;
        b->time = 0;
    } else {
        Refused(b); // another program's control block
        return;
    }
    b->length = uint16_t(length - kHeader);
    std::memcpy(b->data.data(), f + kHeader, b->length);
}

NetBlock* ComGet(NetDriver* d) {
    ComPort* p = Port(d);
    NetDrvCheckGetQueue(d);
    LowGet(d, p);
    LowPut(d, p);
    for (NetBlock* b = d->recvList; b; b = b->drvNext) {
        if (CB(b)->frameLength > 0) {
            NetList_Unlink(&d->recvList, b);
            Decode(d, p, CB(b));
            return b;
        }
    }
    return nullptr;
}

void ComGetAddress(NetDriver* d, const NetBlock*, NetAddress* a) {
    *a = PortAddress(Port(d)->index);
}

// Back into the receive list, behind the blocks that hold frames: frames leave in the order
// they came.
void ComToGet(NetDriver* d, NetBlock* b) {
    if (!NetList_Requeue(d, b)) {
        return;
    }
    CB(b)->frameLength = 0;
    NetList_Append(&d->recvList, b);
    GetFromPort(Port(d));
}

int ComEQAddress(const NetAddress* a, const NetAddress* b) {
    return std::memcmp(a->b.data(), b->b.data(), 5) == 0 ? 1 : 0;
}

int ComNewClient(NetDriver* d, int client) {
    Port(d)->client = uint8_t(client);
    return NetDrvNewClient(d, client, 1, 1);
}

void ComDelClient(NetDriver* d, int client) {
    ComPort* p = Port(d);
    if (d->portState == PS_Ready) {
        NetComLow_Clear(p);
    }
    NetDrvDelClient(d, client, 1, 1);
    if (p->client == client) {
        p->client = kNoClient;
    }
}

NetBlock* ComNewBlock(NetDriver* d) {
    ComBlock* b = new (std::nothrow) ComBlock();
    if (!b) {
        return nullptr;
    }
    b->driver = d;
    Port(d)->blocks.insert(b);
    return b;
}

void FreeBlock(NetDriver* d, NetBlock* b) {
    Port(d)->blocks.erase(b);
    delete CB(b);
}

void ComDelBlock(NetDriver* d, NetBlock* b) {
    FreeBlock(d, b);
}

uint8_t BitOfDigit(uint8_t digit) {
    switch (digit) {
    case '2':
        return NetDrv_COM2;
    case '3':
        return NetDrv_COM3;
    case '4':
        return NetDrv_COM4;
    default:
        return NetDrv_COM1;
    }
}

void ComToStrAddress(const NetAddress* a, char* text) {
    text[0] = char(BitOfDigit(a->b[3]));
    std::memcpy(text + 1, "COM", 3);
    text[4] = char(a->b[3]);
    text[5] = 0;
}

int ComFromStrAddress(NetAddress* a, const char* text) {
    if (!text) {
        return 0;
    }
    static constexpr uint8_t kBits[4] = {NetDrv_COM1, NetDrv_COM2, NetDrv_COM3, NetDrv_COM4};
    for (int i = 0; i < 4; i++) {
        if (uint8_t(text[0]) == kBits[i]) {
            *a = PortAddress(i);
            return 1;
        }
    }
    return 0;
}

// A client's port knows its server once the line is up.
int ComReady(NetDriver* d, NetAddress* server) {
    if (d->portState != PS_Ready) {
        return 0;
    }
    *server = PortAddress(Port(d)->index);
    return 1;
}

// ---- the modem dialogue ----

void Show(ComPort* p, int text, const char* detail) {
    const char* format = NetType_Fmt(text);
    std::snprintf(NetType_Buffer(), NC().textBuf.size(), format, p->index + 1, detail);
    NetType_Msg();
}

void Broken(NetDriver* d) {
    NetLow_HardError(d);
}

bool PastDeadline(const ComPort* p) {
    return NetDiff(NetNow(), p->mDeadline) >= 0;
}

bool NetComLow_IsDSR(ComPort* p) {
    return p->line->IsDSR(p);
}

bool NetComLow_IsCD(ComPort* p) {
    return p->line->IsCD(p);
}

bool IsDSR(NetDriver* d, ComPort* p) {
    if (!(p->portFlags & NetComPort_Dsr) || NetComLow_IsDSR(p)) {
        return true;
    }
    if (d->portState & PS_LineUp) {
        Show(p, TX_NotReady, "");
        Broken(d);
    }
    return false;
}

bool IsCD(NetDriver* d, ComPort* p) {
    if (!(p->portFlags & NetComPort_Cd) || NetComLow_IsCD(p)) {
        return true;
    }
    if (d->portState & PS_LineUp) {
        Show(p, TX_NoCarrier, "");
        Broken(d);
    }
    return false;
}

// A reply line: bytes below 0x20 before it are skipped and one ends it. Only a whole line
// leaves the ring; a line longer than kWordMax is taken in pieces of that length.
bool GetWord(ComPort* p, char* out) {
    uint32_t pos = p->rxRead;
    while (pos != p->rxWrite && p->rx[pos & (kRxSize - 1)] < 0x20) {
        pos++;
    }
    p->rxRead = pos;
    size_t n = 0;
    while (pos != p->rxWrite) {
        const uint8_t c = p->rx[pos & (kRxSize - 1)];
        if (c < 0x20 || n == kWordMax) {
            out[n] = 0;
            p->rxRead = pos;
            return true;
        }
        out[n++] = char(c);
        pos++;
    }
    return false;
}

int Response(const char* word) {
    struct Reply {
        const char* text;
        int code;
    };
    static constexpr Reply kReplies[] = {
        {"OK", R_Ok},
        {"RING", R_Ring},
        {"NO CARRIER", R_NoCarrier},
        {"ERROR", R_Error},
        {"NO DIALTONE", R_NoDialTone},
        {"NO DIAL TONE", R_NoDialTone},
        {"BUSY", R_Busy},
        {"NO ANSWER", R_NoAnswer},
        {"VOICE", R_Voice},
    };
    if (std::strncmp(word, "CONNECT", 7) == 0) {
        return R_Connect;
    }
    for (const Reply& r : kReplies) {
        if (std::strcmp(word, r.text) == 0) {
            return r.code;
        }
    }
    return R_Other;
}

// The next reply from the modem, shown as it comes; R_NoLine when no whole line is there.
int ReadReply(ComPort* p) {
    GetFromPort(p);
    char word[kWordMax + 1];
    if (!p->rx || !GetWord(p, word)) {
        return R_NoLine;
    }
    Show(p, TX_Reply, word);
    return Response(word);
}

// Sends the characters of a command one per kNetComCharGap ticks; true once all are out and
// the last gap has passed.
bool SendStep(ComPort* p) {
    const int32_t now = NetNow();
    if (p->mNext < p->mLength && NetDiff(now, p->mCharTime) >= 0) {
        if (NetComLow_PutChar(p, p->mCommand[size_t(p->mNext)])) {
            p->mNext++;
            p->mCharTime = NetAdd(now, kNetComCharGap);
        }
    }
    return p->mNext >= p->mLength && NetDiff(now, p->mCharTime) >= 0;
}

void StartCommand(ComPort* p, const char* text, size_t size, bool carriageReturn, int32_t state) {
    const size_t length = std::min(strnlen(text, size), kCommandMax - 2);
    std::memcpy(p->mCommand.data(), text, length);
    p->mCommand[length] = 0;
    Show(p, TX_Command, p->mCommand.data());
    p->mLength = int32_t(length);
    if (carriageReturn) {
        p->mCommand[length] = '\r';
        p->mLength++;
    }
    p->mNext = 0;
    p->mCharTime = NetNow();
    p->mState = state;
    SendStep(p);
}

const NetComPort& Record(const ComPort* p) {
    return NC().init.com[size_t(p->index)];
}

void Wait(ComPort* p, int32_t ticks, int32_t state) {
    p->mDeadline = NetAdd(NetNow(), ticks);
    p->mState = state;
}

void AfterInit(ComPort* p) {
    if (NetServing()) {
        p->mState = NetComModem_WaitRing;
        return;
    }
    char dial[40];
    const auto& phone = NC().init.phone;
    std::snprintf(dial, sizeof(dial), "ATD%c%.*s", (p->portFlags & NetComPort_Tone) ? 'T' : 'P',
                  int(strnlen(phone.data(), phone.size())), phone.data());
    StartCommand(p, dial, sizeof(dial), true, NetComModem_SendCall);
}

void SecondString(ComPort* p) {
    const auto& s = Record(p).secondString;
    if (s[0] == 0) {
        AfterInit(p);
        return;
    }
    StartCommand(p, s.data(), s.size(), true, NetComModem_SendSecond);
}

void InitString(ComPort* p) {
    const auto& s = Record(p).initString;
    if (s[0] == 0) {
        SecondString(p);
        return;
    }
    StartCommand(p, s.data(), s.size(), true, NetComModem_SendInit);
}

void Failed(NetDriver* d, ComPort* p, int text) {
    Show(p, text, "");
    p->mState = NetComModem_Finished;
    Broken(d);
}

void HangUp(NetDriver* d, ComPort* p) {
    d->portState = uint8_t(d->portState & ~PS_LineUp);
    NetComLow_Clear(p);
    Wait(p, kNetComGuard, NetComModem_GuardBefore);
}

// No CONNECT in time: the escape goes out at once.
void HangUpNow(NetDriver* d, ComPort* p) {
    d->portState = uint8_t(d->portState & ~PS_LineUp);
    NetComLow_Clear(p);
    StartCommand(p, "+++", 4, false, NetComModem_SendEscape);
}

bool HangUpAsked(const ComPort* p) {
    return (p->openFlags & NetComOpen_HangUp) != 0;
}

void LineUp(NetDriver* d, ComPort* p) {
    d->portState |= PS_LineUp;
    p->mState = NetComModem_Online;
}

// States 2 to 5: an initialisation string sent and its OK awaited.
void WaitForOk(NetDriver* d, ComPort* p, int errorText, void (*next)(ComPort*)) {
    const int32_t state = p->mState;
    if (HangUpAsked(p)) {
        p->mState = NetComModem_Finished;
        return;
    }
    for (int r = ReadReply(p); r != R_NoLine && p->mState == state; r = ReadReply(p)) {
        if (r == R_Ok) {
            next(p);
        } else if (r == R_Error) {
            Failed(d, p, errorText);
        }
    }
    if (p->mState == state && PastDeadline(p)) {
        Failed(d, p, TX_NoReply);
    }
}

// State 6 (answering) and 8 (both sides): RING, CONNECT, or another reply.
void WaitForCall(NetDriver* d, ComPort* p) {
    const int32_t state = p->mState;
    if (HangUpAsked(p) || !IsDSR(d, p)) {
        HangUp(d, p);
        return;
    }
    for (int r = ReadReply(p); r != R_NoLine && p->mState == state; r = ReadReply(p)) {
        if (r == R_Other) {
            continue;
        }
        if (r == R_Connect) {
            NetComLow_Clear(p);
            if (NetServing()) {
                LineUp(d, p);
            } else {
                Wait(p, kNetComCharGap, NetComModem_Settle);
            }
        } else if (r == R_Ring && state == NetComModem_WaitRing) {
            StartCommand(p, "ATA", 4, true, NetComModem_SendCall);
        } else {
            InitString(p); // busy, no carrier, no answer, an error ...: from the beginning
        }
    }
    if (p->mState == NetComModem_WaitConnect && PastDeadline(p)) {
        HangUpNow(d, p);
    }
}

void NetComModem_Exec(NetDriver* d, ComPort* p) {
    switch (p->mState) {
    case NetComModem_Start:
        Wait(p, kNetComReplyWait, NetComModem_WaitDSR);
        break;
    case NetComModem_WaitDSR:
        if (IsDSR(d, p)) {
            NetComLow_Clear(p);
            InitString(p);
        } else if (PastDeadline(p)) {
            Failed(d, p, TX_NotReady);
        }
        break;
    case NetComModem_SendInit:
    case NetComModem_SendSecond:
        if (SendStep(p)) {
            Wait(p, kNetComReplyWait, p->mState + 1);
        }
        break;
    case NetComModem_WaitInit:
        WaitForOk(d, p, TX_InitError, SecondString);
        break;
    case NetComModem_WaitSecond:
        WaitForOk(d, p, TX_SecondError, AfterInit);
        break;
    case NetComModem_WaitRing:
    case NetComModem_WaitConnect:
        WaitForCall(d, p);
        break;
    case NetComModem_SendCall:
        if (SendStep(p)) {
            Wait(p, kNetComConnectWait, NetComModem_WaitConnect);
        }
        break;
    case NetComModem_Settle:
        if (PastDeadline(p)) {
            LineUp(d, p);
        }
        break;
    case NetComModem_Online:
        if (HangUpAsked(p) || !IsDSR(d, p) || !IsCD(d, p)) {
            HangUp(d, p);
        }
        break;
    case NetComModem_GuardBefore:
        if (PastDeadline(p)) {
            StartCommand(p, "+++", 4, false, NetComModem_SendEscape);
        }
        break;
    case NetComModem_SendEscape:
        if (SendStep(p)) {
            Wait(p, kNetComGuard, NetComModem_GuardAfter);
        }
        break;
    case NetComModem_GuardAfter:
        if (PastDeadline(p)) {
            const auto& s = Record(p).hangupString;
            StartCommand(p, s.data(), s.size(), true, NetComModem_SendHangUp);
        }
        break;
    case NetComModem_SendHangUp:
        if (SendStep(p)) {
            p->mState = HangUpAsked(p) ? NetComModem_Finished : NetComModem_Start;
        }
        break;
    default:
        break;
    }
}

void NetComModem_Open(ComPort* p) {
    p->mState = NetComModem_Start;
    p->openFlags |= NetComOpen_Dialogue;
}

void NetComModem_Close(ComPort* p) {
    if (p->mState == NetComModem_Start || p->mState == NetComModem_WaitDSR ||
        p->mState == NetComModem_Finished) {
        p->mState = NetComModem_Start;
        p->openFlags &= uint8_t(~(NetComOpen_Dialogue | NetComOpen_HangUp));
        return;
    }
    p->openFlags |= NetComOpen_HangUp;
}

ComPort::~ComPort() {
    if ((openFlags & NetComOpen_Opened) && line) {
        line->Close(this); // a line that installed interrupt routines takes them out
    }
    for (NetBlock* b : blocks) {
        delete CB(b);
    }
}

constexpr NetDriverOps kComOps = {
    .PutTo = ComPutTo,
    .Put = ComPut,
    .PutGClear = ComPutGClear,
    .GetGPuted = ComGetGPuted,
    .GetPuted = ComGetPuted,
    .Get = ComGet,
    .GetAddress = ComGetAddress,
    .ToGet = ComToGet,
    .EQAddress = ComEQAddress,
    .NewClient = ComNewClient,
    .DelClient = ComDelClient,
    .NewBlock = ComNewBlock,
    .DelBlock = ComDelBlock,
    .ToStrAddress = ComToStrAddress,
    .FromStrAddress = ComFromStrAddress,
};

constexpr NetDriverLife kComLife = {
    .Begin = NetCom_Begin,
    .End = NetCom_End,
    .ExecBegin = NetCom_Exec,
    .ExecEnd = nullptr,
    .SearchStep = nullptr,
    .Ready = ComReady,
};

} // namespace

void NetCom_CountFrameEnds(NetComLineState* p, const uint8_t* data, uint32_t size) {
    for (uint32_t i = 0; i < size; i++) {
        if (p->rxEscape) {
            p->rxEscape = false;
            if (data[i] == kFrameEnd) {
                p->framesSeen++;
            }
        } else if (data[i] == kStuff) {
            p->rxEscape = true;
        }
    }
}

void NetCom_ResetRings(NetComLineState* p) {
    p->rxWrite = p->rxRead = 0;
    p->framesSeen = p->framesTaken = 0;
    p->rxEscape = false;
    p->txWrite = p->txRead = 0;
}

void NetCom_InitLine(const NetComLine* line) {
    static constexpr uint8_t kBits[4] = {NetDrv_COM1, NetDrv_COM2, NetDrv_COM3, NetDrv_COM4};
    for (int i = 0; i < 4; i++) {
        NetDriver d;
        d.bit = kBits[i];
        d.transit = 2;
        d.resend = 12;
        d.nakInterval = 16;
        d.timeout = 1091;
        d.searchInterval = 18;
        d.gWindow = 4;
        d.lateWindow = 0;
        d.ops = kComOps;
        d.life = kComLife;
        auto port = std::make_shared<ComPort>();
        port->index = i;
        port->line = line;
        d.user = port.get();
        d.owner = port;
        NetDrv_Register(d, false);
    }
}

int NetCom_Begin(NetDriver* d, int) {
    ComPort* p = Port(d);
    if (p->openFlags & NetComOpen_Opened) {
        return 1;
    }
    const NetComPort& record = Record(p);
    p->portFlags = record.flags;
    if (!(p->portFlags & NetComPort_Modem)) {
        p->portFlags &= NetComPort_Fifo;
    }
    const int r = NetComLow_Open(p, record);
    if (r != 0) {
        NetSetResult(r == -2 ? -1 : -10);
        return 0;
    }
    p->client = kNoClient;
    d->sendWanted = uint16_t(d->sendWanted + 1);
    d->recvWanted = uint16_t(d->recvWanted + 2);
    NetDrvCheckPutQueue(d);
    NetDrvCheckGetQueue(d);
    if (!d->sendList || !d->recvList) {
        NetComLow_Close(p);
        FreeHighMem(d);
        NetSetResult(-1);
        return 0;
    }
    d->portState = PS_Opened;
    if (p->portFlags & NetComPort_Modem) {
        NetComModem_Open(p);
    } else {
        d->portState |= PS_LineUp;
    }
    return 1;
}

int NetCom_End(NetDriver* d) {
    ComPort* p = Port(d);
    if (p->openFlags & NetComOpen_Dialogue) {
        NetComModem_Close(p);
    }
    d->portState = uint8_t(d->portState & ~PS_LineUp);
    if (p->openFlags & NetComOpen_Dialogue) {
        return 0;
    }
    if (p->openFlags & NetComOpen_Opened) {
        NetComLow_Close(p);
    }
    FreeHighMem(d);
    p->client = kNoClient;
    d->portState = PS_Closed;
    return 1;
}

void NetCom_Exec(NetDriver* d) {
    ComPort* p = Port(d);
    if (p->openFlags & NetComOpen_Dialogue) {
        NetComModem_Exec(d, p);
    }
}

namespace {
bool IsComDriver(const NetDriver* d) {
    return d && d->user && d->bit >= NetDrv_COM1 && d->bit <= NetDrv_COM4;
}
} // namespace

int32_t NetCom_ModemState(const NetDriver* d) {
    return IsComDriver(d) ? Port(d)->mState : -1;
}

uint8_t NetCom_OpenFlags(const NetDriver* d) {
    return IsComDriver(d) ? Port(d)->openFlags : 0;
}

NetComLineState* NetCom_Line(NetDriver* d) {
    return IsComDriver(d) ? Port(d) : nullptr;
}
