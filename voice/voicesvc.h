// What voice chat takes from the rest of the program: the transport (filled with the network
// library's routines by default) and the game's values: positions of players, the listener and the
// sound settings. The DOS program entry fills the game's slots; tests fill all of them with fakes.
#pragma once
#include <cstdint>

struct VoiceSvc {
    // --- the transport, player side ---
    // The transport role (Net_State, a NetRole): voice is sent where this program has a player.
    int (*Role)();
    // Puts a message to the server with time offset 0 (NetC_Put).
    int (*ClientPut)(int type, const void* body, int length);
    // Free bytes of the own guaranteed ring (NetC_GPutFreeLen).
    int (*ClientGFreeLen)();
    // The ping to the server in ms (NetC_ServerPing).
    int (*ServerPing)();
    // --- the transport, server side ---
    // The transport's state byte of a client slot, 0 for none (NetS_ClientState).
    int (*ClientState)(int client);
    // Puts a message to a client with time offset 0 (NetS_Put).
    int (*ServerPut)(int client, int type, const void* body, int length);
    // Free bytes of a client's guaranteed ring (NetS_GPutFreeLen).
    int (*ServerGFreeLen)(int client);
    // --- the game ---
    // Distance in whole units between two players' records on the server.
    int32_t (*DistBetweenClients)(int a, int b);
    // A player's position (16.16) from the client's player records: 1 when the record is in use.
    int (*PlayerPlace)(int player, int32_t* x, int32_t* y);
    // The listener (the DOS sound layer's ears) and its measures of a direction from it.
    int32_t (*EarsX)();
    int32_t (*EarsY)();
    // Approximate length of (dx, dy) in 16.16.
    int32_t (*ApproxDistance)(int32_t dx, int32_t dy);
    // Angle -512..512 of (dx, dy) against the listener's heading, a quarter turn = 256.
    int32_t (*AngleToEars)(int32_t dx, int32_t dy);
    // The sound settings' "PhoneMode" (0 off, 1 half duplex, 2 full duplex).
    int (*PhoneMode)();
    // Sets voice chat's half-duplex flag from the sound settings and returns it
    // (Snd_PhoneSimplexMode, which calls Np_SetHalfDuplex).
    int (*PhoneSimplexMode)();
};
inline constexpr int kVoiceSvcSlots = 15;

// The table in force; Np_SetServices(nullptr) restores the default (the network library, no game).
const VoiceSvc& Np_Svc();
void Np_SetServices(const VoiceSvc* services);
// The default table: copy it and fill the game's slots.
const VoiceSvc& Np_DefaultServices();
