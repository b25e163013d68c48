// Test aid for the network markers' run: prepares one program's copy of the sample set so that its
// player is born at a chosen place and plays with chosen marker settings.
//   netmarkset DIR X Y ANGLE NAME COLOUR HUMANMARKER SHOWNAMES
// writes into DIR an add-on archive whose network map "Net01" has its one birth point at (X, Y)
// (whole units) facing ANGLE degrees, with no trees or bonuses in the way, and a player NAME
// brought back at start whose settings give the colour, the marker over players in the game
// (0..3) and the names shown (0, 1). Exit 0, or 2 on bad use or a failed write.
#include "platform/sys/sysfile.h"
#include "shell/userlist/userlist.h"
#include "tests/e2e/aidplayer.h"
#include "tools/mkdata/missions.h"
#include "tools/mkdata/sfswriter.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The sample set's first network map with only the birth point given: no trees, bonuses or rain.
MkMission BirthMap(int x, int y, int angle) {
    MkMission m = Mk_NetMap("Net01", "Day", 0);
    m.objects = {Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", x, y, angle)};
    m.souls.clear();
    return m;
}

// Saved as the game saves the file: whole, never through a link at its name.
bool WriteText(const std::string& name, const std::string& text) {
    return Sys_SaveWhole(name.c_str(), text.data(), text.size()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!Aid_Start(argc, argv, 8, "netmarkset DIR X Y ANGLE NAME COLOUR HUMANMARKER SHOWNAMES")) {
        return 2;
    }
    try {
        SfsArchive addOn;
        Sfs_AddText(addOn, "missions\\Net01.mis",
                    Mk_MissionText(BirthMap(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]))));
        Sfs_Write(addOn, "KUV_U0.SFS");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "add-on: %s\n", e.what());
        return 2;
    }
    Aid_MakePlayer(argv[5]);
    const std::string settings = std::string("net PlayerName \"") + argv[5] + "\"\r\n" + "net PlayerColor " +
                                 argv[6] + "\r\n" + "net ColorNames 1\r\n" + "net HumanMarker " + argv[7] +
                                 "\r\n" + "net SoulMarker 0\r\n" + "net ShowNames " + argv[8] + "\r\n";
    if (!WriteText(UserConfigFileName(0), settings)) {
        std::fprintf(stderr, "cannot write the settings\n");
        return 2;
    }
    return 0;
}
