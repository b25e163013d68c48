// The on-screen message log.
#include "shell/msglog.h"

// Placeholder until the message log is written.
void ShowMsgEvenSame(const char*, ...) {}
// The message log (placeholder until the message log lands): messages are dropped.
#include "shell/msglog.h"

void Msg_Reset(int) {}
void Msg_SwitchToBrowseMode(int) {}
void Msg_SwitchToNormalMode() {}
void Msg_ParamsForNextMessage(int, int, int) {}
void ShowMsg(const char*, ...) {}
