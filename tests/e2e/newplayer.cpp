// Test aid for the settings runs: makes NAME the one player of the data folder DIR, brought back at
// the next start (users.dat and lastuser.dat), with no settings file yet.
//   newplayer DIR NAME
// Exit 0, or 2 on bad use or a folder that is not there.
#include "tests/e2e/aidplayer.h"

int main(int argc, char** argv) {
    if (!Aid_Start(argc, argv, 2, "newplayer DIR NAME")) {
        return 2;
    }
    Aid_MakePlayer(argv[2]);
    return 0;
}
