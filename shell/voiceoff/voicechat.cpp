// The voice-chat routines of the Windows builds: off, no channel, nothing sent or handled.
#include "shell/voiceoff/voicechat.h"

int Np_Status() {
    return 0;
}
int Np_Line() {
    return 0;
}
int Np_DoInput() {
    return 0;
}
int Np_GetMicGain(int) {
    return 0;
}
void Np_InitServer() {}
void Np_DoneServer() {}
void Np_ExecServer(uint32_t) {}
int Np_ServerHandler(int, int, uint8_t*, int) {
    return 0;
}
void Np_ExecClient() {}
int Np_ClientHandler(int, const uint8_t*, int) {
    return 0;
}
int Np_GetOptions() {
    return 0;
}
void Np_SetOptions(int) {}
int Np_GetMaxEmitters() {
    return 0;
}
void Np_SetMaxEmitters(int) {}
void Np_SpeakOnOff() {}
void Np_SwitchChannel() {}
int Np_NetFull() {
    return 0;
}
void Np_NewPlay(int) {}
int Np_ClientLine(int) {
    return 0;
}
