// The network game's start and end for the whole program; the client step, session set-up and
// rating tables are placeholders: no session is set up yet, so a client step reports the
// connection as lost.
#include "shell/netgame.h"

#include "net/net.h"
#include "platform/sys/clock.h"
#include "shell/base/error.h"
#include "shell/base/timerwin.h"
#include "shell/netmsg.h"
#include "shell/voicechat.h"

int NetGame_Begin(int clients, std::atomic<uint32_t>* ticks) {
    if (!Net_Begin(clients, ticks, 100, "K.U.V.", SetTypeMsgs)) {
        return 0;
    }
    if (ticks == pTicks) {
        Net_SetTickSetter(TimerWin_SetTicks);
    }
    NetSrv_SetConnectGuardian();
    NetS_SetRelayGuard(NetSrv_RelayGuard);
    return 1;
}

void Net_Init(int clients, int) {
    if (!NetGame_Begin(clients, pTicks)) {
        ERROR("Net: init error");
    }
    NetSrv_SetPassword("");
    Np_InitServer();
}

void Net_Free() {
    if (Net_State() == 0) {
        return;
    }
    Net_ExecCmd(NetCmd_End, 0);
    // the transport says goodbye within a few ticks; a stopped clock must not hang the program
    const uint32_t started = Sys_Milliseconds();
    for (;;) {
        const uint32_t tick = CurrentTick();
        Net_Exec();
        if (Net_State() == 0 || Sys_Milliseconds() - started > 5000) {
            return;
        }
        while (CurrentTick() == tick && Sys_Milliseconds() - started <= 5000) {
            Sys_Sleep(1);
        }
    }
}

void Net_Done() {
    if (Net_State() == 5) {
        Np_DoneServer();
    }
    Net_Free();
}

int NetSrv_ServerActions(int role, uint32_t passed, NetReport report) {
    return NetSrv_ServerActions(role, passed, pTicks, report);
}

// Placeholders of the client step, the session set-up and the rating tables.
int Net_IsServer() {
    return 0;
}
int NetCli_ClientStep(int) {
    return 0;
}
void NetCli_RememberVisiblePlayers() {}
void Init_BeNondedServerChangeMap(const char*, int, int, int, int) {}
int RatingTableShown() {
    return 0;
}
void HideRatingTable() {}
void SwitchRatingTable() {}
void SetLastUsedRatingTable() {}
void SetResultRatingTable() {}
