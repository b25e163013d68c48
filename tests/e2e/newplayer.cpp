// Test aid for the settings runs: makes the NAMEs the players of the data folder DIR, in its first
// slots, the first of them brought back at the next start (users.dat and lastuser.dat), with no
// settings file yet.
//   newplayer DIR NAME [NAME...]
// Exit 0, or 2 on bad use (no name, or more names than slots) or a folder that is not there.
#include "tests/e2e/aidplayer.h"

#include <cstdio>

int main(int argc, char** argv) {
    constexpr int kFirstName = 2;
    if (argc <= kFirstName || argc - kFirstName > USERS_MAX) {
        std::fprintf(stderr, "usage: newplayer DIR NAME [NAME...] (at most %d names)\n", USERS_MAX);
        return 2;
    }
    if (!Aid_Start(argc, argv, argc - 1, "newplayer DIR NAME [NAME...]")) {
        return 2;
    }
    Aid_MakePlayer(argv[kFirstName]);
    for (int i = kFirstName + 1; i < argc; i++) {
        UserChangeName(i - kFirstName, argv[i]);
    }
    SaveUsersList();
    return 0;
}
