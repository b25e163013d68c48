// The on-screen message log.
#pragma once

// Printf-style calls, whose arguments the compiler checks against the format, beside the log's
// mode and parameter calls.
void ShowMsgEvenSame(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Msg_Reset(int mode);
void Msg_SwitchToBrowseMode(int step);
void Msg_SwitchToNormalMode();
void Msg_ParamsForNextMessage(int time, int flag, int colour);
void ShowMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
