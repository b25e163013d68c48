// What the test aids that prepare a data folder for a run share: the folder made current, and its
// one player.
#pragma once
#include "shell/userlist/userlist.h"

#include <cstdio>
#include <unistd.h>

// An aid's start: it must be given count arguments (else usage, "NAME DIR ...", is said on the
// standard error), and the folder of its first one is made current; false when either fails.
inline bool Aid_Start(int argc, char** argv, int count, const char* usage) {
    if (argc != count + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "no folder %s\n", argv[1]);
        return false;
    }
    return true;
}

// name becomes the player of the first slot, brought back at the next start (users.dat and
// lastuser.dat).
inline void Aid_MakePlayer(const char* name) {
    LoadUsersList();
    UserChangeName(0, name);
    SaveUsersList();
    Users_SetCurrent(0);
    SaveNumberOfLastPlayedUser();
}
