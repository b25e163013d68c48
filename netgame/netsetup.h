// Setting up a network session from the menus: choosing the driver, searching the local network
// for servers, connecting to a server until the game can start, and starting a server with or
// without its own player (also for a change of map). Each procedure is driven a frame at a time:
// Init once, Step every frame (-1 failed, else the state reached; 5 when the game can start), End
// on failure or cancel.
#pragma once
#include <cstdint>

// The procedure state shared with the menus.
extern int NetConnectStep;
// 1 while this machine serves the game and its own player takes part.
extern int NetIsServer;
// The join password the player typed or gave on the command line (31 characters).
inline constexpr int kNetPasswordMax = 31;
extern char NetJoinPassword[kNetPasswordMax + 1];

// Driver choice: the driver bits of the session; the set-up block is filled. With use text the
// address is a text, else (when not null) an 18-byte address.
int Net_EnableIPX(int useText, const void* address, int socket);
int Net_EnableUDP(int useText, const void* address, int port);
int Net_EnableCOM(int direct);

// IPX addresses: 18 bytes (node, network, node, socket low byte first) and their text form,
// 8 hexadecimal digits of the network, ':' and 12 of the node.
inline constexpr int kIpxAddressText = 22;
void Net_IpxAdrToString(const uint8_t* address, char* text);
int Net_IpxAdrFromString(const char* text, int socket, uint8_t* address);

// Searching for servers (at most 8 are kept).
inline constexpr int kMaxFoundServers = 8;
void Init_SearchForServersIPX(int socket);
void Init_SearchForServersUDP(int port);
int Step_SearchForServers();
void End_SearchForServers();
int GetNFoundServers();
// 0 usable, 1 another version, 2 a map this machine does not know.
int GetFoundServer_Problem(int i);
void GetFoundServer_SrvAddr(int i, uint8_t* address);
const char* GetFoundServer_SrvName(int i);
const char* GetFoundServer_LvlName(int i);
// "players/most", in a buffer the next call reuses.
const char* GetFoundServer_PlrNums(int i);
int FoundServersOverIPX();
// The search's take of one answer (a 243 body): kept, skipped, or put in place of a record with
// a problem.
void TryToAddAFoundServer(const uint8_t* body, int length);

// Connecting to a server.
void Init_ConnectToServerIPX(int useText, const void* address, int socket);
void Init_ConnectToServerUDP(int useText, const void* address, int port);
void Init_ConnectToServerCOM(int direct);
int Step_ConnectToServer();
void End_ConnectToServerIfFail();
// Waiting for the world after the player's data went out (also the server's own player).
int ConnectToServer_WaitStart();

// Serving a game with the own player.
void Init_BeNondedServerIPX(int socket, const char* level, int skill, int energy, int bonusTime, int voice);
void Init_BeNondedServerUDP(int port, const char* level, int skill, int energy, int bonusTime, int voice);
void Init_BeNondedServerCOM(int direct, const char* level, int skill, int energy, int bonusTime, int voice);
void Init_BeNondedServerChangeMap(const char* level, int skill, int energy, int bonusTime, int voice);
int Step_BeNondedServer(int changeMap);
void End_BeNondedServerIfFail();
