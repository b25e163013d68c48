// Test aid for the recording's run: writes into DIR an add-on archive whose mission "Walk" (the sample
// mission KUV_CAMPAIGN_MISSION puts in the first campaign row, with its briefing) is the firing range
// of tests/support/firingrange.h, a fight that a scripted player wins without aiming.
//   recordrange DIR      Exit 0, or 2 on bad use or a failed write.
#include "tests/support/firingrange.h"
#include "tools/mkdata/sfswriter.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: recordrange DIR\n");
        return 2;
    }
    try {
        SfsArchive addOn;
        Sfs_AddText(addOn, "missions\\Walk.mis", Mk_MissionText(FiringRange_Mission("Walk")));
        Sfs_Write(addOn, std::string(argv[1]) + "/KUV_U0.SFS");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "add-on: %s\n", e.what());
        return 2;
    }
    return 0;
}
