// The network game's start and end for the whole program.
#include "netgame/netgame.h"

#include "base/error.h"
#include "base/timerwin.h"
#include "net/net.h"
#include "netgame/netmsg.h"
#include "platform/sys/clock.h"
#include "shell/voiceoff/voicechat.h"

int NetGame_Begin(int clients, std::atomic<uint32_t>* ticks) {
    if (!Net_Begin(clients, ticks, 100, "K.U.V.", SetTypeMsgs)) {
        return 0;
    }
    // the timer's counter moves through its base; any other counter (the DOS builds count their
    // own ticks) the transport sets itself
    Net_SetTickSetter(ticks == pTicks && ticks == &TickCounter ? TimerWin_SetTicks : nullptr);
    NetCli_SetTicks(ticks);
    NetSrv_SetConnectGuardian();
    NetS_SetRelayGuard(NetSrv_RelayGuard);
    return 1;
}

void Net_Init(int clients, int) {
    if (!NetGame_Begin(clients, pTicks)) {
        ERROR("Net: init error");
    }
    NetIsServer = 0;
    NetCli_ClearPlayers();
    NetSrv_SetPassword("");
    Np_InitServer();
}

void Net_Free() {
    if (Net_State() == NetRole_None) {
        return;
    }
    Net_ExecCmd(NetCmd_End, 0);
    // the transport says goodbye within a few ticks; a stopped clock must not hang the program
    const uint32_t started = Sys_Milliseconds();
    for (;;) {
        const uint32_t tick = NetCli_Now();
        Net_Exec();
        if (Net_State() == NetRole_None || Sys_Milliseconds() - started > 5000) {
            return;
        }
        while (NetCli_Now() == tick && Sys_Milliseconds() - started <= 5000) {
            Sys_Sleep(1);
        }
    }
}

void Net_Done() {
    if (Net_State() == NetRole_ServerPlaying) {
        Np_DoneServer();
    }
    Net_Free();
}

int NetSrv_ServerActions(int role, uint32_t passed, NetReport report) {
    return NetSrv_ServerActions(role, passed, pTicks, report);
}

int Net_IsServer() {
    return NetIsServer;
}
