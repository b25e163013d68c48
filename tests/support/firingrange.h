// A firing range on the first sample mission's island, a fight that a scripted player wins without
// aiming: the machine gun a step ahead of the hero, an enemy turret on the level ground ahead that is
// the mission's one target, a second turret on the rise beyond that fires at him, his headquarters
// behind him, an energy pack beside the gun, and the exit, shut until the target falls. Held fire from
// wherever a step of up to some ninety ticks onto the gun ends destroys the target within a few
// hundred ticks (the first mission's own target on the rise can only just be hit without automatic
// aiming, so that whether a scripted player's fire fells it turns on the length of his step).
#pragma once
#include "tools/mkdata/missions.h"

#include <string>

inline MkMission FiringRange_Mission(const std::string& name) {
    MkMission m = Mk_WalkMission(); // the first mission's island, with the walk's gun and energy pack
    m.name = name;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 540, 470, 90),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 600, 630, 0),
        Mk_ObjLine("Bld_A", "S", "+++", 0, 1, "HQ", "NONE", 560, 400, 0),
        Mk_ObjLine("Tur_A", "D", "+++", 1, 1, "NONE", "NONE", 540, 520, 270),
        Mk_ObjLine("Tur_A", "-", "+++", 1, 1, "NONE", "NONE", 540, 545, 270),
    };
    return m;
}
