// Test aid for the bonus run: writes into DIR an add-on archive whose mission "Walk" (the sample
// mission KUV_CAMPAIGN_MISSION puts in the first campaign row, with its briefing) is the sample walk
// with a wall across the hero's way beyond the machine gun: the walk's island, its gun a step ahead
// of the hero and its energy pack beside, and a building of his own army thirty units ahead, on the
// level ground, that he walks into and stops at. A walk onto the gun however long (a starved
// program runs the ticks of a long frame all at once, with the keys as they stand then) ends there,
// in the mission, untouched: the exit lies behind him.
//   bonuswalk DIR      Exit 0, or 2 on bad use or a failed write.
#include "tools/mkdata/missions.h"
#include "tools/mkdata/sfswriter.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

MkMission BonusWalk() {
    MkMission m = Mk_WalkMission();
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 540, 470, 90),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 540, 420, 0),
        Mk_ObjLine("Bld_A", "-", "+++", 0, 1, "NONE", "NONE", 540, 500, 0),
    };
    return m;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bonuswalk DIR\n");
        return 2;
    }
    try {
        SfsArchive addOn;
        Sfs_AddText(addOn, "missions\\Walk.mis", Mk_MissionText(BonusWalk()));
        Sfs_Write(addOn, std::string(argv[1]) + "/KUV_U0.SFS");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "add-on: %s\n", e.what());
        return 2;
    }
    return 0;
}
