// The player's side of a running network game: the per-frame client step that publishes the
// local player and applies every received game message to the local world, the players' records
// the rating tables and markers read, and the helpers around them.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

// What the shell keeps of each player slot besides the world's record (world/hero/netplayers.h: state,
// place, speed class and scores).
struct NetCliPlayer {
    int32_t colour;    // index into the players' colour table, 0..15
    char name[16];     // at most 15 characters
    int32_t ping;      // milliseconds, smoothed
    int32_t voiceLine; // as the server reports it
    int32_t voiceFlag; // with the player's last position
};
extern std::array<NetCliPlayer, 16> NetCliPlayers;
// Set at the start of every receive loop (the rating tables read it).
extern int NetCliRatingsValid;
// Whether the server allows voice chat (the value of its map message).
extern int NetCliVoiceAllowed;

// The clock the client stamps received positions with (the game's counter by default).
void NetCli_SetTicks(std::atomic<uint32_t>* ticks);
std::atomic<uint32_t>* NetCli_Ticks();
uint32_t NetCli_Now();
// The local player's slot (the own client number).
int NetCli_LocalSlot();
// Empties all 16 records (the shell's and the world's part).
void NetCli_ClearPlayers();

// One frame of the client: 0 the connection has ended, 1 a normal step, 2 the server changes the
// mission. With pump the step also runs the transport.
int NetCli_ClientStep(int pump);

// Received bodies in NetMsgBuf, by type; length is the received length.
// Type 24: join is 1 while the client waits to enter the game.
void NetCli_SomebodyInfo(int join, int32_t time, int length);
// Type 26, 27 and 28 while the client waits to enter the game.
void NetCli_JoinSomebodyBirth(int length);
void NetCli_JoinSomebodyDeath(int length);
void NetCli_JoinSomebodyDisconnected(int length);
// A dead player's bag from a type 27 body.
void NetCli_Bag_SomebodyDead(const uint8_t* body, int length);

// Sends the local player's name, colour, state and place (type 24).
void NetCli_SendLocPlayerInfo();
// The local player's speed class 0..7.
int ComputeSpeedOfLocPlayer();
// 1 while the own voice is being sent.
int LocalPhoneInUse();

// A network line in the message log: each "%c" of the format takes a player's colour code, each
// "%s" a name or text; player -1 (or a null name 2) is the default colour.
void NetCli_ShowMsg(const char* format, const char* name1, const char* name2, int player1, int player2,
                    int unique);
// The colour code of a player colour index in texts and markers (255: the default colour).
uint8_t NetCli_ColourCode(int colourIndex);
// The other players in use: their names, colour codes and slots; the count.
int NetCli_GetListOfOtherPlayers(const char* names[16], int colours[16], int numbers[16]);
int NetCli_PhoneSameChannelInUse(int line);
// Once a frame from the world's drawing: the markers of the other players in sight.
void NetCli_RememberVisiblePlayers();
