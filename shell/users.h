// The players' files: the list of eight in users.dat with their campaign progress, the number
// of the last player in lastuser.dat, and the players' settings files. What the menus read and
// change of the players is in shell/core/users.h.
#pragma once
#include "shell/core/users.h"

#include <array>
#include <cstdint>

inline constexpr uint32_t USER_RECORD_SIZE = 84;

// One player. In users.dat: name (16), progress (64, scrambled), check value (u32 LE).
struct UserRecord {
    std::array<char, 16> name;        // NUL-padded, byte 15 always 0; empty = free slot
    std::array<uint8_t, 64> progress; // per campaign mission: bit d = completed at difficulty d
    uint32_t check;                   // ComputeCRC of the plain record
};

extern std::array<UserRecord, USERS_MAX> Users;

uint32_t ComputeCRC(const UserRecord& record);
void EncodeUser(UserRecord& record, int slot);
void DecodeUser(UserRecord& record, int slot);
// The 84 bytes of a record in file order, and back.
void UserRecordToBytes(const UserRecord& record, uint8_t* out);
void UserRecordFromBytes(UserRecord& record, const uint8_t* in);

void LoadUsersList();

char* UserConfigFileName(int slot);
// Each build's own forms.
// 1 when the file was written (a negative slot writes nothing: 0).
int UserConfig_Save(int slot);
void UserConfig_Load(int slot);

// No player is current (start-up).
void NoCurrentUser();
// Only the number of the current player (the switching routines' last step).
void Users_SetCurrent(int slot);
void SaveNumberOfLastPlayedUser();
// The player to start with: the one lastuser.dat names when that slot holds a player, else the
// first slot that does; -1 when there is none.
int ReadNumberOfLastPlayedUser();

int TryToActivizeLastPlayedUser();
