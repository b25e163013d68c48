// The voice-chat ("phone") service as the game and the network protocol call it. The
// Windows builds have no voice chat: every routine gives the answer of a switched-off phone.
#pragma once

int Np_Status();
int Np_Line();
int Np_DoInput();
int Np_GetMicGain(int meter);
void Np_InitServer();
void Np_DoneServer();
void Np_ExecServer();
int Np_ServerHandler(const void* message, int sender);
void Np_ExecClient();
int Np_ClientHandler(const void* message);
int Np_GetOptions();
void Np_SetOptions(int options);
int Np_GetMaxEmitters();
void Np_SetMaxEmitters(int count);
void Np_SpeakOnOff();
void Np_SwitchChannel();
int Np_NetFull();
void Np_NewPlay(int slot);
int Np_ClientLine(int client);
