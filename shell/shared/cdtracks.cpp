// The CD-audio track of each mission and of the fixed entries, from "CDtracks.txt" (every build).
#include "shell/shared/cdmusic.h"

#include "base/error.h"
#include "base/textread.h"

#include <cstdlib>
#include <cstring>

namespace {
// Finds a mission's audio track in a table read from text, by the file name without folder and
// extension. The lookup gives 0 when there is no entry or no loaded table, and -1 when the entry
// is not a positive number. One wrapper replaces both with track 2, the other treats both as an
// error.
BlockedTextFile g_trackTable;
bool g_trackTableLoaded = false;
} // namespace

void LoadRedbookCDTracksAssignments() {
    LoadBlockedTextFile(g_trackTable, "CDtracks.txt", 1, 500, 1, 1);
    g_trackTableLoaded = true;
}

int Ask_RedbookCDTrackNumberForMission(const char* name) {
    const char* slash = std::strrchr(name, '\\');
    const char* base = slash ? slash + 1 : name;
    size_t len = std::strcspn(base, ".");
    // The key buffer holds eight characters and the terminator.
    if (len < 1 || len > 8) {
        InternalERROR("missname CD");
    }
    char key[9];
    std::memcpy(key, base, len);
    key[len] = 0;
    int block = g_trackTableLoaded ? FindBlockByIndex_AllowMiss(g_trackTable, key) : -1;
    if (block < 0) {
        return 0;
    }
    long track = std::strtol(GetStrFromBlock(g_trackTable, block, 0), nullptr, 10);
    if (track <= 0) {
        return -1;
    }
    // A number above the highest track is lowered to it.
    return track > CD_TRACK_MAX ? CD_TRACK_MAX : int(track);
}

int GetRedbookCDTrackNumForMiss(const char* name) {
    int track = Ask_RedbookCDTrackNumberForMission(name);
    return track > 0 ? track : 2;
}

int GetRedbookCDTrackNumForMiss_MustBe(const char* name) {
    int track = Ask_RedbookCDTrackNumberForMission(name);
    if (track <= 0) {
        InternalERROR("CD track");
    }
    return track;
}
