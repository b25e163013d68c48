// The network game as the game loop and the menus call it: start and end, the frame steps, the
// session set-up, the server's parameters and votes, rating tables.
#pragma once
#include "net/net.h"
#include "netgame/netcli.h"
#include "netgame/netparams.h"
#include "netgame/netrating.h"
#include "netgame/netsetup.h"
#include "netgame/netsrv.h"

#include <atomic>
#include <cstdint>

// The transport with the game's message types and the protocol's hooks (connect guardian, relay
// guard, the clock setter where ticks is the game's counter) in the current transport context;
// the client steps take their clock from ticks. 1 on success.
int NetGame_Begin(int clients, std::atomic<uint32_t>* ticks);
// Once at program start (the server's password empty, no server, the players' records empty):
// fatal ("Net: init error") when the transport cannot start.
void Net_Init(int clients, int flags);
// Leaves any session, tick by tick, until the transport is idle.
void Net_Free();
void Net_Done();
// 1 on the machine that serves the game with its own player.
int Net_IsServer();
// The server's actions on the game's tick counter.
int NetSrv_ServerActions(int role, uint32_t passed, NetReport report);
