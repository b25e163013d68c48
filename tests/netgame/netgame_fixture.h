// A served network game in one process: a server context running the game's server step and
// client contexts that speak to it over the in-memory link, all on one tick counter.
#pragma once
#include "net/net.h"
#include "net/testlink/memlink.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct GotMsg {
    int client, type;
    int32_t time;
    std::vector<uint8_t> body;
};

struct GameNet {
    std::atomic<uint32_t> ticks{5000};
    MemLink* link = nullptr;
    NetContext* server = nullptr;
    int role = NetRole_None;
    std::vector<NetContext*> clients;
    std::vector<int> slots; // the server's slot of each client

    GameNet();
    ~GameNet();
    GameNet(const GameNet&) = delete;
    GameNet& operator=(const GameNet&) = delete;

    // A server (command 3: serving only, role 4) with a new game prepared (the clock goes to 0).
    void StartServer(int command = NetCmd_ServerOnly, int skill = 1, int energy = 10, int bonusTime = 17);
    // A client taken in by the server at once (no password); returns its index.
    int AddClient();
    // A client that registers as a player (type 24) with a name and colour at a position.
    int AddPlayer(const char* name, int colour = 3, int32_t x = 0, int32_t y = 0);
    // Ticks: the server step, then every client's transport step.
    void Step(int n = 1);
    // A client puts a message (time offset 0).
    void Put(int client, int type, const std::vector<uint8_t>& body, int length = 0);
    std::vector<GotMsg> Drain(int client);
    std::vector<GotMsg> DrainType(int client, int type);
    void Use(NetContext* ctx) { Net_SetContext(ctx); }
};

// The lines the server reported since the last call.
std::vector<std::string> TakeReports();
void CaptureReport(const char* line);
// A type 24 body.
std::vector<uint8_t> PlayerInfoBody(int player, int state, int colour, const char* name, int32_t x,
                                    int32_t y);
// What a network mission's loading leaves in the world for the client of the current transport
// context (game state 6): the sixteen player objects with the local one a soul, and one birth
// point at (x, y) in whole units.
void LoadNetWorld(int x = 50, int y = 60);
// Forgets that world again (the hero record, the objects, the players' records).
void UnloadNetWorld();
