// The voice-chat ("phone") routines as the game and the network protocol call them. Two forms
// exist: the Windows builds link shell_voiceoff (a switched-off phone that answers 0), the DOS
// builds link voice/.
#pragma once
#include <cstdint>

int Np_Status();
int Np_Line();
int Np_DoInput();
int Np_GetMicGain(int value);
void Np_InitServer();
void Np_DoneServer();
// The ticks passed since the last call.
void Np_ExecServer(uint32_t passed);
// A message the server received from a client slot; voice frames are relayed from the body,
// whose header the relay rewrites in place. 1 for the types voice chat handles.
int Np_ServerHandler(int type, int client, uint8_t* body, int length);
void Np_ExecClient();
// A message the client received: 1 for the voice types while voice chat is on.
int Np_ClientHandler(int type, const uint8_t* body, int length);
int Np_GetOptions();
void Np_SetOptions(int options);
int Np_GetMaxEmitters();
void Np_SetMaxEmitters(int count);
void Np_SpeakOnOff();
void Np_SwitchChannel();
int Np_NetFull();
void Np_NewPlay(int voiceAllowed);
int Np_ClientLine(int client);
