// The network transport: type tables, queues, drivers, blocks, sessions and the message interface.
#pragma once
#include "net/netint.h"

#include <cstddef>
#include <cstdint>

// ---- Type tables (netdef.cpp) ----
int NetDef_SetTypeMsgs(NetTypeCallback callback);
int CheckPutMsg(const NetTypeTable& table, int type, int length);
// Body length of a message: the entry's for fixed-length types, else the given one.
int NetDef_BodyLength(const NetTypeMsg& entry, int length);
// The largest body a type may carry (255, 400 or 500 by its flags).
int NetDef_MaxLength(int32_t flags);
// Types that only the transport itself creates on the receiving side.
bool NetDef_LocalOnly(int type);

// ---- Queues (netqueue.cpp) ----
void* NetMem_Alloc(size_t size);
void NetMem_Free(void* p);
int NetQ_New(NetQ* q, int size, const NetTypeTable* types, uint32_t multi);
void NetQ_Del(NetQ* q);
int NetQ_PLenMsg(const NetQ* q, int type, int length);
int NetQ_PutMsg(NetQ* q, int client, int type, int32_t time, const void* body, int length);
int NetQ_GetMsgHdr(NetQ* q, NetMsgHeader* h);
int NetQ_CGetMsgHdr(NetQ* q, NetMsgHeader* h);
void NetQ_GetMsgBody(NetQ* q, const NetMsgHeader* h, void* buffer);
void NetQ_SkipMsgBody(NetQ* q, const NetMsgHeader* h);
void NetQ_CSkipMsgBody(NetQ* q, const NetMsgHeader* h);
void NetQ_Remove(NetQ* q, uint32_t position, uint32_t length);
void NetQ_CPuts(NetQ* q, const void* src, uint32_t n);
void NetQ_CGets(NetQ* q, void* dst, uint32_t n);
int NetQueue_Put(NetQ* q, int client, int type, int32_t time, const void* body, int length);
int NetQueue_Get(NetQ* q, NetMsgHeader* h, void* buffer, int size);
int RemoveQueueMessage(NetQ* q, int client, int type);
int RemoveQueueMessages(NetQ* q, int priority, int needed);
void NetQueue_RemG(NetQ* q, int client);
void NetQueue_ResetTime(NetQ* q, int32_t delta);
int NetQ_Free(const NetQ* q); // free bytes under the queue's capacity
bool NetQ_Empty(const NetQ* q);
void NetQueue_ClearStatBlock(NetStat* s);
void NetQueue_ClearStatBlockIn(NetStatIn* s);
void NetQueue_ClearStatGBlockOut(NetStatGOut* s);

// ---- Drivers and clients (netdrv.cpp) ----
enum : uint8_t {
    NetDrv_COM1 = 1,
    NetDrv_COM2 = 2,
    NetDrv_COM3 = 4,
    NetDrv_COM4 = 8,
    NetDrv_IPX = 16,
    NetDrv_UDP = 32
};
NetDriver* NetDrv_ByBit(int bit);
// Installs a driver into the slot of its bit and makes it available (and searching when asked).
void NetDrv_Register(const NetDriver& proto, bool canSearch);
// A driver's start: registered (and searching) when present, else its slot filled with the record
// all the same, not available.
void NetDrv_Install(const NetDriver& proto, bool present);
int NetDrvNewClient(NetDriver* d, int client, int sendBlocks, int recvBlocks);
void NetDrvDelClient(NetDriver* d, int client, int sendBlocks, int recvBlocks);
int NewGBPut(NetDriver* d, int client, int count);
NetBlock* NetDrvNewBQueue(NetDriver* d, int count);
int NetDrvDelBQueue(NetDriver* d, NetBlock* chain, int withdraw);
void NetDrvCheckPutQueue(NetDriver* d);
void NetDrvCheckGetQueue(NetDriver* d);
NetDriver* NextDrv(int n);
int Net_ExistProtocols();
NetInit* Net_GetInit();
uint16_t NetCRC_Buf(const uint8_t* data, int length);
uint16_t NetCRC_BufSize(const uint8_t* data, int length, int* size);
void NetDrv_InitAll(); // the drivers' init routines (Net_Begin)
// The drivers the current context's next Net_Begin sets up; null: the program's own.
void Net_SetDriverSet(const NetDriverSet* set);
// The program's own drivers, in the form of this routine that the program links: the Windows
// builds' (net_host), or none where the program sets its drivers itself (net_nodrivers: the DOS
// builds, whose drivers sit above the transport).
const NetDriverSet* NetDrv_ProgramDrivers();
// Which client a datagram belongs to: the base finger gives 255 (outside the session); else the
// finger names the connection and the sender must be the address recorded for it (from client 1
// in the serving role with a local player, client 0 as a connected client); -1 when neither holds.
int NetDrv_ClientOf(NetDriver* d, uint32_t finger, const NetAddress& from);
// WinSock 1.1, started once per program at the first Net_Begin.
int NetDrv_BeginWinsock();
int NetDrv_ExistWinsock();
void NetDrv_EndWinsock();

// ---- The datagram drivers ----
// The Windows builds' set-up routines (net_host: netudpsock.cpp, netipxsock.cpp).
void NetUDP_Init();
void NetIPX_Init();
// What both builds' datagram drivers share (netudp.cpp, netipx.cpp).
int CharHex(char c);
// The datagram headers of both builds' IPX (12 bytes: finger, kind and a zero byte, sequence,
// time) and UDP drivers (11 bytes: kind, finger, sequence, time), low byte first.
constexpr int kNetIpxHeader = 12;
constexpr int kNetUdpHeader = 11;
void NetIPX_WriteHeader(uint8_t* dg, uint8_t kind, uint32_t finger, uint16_t seq, int32_t time);
void NetIPX_ReadHeader(const uint8_t* dg, uint8_t* kind, uint32_t* finger, uint16_t* seq, int32_t* time);
void NetUDP_WriteHeader(uint8_t* dg, uint8_t kind, uint32_t finger, uint16_t seq, int32_t time);
void NetUDP_ReadHeader(const uint8_t* dg, uint8_t* kind, uint32_t* finger, uint16_t* seq, int32_t* time);
// The UDP address (IPv4 and port in host order, bytes 0..5 low byte first) and its texts.
NetAddress NetUDP_Address(uint32_t ip, uint16_t port);
void NetUDP_ToStrAddress(const NetAddress* a, char* text);
int NetUDP_FromStrAddress(NetAddress* a, const char* text);
// Parses "network:node#socket" (hexadecimal; network and socket optional). 1 on success.
int IpxAdrFromString(const char* text, uint16_t defaultSocket, NetAddress* a);

// ---- Block layer (netblock.cpp) ----
bool WinLT(uint16_t a, uint16_t b);
bool WinDownDelta(uint16_t newest, uint16_t s, uint16_t d);
void PutBlocks();
int PutBlock(int client);
void PutGBlocks(int client);
void PutGBlock(int client, NetDriver* d, NetBlock* b);
void GetPuttedBlocks();
void GetBlocks();
int GetBlock(NetBlock* b);
void GetGBlock(NetBlock* b);
void DispatchBlocks(int client);
void DispatchGBlocks(int client);
int NetQueue_ReadB(const NetBlock* b, int position, const NetTypeTable& types, NetMsgHeader* h);
int NetQueue_PutGB(int client, const NetTypeTable& types, int type, int32_t time, const void* body,
                   int length);
int NetGB_FreeLen(int client);
void NetLow_GClear(int client);
void NetLow_SealGBlock(int client);
void GetBlockAsk(int client, uint16_t sequence);
void GetBlockNak(int client, uint16_t sequence);
// The table of what a received block's messages are read with, and the queue they go to.
const NetTypeTable& NetLow_InTypes();

// ---- Clock hooks (nettime.cpp) ----
void NetTime_Begin();
void NetTime_BeginSync(int client);
void NetTime_Exec();
void NetTime_Msg(int client, const NetBlock* b, const uint8_t* body, const NetMsgHeader* h);
void NetTime_BlockGetted(NetBlock* b, int late);
void NetTime_BlockPutting(NetBlock* b);
void NetTime_GBlockPutting(NetBlock* b);
void SetFlowControl(int client);
int NetS_TimerReseted(uint32_t oldTime, uint32_t newTime);
// The routine the synchronisation calls to set the tick counter (null: a plain store).
void Net_SetTickSetter(void (*setTicks)(uint32_t ticks));
bool IsBigChanges(int32_t lastSent, int32_t current);

// ---- Control blocks and connections (netext.cpp) ----
void NetExt_PutBlocks();
void NetExt_GetBlock(NetBlock* b);
void NetExt_ServerInfo(uint8_t* out58, uint32_t echo);
void GetServerInfo(int client, const uint8_t* body, int length);
// The guardian sees each connect request: 1 admits it, 0 refuses it (refusal code 3), 2 sends
// the requester the 16-byte challenge the guardian wrote (control kind 11).
void NetS_SetCallBackConnect(int (*guardian)(const char* address, const uint8_t* joinData,
                                             uint8_t* challenge));
// A connecting client's answer to a challenge: writes the 32 bytes of join data that its next
// connect request carries (sent at once).
void NetC_SetCallBackChallenge(void (*answer)(const uint8_t* challenge, uint8_t* joinData));
constexpr int kNetChallengeSize = 16;
// The server's check of each message its transport relays (types with the relay flag), before it
// is queued and relayed: it may rewrite the body; 0 drops the message.
void NetS_SetRelayGuard(int (*guard)(int client, int type, uint8_t* body, int length));
// Wire forms of the statistics records (24, 24 and 16 bytes) and the statistics blocks.
void NetStat_Write(uint8_t* out24, const NetStat& s);
void NetStat_WriteIn(uint8_t* out24, const NetStatIn& s);
void NetStat_WriteGOut(uint8_t* out16, const NetStatGOut& s);
constexpr int kNetServerStatSize = 460, kNetOwnStatSize = 241, kNetClientStatSize = 409;
void NetExt_ServerStat(uint8_t* out460);
void NetExt_OwnStat(uint8_t* out241);
void NetExt_ClientStat(int client, uint8_t* out168); // the server's view: bytes 241..408
uint32_t NetFinger_StrInc(uint32_t h, const char* text, size_t n);
uint32_t NetFinger_Str(const char* text);
// The accept of a connect request on the server: a slot in state 129 attached to the driver.
int ConnectAcceptClient(NetDriver* d, const NetAddress& address);
// The client's side of an accept: connected role and state, 246 to both ends.
void ClientTakeAccept(uint8_t number, uint32_t finger, const char* host, const char* level, uint8_t clients,
                      uint8_t most, const NetAddress& server);

// ---- Sessions (netlow.cpp) ----
enum : uint8_t {
    NetCmd_Local = 1,
    NetCmd_Client = 2,
    NetCmd_ServerOnly = 3,
    NetCmd_Server = 4,
    NetCmd_Search = 5,
    NetCmd_End = 6
};
int Net_Begin(int maxClients, std::atomic<uint32_t>* ticks, uint16_t version, const char* appName,
              NetTypeCallback callback);
int NetLow_ExecCmd(int kind, int drivers);
void NetLow_Exec();
void NetLow_HardError(NetDriver* d);
void CheckTimeLastGet();
void CheckExit();
void EndClientServer(int client);
// Ends the current context's session at once, without goodbyes: clients detached, drivers
// stopped (threads joined, sockets closed), queues freed, no role.
void NetLow_Shutdown();
// Ends every context's session that way and stops WinSock: what the program's exit runs, before
// static objects go (Net_Begin installs it as an exit handler).
void Net_EndAll();
void Net_EndAtExit();
void DelAllClients();
uint8_t Net_State();

// ---- Message interface (netapi.cpp) ----
int16_t Net_LastResult();
int NetS_Put(int target, int type, int timeOffset, const void* body, int length);
int NetS_PutExclude(int excluded, int type, int timeOffset, const void* body, int length);
int NetS_Get(NetMsgHeader* h, void* buffer, int size);
int NetS_GClear(int client);
int NetS_SetClientState(int client, int state);
// The transport's state byte of a client slot: 0 for a free slot, outside the server side's roles or
// beyond the maximum number of clients.
int NetS_ClientState(int client);
int NetS_ClientPing(int client);
int NetS_GPutFreeLen(int client);
int NetC_Put(int type, int timeOffset, const void* body, int length);
int NetC_Get(NetMsgHeader* h, void* buffer, int size);
int NetC_GClear();
int NetC_SetClientState(int state);
int NetC_ClientNum();
int NetC_ServerPing();
int NetC_GPutFreeLen();
int Net_ExecCmd(int kind, int drivers);
int Net_Exec();
void Net_SetHostName(const char* name);
void Net_SetLevelName(const char* name);
const char* Net_LevelName();
void PutMsg(int level, const char* text);
const char* NetType_Fmt(int n);
void NetType_Msg();
void NetType_MsgNum(int n);
// Text buffer that NetType_Msg sends (the caller formats NetType_Fmt's text into it).
char* NetType_Buffer();
