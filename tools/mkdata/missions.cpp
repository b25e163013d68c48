// The sample set's missions: mission texts, demo files, briefing and failure texts, and the step
// that writes them with their land maps and pictures.
#include "tools/mkdata/missions.h"

#include "common/bytes.h"
#include "common/cp866.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Join(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) {
        out += (out.empty() ? "" : " ") + v;
    }
    return out;
}

// "Key = values" unless the mission leaves the key out.
void Key(std::vector<std::string>& lines, const MkMission& m, const std::string& key,
         const std::string& values) {
    if (std::find(m.omit.begin(), m.omit.end(), key) == m.omit.end()) {
        lines.push_back(key + " = " + values);
    }
}

std::vector<std::string> Numbers(const std::vector<int>& values) {
    std::vector<std::string> out;
    for (int v : values) {
        out.push_back(std::to_string(v));
    }
    return out;
}

} // namespace

std::string Mk_ElementList(const std::vector<MkSection>& sections, const std::string& comment) {
    std::string text = "; " + (comment.empty() ? std::string("K.U.V. sample data set") : comment) + "\r\n";
    for (const MkSection& s : sections) {
        text += "\r\n" + s.name + "\r\n";
        for (const std::string& line : s.lines) {
            text += line + "\r\n";
        }
    }
    return text;
}

std::string Mk_ObjLine(const std::string& type, const std::string& role, const std::string& skill, int army,
                       int flag, const std::string& tag, const std::string& guard, int x, int y, int angle,
                       const std::vector<int>& extras) {
    std::string line = type + ", " + role + ", " + skill + ", " + std::to_string(army) + ", " +
                       std::to_string(flag) + ", " + tag + ", " + guard + ", " + std::to_string(x) + ", " +
                       std::to_string(y) + ", " + std::to_string(angle);
    for (int e : extras) {
        line += ", " + std::to_string(e);
    }
    return line;
}

std::string Mk_SoulLine(const std::string& type, const std::string& skill, int x, int y, int p3,
                        const std::vector<int>& extras) {
    std::string line =
        type + " " + skill + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(p3);
    for (int e : extras) {
        line += " " + std::to_string(e);
    }
    return line;
}

std::vector<MkSection> Mk_MissionSections(const MkMission& m) {
    MkSection maps{"[Maps]", {}};
    Key(maps.lines, m, "Colors", Join(m.colors));
    Key(maps.lines, m, "Heights", m.heights);
    Key(maps.lines, m, "Solids", m.solids);
    Key(maps.lines, m, "Camouflage", m.camouflage);
    Key(maps.lines, m, "IconsColor", m.iconsColor);
    if (!m.ground.empty()) {
        Key(maps.lines, m, "Ground", Join(m.ground));
    }
    MkSection light{"[Lighting]", {}};
    Key(light.lines, m, "Ambient", std::to_string(m.ambient));
    Key(light.lines, m, "Shadow", std::to_string(m.shadow));
    Key(light.lines, m, "LightShadow", Num(m.lightShadow));
    Key(light.lines, m, "LightSun", Num(m.lightSun));
    Key(light.lines, m, "LightMax", Num(m.lightMax));
    Key(light.lines, m, "SunAngle", Join(Numbers(m.sunAngle)));
    Key(light.lines, m, "SootLightest", Num(m.sootLightest));
    Key(light.lines, m, "SootDarkest", Num(m.sootDarkest));
    MkSection air{"[Atmosphere]", {}};
    Key(air.lines, m, "SkyImage", m.sky);
    Key(air.lines, m, "SkySpeed", std::to_string(m.skySpeed));
    Key(air.lines, m, "FogStartDist", Num(m.fogStart));
    Key(air.lines, m, "FogAbsolDist", Num(m.fogEnd));
    Key(air.lines, m, "FogPower", Num(m.fogPower));
    Key(air.lines, m, "AmbientSound", m.ambientSound);
    Key(air.lines, m, "LandType", m.landType);
    MkSection water{"[Water]", {}};
    Key(water.lines, m, "WaterImage", m.waterImage);
    if (m.waterImage != "NONE") {
        Key(water.lines, m, "Depth1", Num(m.depth1));
        Key(water.lines, m, "Depth2", Num(m.depth2));
        Key(water.lines, m, "TimeDepth1", Num(m.timeDepth1));
        Key(water.lines, m, "TimeDepth2", Num(m.timeDepth2));
        Key(water.lines, m, "TimeDepth1to2", Num(m.timeDepth1to2));
        Key(water.lines, m, "TimeDepth2to1", Num(m.timeDepth2to1));
        Key(water.lines, m, "FogStartDist", Num(m.waterFogStart));
        Key(water.lines, m, "FogAbsolDist", Num(m.waterFogEnd));
        Key(water.lines, m, "FogPower", Num(m.waterFogPower));
        Key(water.lines, m, "AmbientSound", m.waterSound);
        Key(water.lines, m, "WaterType", m.waterType);
        Key(water.lines, m, "PainValue", std::to_string(m.painValue));
        Key(water.lines, m, "PainType", m.painType);
        Key(water.lines, m, "FogColor", m.fogColor);
        Key(water.lines, m, "WaterPalColor", m.waterPalColor);
        Key(water.lines, m, "WaterPalPower", Num(m.waterPalPower));
    }
    MkSection physics{"[Physics]", {}};
    Key(physics.lines, m, "Gravity", Num(m.gravity));
    MkSection tile{"[Tile]", {}};
    Key(tile.lines, m, "TileImage", m.tile);
    std::vector<MkSection> out = {maps, light, air, water, physics, tile};
    out.insert(out.end(), m.extra.begin(), m.extra.end());
    out.push_back({"[PlaceObjects]", m.objects});
    out.push_back({"[PlaceSoulObjects]", m.souls});
    return out;
}

std::string Mk_MissionText(const MkMission& m) {
    return Mk_ElementList(Mk_MissionSections(m), "mission " + m.name);
}

std::vector<uint8_t> Mk_DemoFile(const std::string& mission, int32_t skill,
                                 std::span<const uint8_t> records) {
    std::vector<uint8_t> out(24 + records.size());
    const char magic[] = "KUV1demo";
    std::copy_n(magic, 8, out.begin());
    std::copy_n(mission.begin(), std::min<size_t>(mission.size(), 8), out.begin() + 8);
    PutI32(out.data() + 16, skill);
    PutU32(out.data() + 20, uint32_t(records.size()));
    std::copy(records.begin(), records.end(), out.begin() + 24);
    return out;
}

std::vector<uint8_t> Mk_DemoWalk(int ticks, uint32_t seed) {
    std::vector<uint8_t> out(size_t(ticks) * 10);
    uint32_t s = seed;
    int16_t turn = 0;
    for (int t = 0; t < ticks; t++) {
        uint8_t* r = out.data() + size_t(t) * 10;
        if (t % 72 == 0) {
            s = s * 1103515245u + 12345u;
            turn = int16_t(int((s >> 16) % 21) - 10); // a gentle curve for the next two seconds
        }
        PutI16(r, turn);
        r[4] = 1;                                          // forward
        r[6] = uint8_t(0x20 | ((t % 90) < 12 ? 0x10 : 0)); // running, firing now and then
        if (t % 250 == 200) {
            r[6] |= 0x40; // a jump
        }
    }
    return out;
}

std::vector<uint8_t> Mk_DemoRuns(std::span<const MkDemoRun> runs) {
    std::vector<uint8_t> out;
    for (const MkDemoRun& run : runs) {
        for (int t = 0; t < run.ticks; t++) {
            uint8_t r[10] = {};
            PutI16(r, run.turn);
            PutI16(r + 2, run.look);
            r[4] = uint8_t(run.forward);
            r[5] = uint8_t(run.strafe);
            r[6] = run.flags;
            out.insert(out.end(), r, r + sizeof r);
        }
    }
    return out;
}

std::vector<uint8_t> Mk_FightDemo() {
    // The hero looks about, then walks onto the machine gun a step ahead and on along the level run,
    // firing at the turret at its end until it falls, and walks on into the teleport that then opens
    // beyond it; the records end while the hero rises (a demo whose hero has left waits at the
    // statistics for a key). At the easy difficulty the turret is the mission's only target.
    // clang-format off
    static constexpr MkDemoRun kRuns[] = {
        {30, 0, 0, 0, 0, 0x20},  // standing
        {225, 0, 0, 1, 0, 0x30}, // onto the machine gun and on, firing at the turret
        {45, 0, 0, 1, 0, 0x20},  // on to the teleport
    };
    // clang-format on
    return Mk_DemoFile("Sng01", 0, Mk_DemoRuns(kRuns));
}

std::vector<uint8_t> Mk_SrlText(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); i++) {
        text += (i ? "\n" : "") + lines[i];
    }
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

namespace {

std::string Ru(const char* utf8) {
    return Cp866_FromUtf8(utf8);
}

// The island's land, light, sky and sea, which the first mission, the first battle and the walk share.
MkMission Isle() {
    MkMission m;
    m.colors = {"land\\IsleC"};
    m.heights = "land\\Isle";
    m.solids = "land\\Isle";
    m.camouflage = "Green";
    m.iconsColor = "Green";
    m.ambient = 100;
    m.shadow = 60;
    m.sky = "Day";
    m.skySpeed = 2;
    m.ambientSound = "Wind";
    m.waterImage = "Sea";
    m.depth1 = 60;
    m.depth2 = 66;
    m.timeDepth1 = 20;
    m.timeDepth2 = 15;
    m.timeDepth1to2 = 30;
    m.timeDepth2to1 = 25;
    m.waterSound = "Surf";
    return m;
}

MkMission Sng01() {
    MkMission m = Isle();
    m.name = "Sng01";
    // A morning haze: whoever stands farther off neither sees nor is seen, so that the turret at the
    // end of the run, 155 units off, opens fire only once the hero has come some way along it. The exit
    // stands 22 units beyond the turret, 177 from the hero: the accelerated renderers fog nothing out
    // nearer than 200 units whatever the mission sets, so its flare shows there from the start; the
    // software renderers draw it in the haze's colour against their sky.
    m.fogStart = 90;
    m.fogEnd = 140;
    // The hero stands on the island's ridge, his headquarters behind him, and looks along a straight
    // run of level ground: the machine gun lies a step ahead, energy further on and more rounds beside it,
    // the target turret at its end and the exit beyond it. A turret levels its ground and stands no higher
    // than the hero's gun along the whole run, so level fire from anywhere on it strikes the turret
    // without aiming, whether the automatic aim is on or off: a newcomer who walks on firing takes it
    // down before he reaches it and walks on into the teleport. One who runs a few seconds before he
    // fires reaches it while it stands, walks on past it and fires into the haze until his gun is empty;
    // the land fixes the run (further along, the turret would stand where level fire misses it), so the
    // briefing and the summary tell him the way back: the teleport waits for the targets, the turret
    // ends the run, and the rounds and guns off it, which a walk along the run leaves lying and the map
    // marks, arm him again. Trees stand off the run, where the automatic aim does not take them for
    // targets. At the easy difficulty nothing but the turret fights. From the normal difficulty on a
    // tank in the hills is a target too, and a tank that is no target comes round the island for the
    // headquarters; at the hard difficulty a second tank and the boats off the shore are targets as well.
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 510, 490, 105),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 464, 661, 0),
        Mk_ObjLine("Bld_A", "S", "+++", 0, 1, "HQ", "NONE", 474, 449, 0),
        Mk_ObjLine("Bld_C", "-", "+++", 0, 0, "NONE", "NONE", 448, 453, 90),
        Mk_ObjLine("Tur_A", "D", "+++", 1, 1, "NONE", "NONE", 470, 640, 285),
        Mk_ObjLine("TankA", "D", "-++", 1, 1, "TK1", "NONE", 760, 760, 180),
        Mk_ObjLine("TankB", "D", "--+", 1, 1, "NONE", "TK1", 780, 740, 180),
        Mk_ObjLine("BoatA", "D", "--+", 1, 1, "NONE", "NONE", 100, 100, 90),
        Mk_ObjLine("BoatB", "D", "--+", 1, 1, "NONE", "NONE", 900, 100, 0),
        Mk_ObjLine("TankA", "-", "-++", 1, 1, "NONE", "NONE", 330, 350, 45),
        Mk_ObjLine("TreeA", "-", "+++", 255, 0, "NONE", "NONE", 455, 532, 0),
        Mk_ObjLine("TreeB", "-", "+++", 255, 0, "NONE", "NONE", 538, 570, 0),
        Mk_ObjLine("TreeC", "-", "+++", 255, 0, "NONE", "NONE", 394, 594, 0),
        Mk_ObjLine("TreeD", "-", "+++", 255, 0, "NONE", "NONE", 560, 669, 0),
        Mk_ObjLine("TreeA", "-", "+++", 255, 0, "NONE", "NONE", 534, 517, 0),
        Mk_ObjLine("FlowerA", "-", "+++", 255, 0, "NONE", "NONE", 495, 470, 0),
    };
    // A bonus's amount is its fifth value (the fourth is unused). The machine gun with 100 rounds lies
    // a step ahead of the hero, an energy pack beside him and another on the run; more rounds, rockets and
    // a plasma gun wait off it, for one who comes back to the turret with an empty gun.
    m.souls = {
        Mk_SoulLine("BonGMachineGun", "+++", 508, 496, 0, {100}),
        Mk_SoulLine("BonEnergy", "+++", 501, 491, 0, {50}),
        Mk_SoulLine("BonAMachineGun", "+++", 508, 593, 0, {100}),
        Mk_SoulLine("BonEnergy", "+++", 482, 596, 0, {50}),
        Mk_SoulLine("BonGRocketLauncher", "+++", 467, 525, 0, {10}),
        Mk_SoulLine("BonGPlasmaGun", "++-", 547, 624, 0, {30}),
    };
    return m;
}

MkMission Sng02() {
    MkMission m;
    m.name = "Sng02";
    m.colors = {"land\\HillsC", "Hills"};
    m.heights = "land\\Hills";
    m.solids = "AllSoft";
    m.camouflage = "Desert";
    m.iconsColor = "Red";
    m.lightShadow = 35;
    m.lightSun = 85;
    m.lightMax = 105;
    m.sunAngle = {20, 40};
    m.sky = "Dusk";
    m.skySpeed = 1;
    m.fogStart = 100;
    m.fogEnd = 300;
    m.waterImage = "Swamp";
    m.depth1 = 80;
    m.depth2 = 80;
    m.waterType = "Swamp";
    m.painValue = 3;
    m.painType = "Acid";
    m.fogColor = "60 80 30";
    m.waterPalColor = "60 80 30";
    m.tile = "Sand";
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 300, 300, 0),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 700, 700, 0),
        // the walkers and the frogs hold the far side of the swamp, out of sight of the base
        Mk_ObjLine("Walker", "D", "+++", 1, 1, "WK1", "NONE", 600, 560, 180),
        Mk_ObjLine("WalkerB", "D", "-++", 1, 1, "NONE", "WK1", 640, 530, 180),
        Mk_ObjLine("Frog", "D", "+++", 1, 0, "NONE", "NONE", 560, 660, 0),
        Mk_ObjLine("FrogB", "-", "+++", 1, 0, "NONE", "NONE", 520, 700, 0),
        Mk_ObjLine("Tur_B", "D", "+++", 1, 1, "NONE", "NONE", 680, 660, 225),
        Mk_ObjLine("Car", "-", "+++", 1, 1, "NONE", "NONE", 760, 600, 90),
        // at the hard difficulty two tanks more keep to the hills behind the swamp
        Mk_ObjLine("TankG", "-", "--+", 1, 1, "NONE", "NONE", 720, 450, 180),
        Mk_ObjLine("TankH", "-", "--+", 1, 1, "NONE", "NONE", 760, 700, 180),
        Mk_ObjLine("Bld_C", "S", "+++", 0, 1, "NONE", "NONE", 320, 310, 0),
        Mk_ObjLine("Lamp", "-", "+++", 255, 0, "NONE", "NONE", 330, 320, 0),
        Mk_ObjLine("FlowerA", "-", "+++", 255, 0, "NONE", "NONE", 360, 350, 0),
        Mk_ObjLine("Fan_A", "-", "+++", 255, 0, "NONE", "NONE", 380, 300, 0),
    };
    m.souls = {
        Mk_SoulLine("BonEnergy", "+++", 310, 300, 0, {25}),
        Mk_SoulLine("BonGSparkGun", "+++", 320, 300, 0),
        Mk_SoulLine("BonASparkGun", "+++", 360, 330, 0, {40}),
        Mk_SoulLine("BonGFlameThrower", "+++", 390, 420, 0, {60}),
        Mk_SoulLine("BonAFlameThrower", "+++", 520, 520, 0, {60}),
        Mk_SoulLine("BonAPlasmaGun", "+++", 600, 600, 0, {30}),
        Mk_SoulLine("BonEnergy", "+++", 620, 640, 0, {50}),
    };
    return m;
}

MkMission Sng03() {
    MkMission m;
    m.name = "Sng03";
    m.colors = {"Volcano", "Lava", "40"};
    m.heights = "land\\Volc";
    m.solids = "land\\Volc";
    m.camouflage = "Desert";
    m.iconsColor = "White";
    m.lightShadow = 30;
    m.lightSun = 100;
    m.lightMax = 120;
    m.sunAngle = {45};
    m.sky = "Night";
    m.skySpeed = 4;
    m.fogStart = 80;
    m.fogEnd = 250;
    m.fogPower = 1.5;
    m.waterImage = "Lava";
    m.depth1 = 45;
    m.depth2 = 40;
    m.timeDepth1 = 8;
    m.timeDepth2 = 12;
    m.timeDepth1to2 = 6;
    m.timeDepth2to1 = 9;
    m.waterType = "Lava";
    m.painValue = 10;
    m.painType = "Lava";
    m.fogColor = "200 60 10";
    m.waterPalColor = "200 60 10";
    m.landType = "Sand";
    m.gravity = 12;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 200, 512, 0),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 820, 512, 0),
        Mk_ObjLine("Volcano", "-", "+++", 255, 0, "NONE", "NONE", 512, 512, 0),
        // the fliers start beyond the volcano, out of sight of the base
        Mk_ObjLine("AeroA", "D", "+++", 1, 1, "NONE", "NONE", 700, 300, 0),
        Mk_ObjLine("AeroB", "-", "-++", 1, 1, "NONE", "NONE", 760, 760, 180),
        Mk_ObjLine("Bee", "D", "-++", 1, 0, "NONE", "NONE", 650, 700, 0),
        Mk_ObjLine("Mushroom", "D", "+++", 1, 1, "NONE", "NONE", 720, 560, 0),
        Mk_ObjLine("Pop_A", "D", "+++", 1, 1, "POP", "NONE", 600, 500, 0),
        Mk_ObjLine("Karlson", "D", "+++", 1, 0, "NONE", "POP", 610, 520, 0),
        // tanks hold the far side of the volcano, three at the hard difficulty
        Mk_ObjLine("TankD", "-", "+++", 1, 1, "NONE", "NONE", 700, 420, 180),
        Mk_ObjLine("TankE", "-", "+++", 1, 1, "NONE", "NONE", 760, 600, 180),
        Mk_ObjLine("TankF", "-", "--+", 1, 1, "NONE", "NONE", 680, 700, 180),
        Mk_ObjLine("Bld_B", "S", "+++", 0, 1, "NONE", "NONE", 220, 500, 0),
        Mk_ObjLine("TreeC", "-", "+++", 255, 0, "NONE", "NONE", 240, 540, 0),
    };
    m.souls = {Mk_SoulLine("BonEnergy", "+++", 210, 512, 0, {100}),
               Mk_SoulLine("BonARocketLauncher", "+++", 230, 512, 0, {10}),
               Mk_SoulLine("BonGMiniCannon", "+++", 260, 500, 0, {30}),
               Mk_SoulLine("BonAMiniCannon", "+++", 380, 560, 0, {30}),
               Mk_SoulLine("BonGGrenadeLauncher", "+++", 450, 420, 0, {10}),
               Mk_SoulLine("BonAGrenadeLauncher", "+++", 650, 560, 0, {10}),
               Mk_SoulLine("BonEnergy", "+++", 700, 480, 0, {50})};
    return m;
}

// The bay of the outpost land in the rain: submarines and a gunboat in the water, turrets on the
// shore battery as targets, pop-up guns along the way there. The battery's ground gives way once the
// exit opens.
MkMission Sng04() {
    MkMission m;
    m.name = "Sng04";
    m.colors = {"land\\OutpostC"};
    m.heights = "land\\Outpost";
    m.solids = "AllSoft";
    m.camouflage = "Green";
    m.iconsColor = "White";
    m.ambient = 80;
    m.shadow = 50;
    m.sky = "Dusk";
    m.fogStart = 100;
    m.fogEnd = 260;
    m.ambientSound = "Wind";
    m.waterImage = "Sea";
    m.depth1 = 130;
    m.depth2 = 130;
    m.waterSound = "Surf";
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 820, 860, 225),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 560, 560, 0),
        Mk_ObjLine("Droppings", "-", "+++", 255, 0, "NONE", "NONE", 512, 512, 0),
        Mk_ObjLine("Finish", "-", "+++", 255, 0, "NONE", "NONE", 590, 300, 0, {40, -1, 24}),
        Mk_ObjLine("Sub_A", "D", "+++", 1, 1, "NONE", "NONE", 300, 300, 0),
        Mk_ObjLine("Sub_B", "D", "+++", 1, 1, "NONE", "NONE", 250, 360, 120),
        Mk_ObjLine("Sub_C", "D", "-++", 1, 1, "NONE", "NONE", 360, 250, 240),
        Mk_ObjLine("BoatB", "D", "+++", 1, 1, "NONE", "NONE", 330, 200, 90),
        Mk_ObjLine("Bld_E", "-", "+++", 1, 1, "DEPOT", "NONE", 600, 300, 0),
        Mk_ObjLine("Bld_F", "-", "+++", 1, 1, "NONE", "NONE", 620, 260, 90),
        Mk_ObjLine("Lamp", "-", "+++", 1, 0, "NONE", "NONE", 610, 340, 0),
        Mk_ObjLine("Fan_B", "-", "+++", 255, 0, "NONE", "NONE", 760, 800, 0),
        Mk_ObjLine("TreeD", "-", "+++", 255, 0, "NONE", "NONE", 780, 760, 0),
        Mk_ObjLine("TreeC", "-", "+++", 255, 0, "NONE", "NONE", 720, 820, 0),
    };
    // the battery: nine turrets on the shore, each kind once
    for (int i = 0; i < 9; i++) {
        m.objects.push_back(Mk_ObjLine(std::string("Tur_") + char('C' + i), "D", i < 5 ? "+++" : "-++", 1, 1,
                                       "NONE", "DEPOT", 560 + 30 * (i % 3), 220 + 45 * (i / 3), 180));
    }
    // pop-up guns hidden along the hero's way, in pairs far apart
    for (int i = 0; i < 11; i++) {
        m.objects.push_back(Mk_ObjLine(std::string("Pop_") + char('B' + i), "-", i < 8 ? "+++" : "-++", 1, 1,
                                       "NONE", "NONE", 780 - 22 * i + (i % 2) * 50, 760 - 40 * i, 0));
    }
    m.souls = {
        Mk_SoulLine("BonEnergy", "+++", 800, 840, 0, {50}),
        Mk_SoulLine("BonGTornadoLauncher", "+++", 790, 820, 0, {6}),
        Mk_SoulLine("BonATornadoLauncher", "+++", 700, 600, 0, {6}),
        Mk_SoulLine("BonAMineLauncher", "+++", 650, 420, 0, {10}),
        Mk_SoulLine("BonARocketLauncher", "+++", 680, 500, 0, {10}),
        Mk_SoulLine("BonEnergy", "+++", 660, 380, 0, {50}),
    };
    return m;
}

// The lake land under snow: tanks of every heavy kind on the plain, frogs and a ball at the shore, a
// bomber and suicide flyers overhead, a car and a boat; the exit lies beyond the lake.
MkMission Sng05() {
    MkMission m;
    m.name = "Sng05";
    m.ground = {"sand0", "sand1", "foam0", "foam0", "foam0", "foam0", "sand0", "sand1"};
    m.colors = {"land\\LakesC"};
    m.heights = "land\\Lakes";
    m.solids = "AllSoft";
    m.camouflage = "Desert";
    m.iconsColor = "Red";
    m.ambient = 100;
    m.shadow = 45;
    m.sky = "Night";
    m.fogStart = 120;
    m.fogEnd = 280;
    m.ambientSound = "Wind";
    m.waterImage = "Sea";
    m.depth1 = 40;
    m.depth2 = 40;
    m.landType = "Ice";
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 860, 512, 180),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 120, 512, 0),
        Mk_ObjLine("Droppings", "-", "+++", 255, 0, "NONE", "NONE", 512, 512, -1),
        Mk_ObjLine("TankC", "D", "+++", 1, 1, "NONE", "NONE", 660, 420, 180),
        Mk_ObjLine("TankD", "D", "+++", 1, 1, "NONE", "NONE", 660, 610, 180),
        Mk_ObjLine("TankE", "D", "+++", 1, 1, "NONE", "NONE", 560, 330, 90),
        Mk_ObjLine("TankF", "D", "+++", 1, 1, "NONE", "NONE", 560, 700, 270),
        Mk_ObjLine("TankG", "D", "-++", 1, 1, "NONE", "NONE", 300, 250, 0),
        Mk_ObjLine("TankH", "D", "+++", 1, 1, "NONE", "NONE", 300, 780, 0),
        Mk_ObjLine("Frog", "-", "+++", 1, 1, "NONE", "NONE", 500, 450, 0),
        Mk_ObjLine("FrogB", "D", "+++", 1, 1, "NONE", "NONE", 500, 580, 0),
        Mk_ObjLine("Ball", "D", "+++", 1, 1, "NONE", "NONE", 470, 512, 0),
        Mk_ObjLine("AeroC", "D", "+++", 1, 1, "NONE", "NONE", 200, 400, 0),
        Mk_ObjLine("Suicide", "-", "+++", 1, 1, "NONE", "NONE", 400, 200, 0),
        Mk_ObjLine("Suicide", "-", "-++", 1, 1, "NONE", "NONE", 400, 820, 0),
        Mk_ObjLine("Car", "D", "+++", 1, 1, "NONE", "NONE", 200, 650, 0),
        Mk_ObjLine("BoatA", "D", "+++", 1, 1, "NONE", "NONE", 320, 512, 90),
        Mk_ObjLine("Bld_G", "-", "+++", 1, 1, "NONE", "NONE", 160, 560, 0),
        Mk_ObjLine("Fan_C", "-", "+++", 255, 0, "NONE", "NONE", 840, 440, 0),
        Mk_ObjLine("TreeA", "-", "+++", 255, 0, "NONE", "NONE", 820, 560, 0),
        Mk_ObjLine("TreeB", "-", "+++", 255, 0, "NONE", "NONE", 780, 600, 0),
        Mk_ObjLine("FlowerB", "-", "+++", 255, 0, "NONE", "NONE", 760, 470, 0),
    };
    m.souls = {
        Mk_SoulLine("BonEnergy", "+++", 840, 512, 0, {50}),
        Mk_SoulLine("BonGMegaFlameThrower", "+++", 820, 500, 0, {40}),
        Mk_SoulLine("BonAMegaFlameThrower", "+++", 620, 512, 0, {40}),
        Mk_SoulLine("BonGRocketLauncher", "+++", 760, 520, 0, {10}),
        Mk_SoulLine("BonARocketLauncher", "+++", 500, 760, 0, {10}),
        Mk_SoulLine("BonEnergy", "+++", 500, 300, 0, {50}),
        Mk_SoulLine("BonAMachineGun", "+++", 250, 512, 0, {100}),
    };
    return m;
}

MkMission Btl01() {
    MkMission m = Isle();
    m.name = "Btl01";
    m.solids = "AllHard";
    m.ambient = 70;
    m.depth2 = m.depth1;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 512, 470, 90),
        Mk_ObjLine("TankA", "-", "+++", 0, 0, "NONE", "NONE", 450, 450, 0),
        Mk_ObjLine("TankA", "-", "+++", 0, 0, "NONE", "NONE", 455, 470, 0),
        Mk_ObjLine("TankB", "-", "+++", 1, 0, "NONE", "NONE", 600, 560, 180),
        Mk_ObjLine("TankB", "-", "+++", 1, 0, "NONE", "NONE", 610, 540, 180),
        Mk_ObjLine("BoatA", "-", "+++", 0, 0, "NONE", "NONE", 150, 300, 0),
        Mk_ObjLine("AeroB", "-", "+++", 1, 0, "NONE", "NONE", 700, 700, 200),
        Mk_ObjLine("FactA", "-", "+++", 1, 0, "NONE", "NONE", 640, 600, 9), // makes AeroB
        Mk_ObjLine("Bld_D", "-", "+++", 0, 0, "NONE", "NONE", 430, 430, 0),
        Mk_ObjLine("TreeD", "-", "+++", 255, 0, "NONE", "NONE", 500, 500, 0),
    };
    m.souls = {Mk_SoulLine("BonEnergy", "+++", 500, 510, 0, {50})}; // battles place no soul objects
    return m;
}

MkMission Btl02() {
    MkMission m;
    m.name = "Btl02";
    m.colors = {"land\\HillsC"};
    m.heights = "land\\Hills";
    m.solids = "AllSoft";
    m.ambient = 100;
    m.shadow = 45;
    m.sky = "Dusk";
    m.camouflage = "Desert";
    m.objects = {
        Mk_ObjLine("Walker", "-", "+++", 0, 0, "NONE", "NONE", 300, 300, 0),
        Mk_ObjLine("Car", "-", "+++", 1, 0, "NONE", "NONE", 700, 300, 0),
        Mk_ObjLine("Cluster", "-", "+++", 2, 0, "NONE", "NONE", 500, 700, 0),
        Mk_ObjLine("Mushroom", "-", "+++", 2, 0, "NONE", "NONE", 520, 720, 0),
        Mk_ObjLine("Tur_B", "-", "+++", 1, 0, "NONE", "NONE", 720, 320, 0),
        Mk_ObjLine("Bld_E", "-", "+++", 0, 0, "NONE", "NONE", 310, 320, 0),
        Mk_ObjLine("FlowerB", "-", "+++", 255, 0, "NONE", "NONE", 510, 510, 0),
    };
    return m;
}

// A battle among every static family (each building, fan, lamp, tree and flower type) in the rain.
MkMission Btl03() {
    MkMission m;
    m.name = "Btl03";
    m.colors = {"land\\HillsC"};
    m.heights = "land\\Hills";
    m.solids = "AllSoft";
    m.ambient = 80;
    m.shadow = 50;
    m.sky = "Dusk";
    m.fogStart = 100;
    m.fogEnd = 250;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 512, 400, 90),
        Mk_ObjLine("Droppings", "-", "+++", 255, 0, "NONE", "NONE", 512, 512, 0),
    };
    const char* kStatics[] = {"Bld_A", "Bld_B", "Bld_C", "Bld_D",   "Bld_E",  "Bld_F",
                              "Bld_G", "Fan_A", "Fan_B", "Fan_C",   "Lamp",   "TreeA",
                              "TreeB", "TreeC", "TreeD", "FlowerA", "FlowerB"};
    for (int i = 0; i < int(std::size(kStatics)); i++) {
        m.objects.push_back(Mk_ObjLine(kStatics[i], "-", "+++", i < 11 ? i % 2 : 255, 0, "NONE", "NONE",
                                       400 + 40 * (i % 6), 440 + 40 * (i / 6), 30 * i));
    }
    m.souls = {Mk_SoulLine("BonEnergy", "+++", 512, 420, 0, {50})};
    return m;
}

// A snowy battle in the valley.
MkMission Btl04() {
    MkMission m;
    m.name = "Btl04";
    // snow: foam and sand details instead of the ground list's
    m.ground = {"sand0", "sand1", "foam0", "foam0", "foam0", "foam0", "sand0", "sand1"};
    m.colors = {"land\\VallC"};
    m.heights = "land\\Vall";
    m.solids = "AllSoft";
    m.ambient = 110;
    m.shadow = 40;
    m.sky = "Night";
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 300, 500, 0),
        Mk_ObjLine("Droppings", "-", "+++", 255, 0, "NONE", "NONE", 512, 512, -1),
        Mk_ObjLine("TreeA", "-", "+++", 255, 0, "NONE", "NONE", 340, 520, 0),
        Mk_ObjLine("TreeB", "-", "+++", 255, 0, "NONE", "NONE", 360, 480, 0),
        Mk_ObjLine("Lamp", "-", "+++", 1, 0, "NONE", "NONE", 380, 500, 0),
        Mk_ObjLine("Bld_C", "-", "+++", 1, 0, "NONE", "NONE", 420, 540, 0),
    };
    m.souls = {Mk_SoulLine("BonEnergy", "+++", 320, 500, 0, {50})};
    return m;
}

struct LandSet {
    const char* name;
    MkLandShape shape;
    uint32_t seed;
    bool colours; // a colour map of its own
    std::vector<std::array<int, 3>> solid;
};

void AddLands(MkData& data) {
    const LandSet lands[] = {
        {"Isle", MkLandShape::Island, 11, true, {{500, 500, 24}, {420, 440, 8}}},
        {"Hills", MkLandShape::Hills, 23, true, {}},
        {"Volc", MkLandShape::Volcano, 37, false, {{512, 512, 40}}},
        {"Vall", MkLandShape::Valley, 51, true, {}},
    };
    const std::vector<uint8_t> grey = Mk_PaletteFile(0, {});
    for (const LandSet& l : lands) {
        const std::vector<uint8_t> h = Mk_HeightMap(l.shape, l.seed);
        const std::string base = std::string("land\\") + l.name;
        Mk_AddBytes(data, "KUV2.SFS", base + ".pip", Mk_PipFile(1024, 1024, h, grey));
        if (l.colours) {
            Mk_AddBytes(data, "KUV2.SFS", base + "C.pip",
                        Mk_PipFile(1024, 1024, Mk_ColourMap(h, l.seed), Mk_LandPalette()));
        }
        if (!l.solid.empty()) {
            Mk_AddBytes(data, "KUV2.SFS", base + ".sol", Mk_SolidMap(l.solid));
        }
    }
}

void AddPictures(MkData& data) {
    Mk_AddBytes(data, "KUV2.SFS", "sky\\Day.pip", Mk_SkyPicture(1, {40, 90, 200}, {170, 200, 235}));
    Mk_AddBytes(data, "KUV2.SFS", "sky\\Dusk.pip", Mk_SkyPicture(2, {60, 40, 110}, {240, 140, 80}));
    Mk_AddBytes(data, "KUV2.SFS", "sky\\Night.pip", Mk_SkyPicture(3, {5, 5, 25}, {60, 30, 40}));
    Mk_AddBytes(data, "KUV2.SFS", "water\\Sea.pip", Mk_WaterPicture(4, {10, 40, 90}, {60, 130, 170}, 20));
    Mk_AddBytes(data, "KUV2.SFS", "water\\Swamp.pip", Mk_WaterPicture(5, {30, 40, 10}, {90, 110, 40}, 12));
    Mk_AddBytes(data, "KUV2.SFS", "water\\Lava.pip", Mk_WaterPicture(6, {150, 20, 0}, {255, 200, 40}, 24));
    Mk_AddBytes(data, "KUV2.SFS", "tile\\Rock.pip", Mk_TilePicture(7));
    Mk_AddBytes(data, "KUV2.SFS", "tile\\Sand.pip", Mk_TilePicture(8));
    Mk_AddBytes(data, "KUV2.SFS", "camoufla\\Green.pip", Mk_CamouflagePicture({30, 60, 20}, {120, 140, 70}));
    Mk_AddBytes(data, "KUV2.SFS", "camoufla\\Desert.pip",
                Mk_CamouflagePicture({120, 90, 50}, {220, 190, 140}));
    Mk_AddBytes(data, "KUV2.SFS", "pattern\\Lava.pip", Mk_PatternPicture(9));
    Mk_AddBytes(
        data, "KUV2.SFS", "palette\\Volcano.pal",
        Mk_PaletteFile(3, {{40, 30, 30}, {90, 60, 40}, {120, 110, 90}, {80, 80, 80}, {200, 200, 190}}));
}

void AddStaticScreen(MkData& data) {
    const std::vector<uint8_t> pal = Mk_StaticPalette();
    Mk_AddBytes(data, "KUV0.SFS", "Static.pip", Mk_PipFile(320, 200, Mk_StaticPicture(320, 200), pal));
    Mk_AddBytes(data, "KUV0.SFS", "_Static.pip", Mk_PipFile(640, 480, Mk_StaticPicture(640, 480), pal));
    Mk_AddBytes(data, "KUV1.SFS", "StaticBW.tra", Mk_StaticBWTable(pal));
}

// The summaries the briefing balloon (F5) shows over a campaign mission and the failure texts, both in
// font 2, whose code for "ё" is the sliders' knob: the texts write "е" for it; the missions beside the
// lists that scripted runs start in the campaign's place have them too. The briefing screens' texts are
// the briefing step's (briefings.cpp). The first mission's summary is what a player who walked past its
// tower can call up there: it names the tower by its place, not as lying ahead, and the way back.
void AddBriefings(MkData& data) {
    const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> texts = {
        {"Sng01",
         {{Ru("Уничтожьте башню в конце ровной гряды."), Ru("Сохраните штаб у вас за спиной."),
           Ru("Телепорт откроется, когда цели уничтожены."), Ru("Прошли мимо башни? Идите назад по гряде."),
           Ru("Погибли? Через 3 с огонь - начать заново.")},
          {Ru("Штаб разрушен."), Ru("Попробуйте еще раз.")}}},
        {"Sng02",
         {{Ru("Уничтожьте шагающие машины и башню."), Ru("Сохраните базу. Вода в болоте ядовита.")},
          {Ru("Вы не удержали побережье.")}}},
        {"Sng03",
         {{Ru("Уничтожьте выдвижную пушку и ее охрану."), Ru("Сохраните базу. Берегитесь лавы."),
           Ru("Удачи!")},
          {Ru("Вулкан оказался сильнее.")}}},
        {"Sng04",
         {{Ru("Уничтожьте пушки батареи, подводные лодки и катер."),
           Ru("Потом берег рухнет: спешите к телепорту.")},
          {Ru("Батарея устояла.")}}},
        {"Walk", {{Ru("Телепорт впереди.")}, {Ru("Штаб разрушен.")}}},
        {"Meshes",
         {{Ru("Бочка, станция, склад и фабрика впереди."), Ru("Пулемет в шаге перед вами.")},
          {Ru("Вы погибли.")}}},
        {"Shore", {{Ru("Берег острова."), Ru("Энергия у деревьев.")}, {Ru("Вы погибли.")}}},
        {"Raiders",
         {{Ru("Уничтожьте машины, лягушек, шары и самолеты."), Ru("Потом идите в телепорт.")},
          {Ru("Налетчики оказались сильнее.")}}},
        {"Fliers",
         {{Ru("Сбейте самолеты, пчел и грибы."), Ru("Потом идите в телепорт.")},
          {Ru("Небо осталось за врагом.")}}},
        {"Sng05",
         {{Ru("Уничтожьте танки у озера."), Ru("Телепорт за озером. Лед скользкий.")},
          {Ru("Озеро осталось за врагом.")}}},
    };
    for (const auto& [name, t] : texts) {
        Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\" + name + ".shr", Mk_SrlText(t.first));
        Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\" + name + ".fal", Mk_SrlText(t.second));
    }
}

void AddDemos(MkData& data) {
    // The programs play demo 3 first after the titles (their generator's second draw; the first
    // chose the battle): the recorded exit walk. The others are made-up walks on missions whose exit
    // stays shut while they play: a demo whose hero leaves through the teleport before its records
    // end waits at the statistics for a key.
    const std::pair<const char*, int> walks[] = {{"Sng02", 1}, {"Sng02", 0}, {"Sng03", 2}};
    for (int i = 0; i < 4; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "KUV1%04i.dem", i);
        Mk_AddBytes(data, "KUV1.SFS", name,
                    i == 3 ? Mk_FightDemo()
                           : Mk_DemoFile(walks[i].first, walks[i].second,
                                         Mk_DemoWalk(1800 + 300 * i, uint32_t(i + 1))));
    }
}

} // namespace

MkMission Mk_NetMap(const std::string& name, const std::string& sky, int trees) {
    MkMission m;
    m.name = name;
    m.colors = {"land\\VallC"};
    m.heights = "land\\Vall";
    m.solids = "AllSoft";
    m.ambient = 100;
    m.shadow = 50;
    m.sky = sky;
    m.waterImage = "Sea";
    m.depth1 = 55;
    m.depth2 = 55;
    for (int i = 0; i < 8; i++) {
        m.objects.push_back(
            Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 128 * i + 64, 256 + 64 * (i % 3), 45 * i));
    }
    const char* kinds[] = {"TreeA", "TreeB", "TreeC", "TreeD"};
    for (int i = 0; i < trees; i++) {
        m.objects.push_back(Mk_ObjLine(kinds[i % 4], "-", "+++", 255, 0, "NONE", "NONE", 100 + 97 * i % 800,
                                       600 + 31 * i % 300, 0));
    }
    m.objects.push_back(Mk_ObjLine("Droppings", "-", "+++", 255, 0, "NONE", "NONE", 512, 512, 0));
    m.souls = {Mk_SoulLine("BonEnergy", "+++", 300, 300, 0, {50}),
               Mk_SoulLine("BonGRocketLauncher", "+++", 700, 300, 0),
               Mk_SoulLine("BonAMachineGun", "+++", 500, 800, 0, {100})};
    return m;
}

MkMission Mk_ShoreMission() {
    MkMission m;
    m.name = "Shore";
    m.colors = {"land\\IsleC"};
    m.heights = "land\\Isle";
    m.solids = "land\\Isle";
    m.ambient = 100;
    m.shadow = 60;
    m.sky = "Day";
    m.skySpeed = 2;
    m.waterImage = "Sea";
    m.depth1 = 60;
    m.depth2 = 60;
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 540, 470, 90),
        Mk_ObjLine("Droppings", "-", "+++", 255, 0, "NONE", "NONE", 512, 512, 0),
    };
    const char* kTrees[] = {"TreeA", "TreeB", "TreeC", "TreeD"};
    // along the north-east shore
    for (int i = 0; i < 12; i++) {
        m.objects.push_back(Mk_ObjLine(kTrees[i % 4], "-", "+++", 255, 0, "NONE", "NONE", 630 + 17 * (i % 4),
                                       90 + 13 * i, 0));
    }
    m.souls = {Mk_SoulLine("BonEnergy", "+++", 640, 200, 0, {50})};
    return m;
}

MkMission Mk_WalkMission() {
    MkMission m = Isle();
    m.name = "Walk";
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 540, 470, 90),
        Mk_ObjLine("Exit", "-", "+++", 0, 1, "NONE", "NONE", 540, 486, 0),
        Mk_ObjLine("Bld_A", "S", "+++", 0, 1, "HQ", "NONE", 500, 500, 0),
        Mk_ObjLine("TreeA", "-", "+++", 255, 0, "NONE", "NONE", 480, 520, 0),
        Mk_ObjLine("TreeB", "-", "+++", 255, 0, "NONE", "NONE", 490, 540, 0),
    };
    m.souls = {
        Mk_SoulLine("BonEnergy", "+++", 520, 480, 0, {50}),
        Mk_SoulLine("BonGMachineGun", "+++", 540, 476, 0, {100}),
    };
    return m;
}

MkMission Mk_MeshMission() {
    MkMission m = Isle();
    m.name = "Meshes";
    m.objects = {
        Mk_ObjLine("Player", "-", "+++", 0, 0, "NONE", "NONE", 540, 470, 90),
        Mk_ObjLine("Bld_G", "-", "+++", 1, 0, "NONE", "NONE", 540, 500, 0),
        Mk_ObjLine("Bld_E", "-", "+++", 1, 0, "NONE", "NONE", 515, 520, 0),
        Mk_ObjLine("Bld_F", "-", "+++", 1, 0, "NONE", "NONE", 565, 520, 45),
        Mk_ObjLine("FactA", "-", "+++", 1, 0, "NONE", "NONE", 540, 560, 2), // makes mushrooms
        Mk_ObjLine("Mushroom", "-", "+++", 1, 0, "NONE", "NONE", 580, 590, 0),
    };
    m.souls = {Mk_SoulLine("BonGMachineGun", "+++", 540, 476, 0, {100})};
    return m;
}

std::vector<uint8_t> Mk_MeshDemo() {
    // clang-format off
    static constexpr MkDemoRun kRuns[] = {
        {20, 0, 0, 0, 0, 0x20},  // standing
        {40, 0, 0, 1, 0, 0x20},  // onto the machine gun
        {300, 0, 0, 0, 0, 0x30}, // firing at the barrel ahead
        {60, 40, 0, 0, 0, 0x30}, // turning to the depot, firing
        {180, 0, 0, 0, 0, 0x20}, // watching the factory
    };
    // clang-format on
    return Mk_DemoFile("Meshes", 0, Mk_DemoRuns(kRuns));
}

std::vector<MkMission> Mk_SampleMissions() {
    return {Sng01(),
            Sng02(),
            Sng03(),
            Sng04(),
            Sng05(),
            Btl01(),
            Btl02(),
            Btl03(),
            Btl04(),
            Mk_NetMap("Net01", "Day", 12),
            Mk_NetMap("Net02", "Dusk", 20),
            Mk_ConvoyMission()};
}

void Mk_Missions(MkData& data) {
    for (const MkMission& m : Mk_SampleMissions()) {
        Mk_AddText(data, "KUV1.SFS", "missions\\" + m.name + ".mis", Mk_MissionText(m));
    }
    for (const MkMission& m : {Mk_ShoreMission(), Mk_WalkMission(), Mk_MeshMission()}) {
        Mk_AddText(data, "KUV1.SFS", "missions\\" + m.name + ".mis", Mk_MissionText(m));
    }
    AddLands(data);
    AddPictures(data);
    AddStaticScreen(data);
    AddBriefings(data);
    AddDemos(data);
}
