// The sample set's campaign texts read as the game reads them: every mission of the campaign list has
// its summary, failure text, briefing and briefing palette, and the briefing's pictures are found
// by the scroller's own parse and lie in the archive; every other mission but the battles and the
// network maps has them too, so that the campaign aid can start it. The briefings tell each mission once, the
// help page names the keys every program starts with, the texts drawn in the fonts whose "ё" is a slider
// piece do without it, and the weapons' pictures carry the footer hint.
#include "base/files.h"
#include "base/gamestate.h"
#include "base/textread.h"
#include "base/timerwin.h"
#include "common/cp866.h"
#include "menus/kit/menus.h"
#include "menus/shared/briefing.h"
#include "menus/shared/campaign.h"
#include "menus/shared/infomenu.h"
#include "menus/shared/menuscreens.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/rendsvc.h"
#include "render/2d/screen.h"
#include "render/2d/status.h"
#include "render/shared/view.h"
#include "shell/core/controls.h"
#include "shell/shared/mission.h"
#include "tests/render/2d/font_fixture.h"
#include "tests/render/video_fixture.h"
#include "tests/shell/shared/mission_fixture.h"
#include "tools/mkdata/mkdata.h"
#include "world/hero/arms.h"
#include "world/hero/hero.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> g_pictures;

void NoWord(int, int, const char*, int, int) {}
void Picture(int, const char* name) {
    g_pictures.emplace_back(name);
}

// The mission file names of the campaign list, in list order.
std::vector<std::string> CampaignMissions() {
    LoadAndPrepareSngMissions();
    std::vector<std::string> names;
    for (int row = 0; row < Campaign_NumEntries(); row++) {
        if (isMisRowSelectable(row)) {
            SetMissionProperties(row);
            names.emplace_back(MissionFileName());
        }
    }
    return names;
}

std::string Text(const std::string& file, uint32_t max) {
    std::vector<char> buffer(max, 0);
    LoadSRL(file.c_str(), buffer.data(), max);
    return buffer.data();
}

} // namespace

using CampaignTexts = MissionTest;

TEST_F(CampaignTexts, EveryCampaignMissionHasItsTextsAndBriefingPictures) {
    InstallSampleFonts();
    SelectFont(1);
    const std::vector<std::string> missions = CampaignMissions();
    ASSERT_GE(missions.size(), 4u);
    std::set<std::string> shown;
    for (const std::string& m : missions) {
        // a missing file ends the game with a report; an empty text shows as a placeholder
        EXPECT_NE(Text("BRIEF\\" + m + ".shr", 2048), "") << m << ": summary";
        EXPECT_NE(Text("BRIEF\\" + m + ".fal", 400), "") << m << ": failure text";
        std::array<uint8_t, 768> palette{};
        ReadDataFromFile(("BRIEF\\" + m + ".pal").c_str(), palette.data(), 0, palette.size());
        const std::string briefing = Text("BRIEF\\" + m + ".brf", 102400);
        g_pictures.clear();
        Scroll_Process(briefing.c_str(), 300, NoWord, Picture);
        for (const std::string& p : g_pictures) {
            std::array<char, 8> header{};
            ReadDataFromFile(("BRIEF\\" + p + ".pip").c_str(), header.data(), 0, header.size());
            EXPECT_EQ(std::memcmp(header.data(), "PIC\0", 4), 0) << m << ": picture " << p;
            shown.insert(p);
        }
        if (g_pictures.empty()) {
            EXPECT_EQ(briefing.find('{'), std::string::npos) << m << ": a picture reference glued to a word";
        }
    }
    EXPECT_TRUE(shown.contains("Isle")) << "the first mission's briefing shows the isle";
}

namespace {

// The missions the sample set writes ("missions\\NAME.mis" in any archive), by name: every step's but
// the picture libraries' (whose converter mounts archives of its own, and which writes no mission).
std::vector<std::string> SampleMissionFiles() {
    MkData data;
    for (const MkStep& step : Mk_Steps()) {
        if (std::string_view(step.name) != "pictures") {
            step.Make(data);
        }
    }
    const std::string prefix = "missions\\", suffix = ".mis";
    std::vector<std::string> names;
    for (const auto& [archive, contents] : data.archives) {
        for (const SfsFile& f : contents.files) {
            if (f.name.size() > prefix.size() + suffix.size() && f.name.starts_with(prefix) &&
                f.name.ends_with(suffix)) {
                names.push_back(f.name.substr(prefix.size(), f.name.size() - prefix.size() - suffix.size()));
            }
        }
    }
    return names;
}

// The missions a list offers: the second line of each of its blocks.
std::set<std::string> ListedMissions(const char* file) {
    BlockedTextFile list;
    LoadBlockedTextFile(list, file, 1, 1000, 2, 2);
    std::set<std::string> names;
    for (int b = 0; b < list.nBlocks; b++) {
        names.insert(GetStrFromBlock(list, b, 1));
    }
    return names;
}

} // namespace

// The campaign aid (KUV_CAMPAIGN_MISSION) starts any mission of the set in the first campaign row's
// place, through its briefing screen: every mission that neither the battle list nor the network list
// offers has what a campaign start reads, the briefing the screen lays out with its palette and the
// summary and failure texts the mission's loading reads.
TEST_F(CampaignTexts, EveryMissionButTheBattlesAndMapsStartsAsACampaignMission) {
    const std::vector<std::string> missions = SampleMissionFiles();
    std::set<std::string> others = ListedMissions("MisBtl_R.txt");
    others.merge(ListedMissions("MisNet_R.txt"));
    ASSERT_TRUE(others.contains("Btl01") && others.contains("Net01")) << "the lists read";
    InstallSampleFonts();
    const ScrRecord saved = Scr;
    UseWindowMode(640, 480, true);
    Scr.width = 640;
    Scr.height = 480;
    std::set<std::string> started;
    for (const std::string& m : missions) {
        if (others.contains(m)) {
            continue;
        }
        EXPECT_EQ(MissionReport([&] { Brief_Prepare(m.c_str()); }), "no report") << m << ": its briefing";
        Brief_Finish();
        EXPECT_EQ(Load(GS_CAMPAIGN, m), "") << m << ": its summary and failure texts";
        started.insert(m);
    }
    Scr = saved;
    EXPECT_TRUE(started.contains("Meshes") && started.contains("Walk") && started.contains("Sng01"))
        << started.size() << " missions";
}

namespace {

std::string SampleRu(const char* utf8) {
    return Cp866_FromUtf8(utf8);
}

// A briefing's paragraphs ('^' apart) as a player reads them: without the marks ('~') and the picture
// references, the numbers left out so that "report 1" and "report 2" read alike.
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '^') {
            out.emplace_back();
        } else if (c == '{') {
            i = std::min(text.find('}', i), text.size());
        } else if (c != '~' && !std::isdigit(uint8_t(c))) {
            out.back() += c;
        }
    }
    std::erase_if(out, [](const std::string& p) { return p.find_first_not_of(' ') == std::string::npos; });
    for (std::string& p : out) {
        p.erase(0, p.find_first_not_of(' '));
        p.erase(p.find_last_not_of(' ') + 1);
    }
    return out;
}

// Whether text names word as a word of its own: not a piece of a longer one ("S" in "Shift").
bool NamesWord(const std::string& text, const std::string& word) {
    auto letter = [](char c) { return std::isalnum(uint8_t(c)) || uint8_t(c) >= 0x80; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !letter(text[at - 1])) && (end == text.size() || !letter(text[end]))) {
            return true;
        }
    }
    return false;
}

// The campaign's missions with their titles, in list order.
std::vector<std::pair<std::string, std::string>> CampaignTitles() {
    LoadAndPrepareSngMissions();
    std::vector<std::pair<std::string, std::string>> out;
    for (int row = 0; row < Campaign_NumEntries(); row++) {
        if (isMisRowSelectable(row)) {
            SetMissionProperties(row);
            out.emplace_back(MissionFileName(), ChosenMissionTitle());
        }
    }
    return out;
}

} // namespace

// Each briefing tells its mission once and briefly: no paragraph says again what another said (the
// numbers aside), none repeats the title that the screen draws above the text, and none runs long.
TEST_F(CampaignTexts, BriefingsTellEachMissionOnceAndBriefly) {
    constexpr size_t kLongest = 1200; // bytes: a page or two of the briefing screen
    const auto missions = CampaignTitles();
    ASSERT_GE(missions.size(), 6u);
    for (const auto& [mission, title] : missions) {
        const std::string briefing = Text("BRIEF\\" + mission + ".brf", 102400);
        EXPECT_LE(briefing.size(), kLongest) << mission;
        const std::vector<std::string> paragraphs = Paragraphs(briefing);
        ASSERT_FALSE(paragraphs.empty()) << mission;
        std::set<std::string> seen;
        for (const std::string& p : paragraphs) {
            EXPECT_TRUE(seen.insert(p).second) << mission << ": said again: " << p;
            EXPECT_NE(p, title) << mission << ": the title stands above the text already";
        }
    }
}

// The first briefing is the player's first: taller than the window of every stored screen size it
// scrolls, and the rest fit two windows of the largest.
TEST_F(CampaignTexts, TheFirstBriefingScrollsAndTheOthersFitTwoWindows) {
    InstallSampleFonts();
    const auto missions = CampaignTitles();
    ASSERT_FALSE(missions.empty());
    const int savedW = Scr.width, savedH = Scr.height;
    for (const auto& [w, h] : {std::pair{320, 200}, std::pair{320, 240}, std::pair{640, 480}}) {
        // a window mode of the screen's size to put the briefing on, and the screen the briefing reads
        UseWindowMode(w, h, true);
        Scr.width = w;
        Scr.height = h;
        for (size_t i = 0; i < missions.size(); i++) {
            Brief_Prepare(missions[i].first.c_str());
            if (i == 0) {
                EXPECT_GT(Brief.contentHeight, Brief.winHeight)
                    << missions[i].first << " on " << w << " x " << h;
            } else if (w == 640) {
                EXPECT_LE(Brief.contentHeight, 2 * Brief.winHeight) << missions[i].first;
            }
            Brief_Finish();
        }
    }
    Scr.width = savedW;
    Scr.height = savedH;
}

// The help page (F1) lists the keys every program starts with for moving, jumping, running, firing,
// choosing a weapon and the map, in the words the page names them; it names no key that only the
// other default set binds, and its title only the menus' header shows. Its lines fit the smallest menu
// screen.
TEST_F(CampaignTexts, HelpShowsTheStartingKeysOnceOnTheSmallestScreen) {
    constexpr int kScreenW = 320, kScreenH = 200;
    // how the page names a key of the binding table
    const std::map<std::string, std::string> words = {
        {"W", "W"},
        {"A", "A"},
        {"S", "S"},
        {"D", "D"},
        {"Q", "Q"},
        {"E", "E"},
        {"TAB", "Tab"},
        {"SHIFT", "Shift"},
        {"SPACE", SampleRu("Пробел")},
        {"CTRL", "Ctrl"},
        {"ALT", "Alt"},
        {"MOUSE1", SampleRu("Левая кнопка мыши")},
        {"MOUSE2", SampleRu("Правая кнопка мыши")},
        {"UP", SampleRu("Стрелки")},
        {"DOWN", SampleRu("Стрелки")},
        {"LEFT", SampleRu("Стрелки")},
        {"RIGHT", SampleRu("Стрелки")},
    };
    const char* const kNeeded[] = {"MoveForward", "MoveBackward", "StrafeLeft", "StrafeRight",
                                   "Jump",        "SuperJump",    "Run",        "Fire",
                                   "WeaponPrev",  "WeaponNext",   "Map"};
    BlockedTextFile help;
    LoadBlockedTextFile(help, "Help_R.txt", 1, 150, 1, 1);
    std::string all;
    for (int b = 0; b < help.nBlocks; b++) {
        all += std::string(GetStrFromBlock(help, b, 0)) + "\n";
        EXPECT_NE(std::string(GetStrFromBlock(help, b, 0)), SampleRu("ПОМОЩЬ")) << "block " << b;
    }
    // the keys bound to an action, by name
    auto keys = [](const ControlStructure& record, const char* action) {
        std::set<std::string> names;
        for (int k = 0; k < NUM_KEYS; k++) {
            const int a = record.keyAction[size_t(k)];
            if (a < NUM_ACTIONS && std::string(CfgNameOfAction(a)) == action && KeyName(k) != nullptr) {
                names.insert(KeyName(k));
            }
        }
        return names;
    };
    InitControlsAsDefault();
    const ControlStructure start = *Controls_BindingCopy();
    ControlStructure other{};
    SetDefaultControls(&other, 0);
    if (other.keyAction == start.keyAction) {
        SetDefaultControls(&other, 1);
    }
    for (const char* action : kNeeded) {
        const std::set<std::string> own = keys(start, action);
        ASSERT_FALSE(own.empty()) << action;
        for (const std::string& key : own) {
            ASSERT_TRUE(words.contains(key)) << action << ": the page has no word for " << key;
            EXPECT_TRUE(NamesWord(all, words.at(key))) << action << ": " << key << " is not named";
        }
    }
    // a key only the other set binds is not named
    for (int k = 0; k < NUM_KEYS; k++) {
        const char* name = KeyName(k);
        if (name != nullptr && other.keyAction[size_t(k)] < NUM_ACTIONS &&
            start.keyAction[size_t(k)] >= NUM_ACTIONS && words.contains(name)) {
            EXPECT_FALSE(NamesWord(all, words.at(name))) << name << " belongs to the other set";
        }
    }
    // laid out as the page lays it out: from row 54 down by each block's step, at its offset + 24
    InstallSampleFonts();
    _2D_SetFuncs_Soft();
    _2D_SetScrSize(kScreenW, kScreenH);
    SelectFont(1);
    int y = 54;
    for (int b = 0; b < help.nBlocks; b++) {
        int x = 0, step = 0;
        ASSERT_EQ(std::sscanf(GetIndexOfBlock(help, b), "%i%i", &x, &step), 2) << "block " << b;
        y += step;
        EXPECT_GT(y, 20) << "block " << b;
        EXPECT_LT(y, kScreenH) << "block " << b << " is below the screen";
        EXPECT_LE(x + 24 + WidthS(GetStrFromBlock(help, b, 0)), kScreenW) << "block " << b;
    }
}

// The help page opened over a mission on the smallest screen, 320 x 200, leaves the status display
// under it whole: no pixel is drawn both by the page and by the energy, the weapon row or the
// ammunition (all three digits of each, every weapon owned).
TEST_F(CampaignTexts, HelpPageLeavesTheStatusDisplayWholeOnTheSmallestScreen) {
    constexpr int kScreenW = 320, kScreenH = 200, kFull = 999;
    constexpr uint8_t kBackground = 100;
    InstallSampleFonts();
    DistinctTrBWRows();
    _2D_SetFuncs_Soft();
    _2D_SetScrSize(kScreenW, kScreenH);
    const ScrRecord savedScr = Scr;
    const RenderServices savedSvc = RenderSvc;
    const auto savedTicks = pTicks;
    pTicks = &TickCounter; // the cursor's pulse of the page's last line
    Scr.width = kScreenW;
    Scr.height = kScreenH;
    RenderSvc.gameState = [] { return int(GS_CAMPAIGN); };
    RenderSvc.exitState = [] { return 0; };
    HeroData = HeroRecord{.energy = kFull, .weapon = 0, .guns = {}};
    for (HeroGun& g : HeroData.guns) {
        g.state = GUN_USABLE;
        g.ammo = kFull;
    }
    std::vector<uint8_t> status(size_t(kScreenW * kScreenH), kBackground);
    ScreenBuf = status.data();
    DrawStatusBar();
    std::vector<uint8_t> help(status.size(), kBackground);
    Help_Load();
    MenuFrameBuf = help.data();
    mS_InfoHelp(nullptr);
    int both = 0, first = -1;
    for (size_t i = 0; i < help.size(); i++) {
        if (status[i] != kBackground && help[i] != kBackground && both++ == 0) {
            first = int(i);
        }
    }
    EXPECT_NE(std::count(status.begin(), status.end(), kBackground), std::ptrdiff_t(status.size()))
        << "no status display drawn";
    EXPECT_NE(std::count(help.begin(), help.end(), kBackground), std::ptrdiff_t(help.size()))
        << "no page drawn";
    EXPECT_EQ(both, 0) << both << " pixels drawn by both, the first at (" << first % kScreenW << ", "
                       << first / kScreenW << ")";
    ScreenBuf = nullptr;
    MenuFrameBuf = nullptr;
    HeroData = HeroRecord{};
    RenderSvc = savedSvc;
    Scr = savedScr;
    pTicks = savedTicks;
}

// Fonts 1 and 2 draw the sliders' pieces at the code page's Ё, ё, Є and є (codes 240..243): the texts
// the menus, the briefing screen and the balloons show in them write "е" for "ё".
TEST_F(CampaignTexts, TextsOfTheSliderFontsDoWithoutTheirCodes) {
    constexpr uint8_t kFirstSliderCode = 240, kLastSliderCode = 243;
    std::map<std::string, std::string> texts; // by file
    const std::pair<const char*, int> lists[] = {
        {"MisSng_R.txt", 2}, {"MisBtl_R.txt", 2}, {"MisNet_R.txt", 2}, {"Help_R.txt", 1}};
    for (const auto& [file, lines] : lists) {
        BlockedTextFile list;
        LoadBlockedTextFile(list, file, 1, 1000, lines, lines);
        for (int b = 0; b < list.nBlocks; b++) {
            for (int i = 0; i < GetNStrInBlock(list, b); i++) {
                texts[file] += std::string(GetStrFromBlock(list, b, i)) + "\n";
            }
        }
    }
    for (const auto& [mission, title] : CampaignTitles()) {
        for (const char* kind : {".brf", ".shr", ".fal"}) {
            const std::string file = "BRIEF\\" + mission + kind;
            texts[file] = Text(file, 102400);
        }
    }
    for (const auto& [file, text] : texts) {
        EXPECT_FALSE(text.empty()) << file;
        const auto bad = std::find_if(text.begin(), text.end(), [](char c) {
            return uint8_t(c) >= kFirstSliderCode && uint8_t(c) <= kLastSliderCode;
        });
        EXPECT_TRUE(bad == text.end()) << file << ": a slider piece at byte " << (bad - text.begin());
    }
}

// The weapons screen writes its footer hint (the program's own, in font 2) ending 4 pixels from the
// right edge with its baseline 2 above the bottom, over the weapon's information picture shrunk to
// the menus' screen: on every screen size the hint fits the screen, and each picture pixel it covers
// (a box of source pixels per screen pixel, as the shrinking averages them) is near black on the
// picture's grey ramp (1 black .. 64 white), so that the white hint reads.
TEST_F(CampaignTexts, WeaponPicturesCarryTheFooterHint) {
    constexpr int kPicW = 640, kPicH = 480, kHeader = 8;
    constexpr int kRight = 4, kBaselineUp = 2, kDarkest = 1, kDark = 8;
    const std::string hint = std::string(1, char(27)) + SampleRu(" предыдущее   ") +
                             std::string(1, char(26)) + SampleRu(" следующее   ESC меню");
    InstallSampleFonts();
    _2D_SetFuncs_Soft();
    _2D_SetScrSize(kPicW, kPicH);
    SelectFont(2);
    const std::vector<uint8_t>& font = SampleFonts()[2].soft;
    const int cellRows = font[2], baseline = int8_t(font[8]);
    for (const GunInfo& gun : GunTable) {
        std::vector<uint8_t> pic(kHeader + kPicW * kPicH);
        ReadDataFromFile((std::string("guns\\") + gun.infoFile + ".pip").c_str(), pic.data(), 0,
                         int32_t(pic.size()));
        for (const auto& [w, h] : {std::pair{320, 200}, std::pair{320, 240}, std::pair{640, 480}}) {
            const int x1 = w - kRight, x0 = x1 - WidthS(hint.c_str());
            const int y0 = h - kBaselineUp - (baseline + 1), y1 = y0 + cellRows;
            ASSERT_GE(x0, 0) << w << " x " << h;
            ASSERT_LE(y1, h) << w << " x " << h;
            const int bw = w >= kPicW ? 1 : kPicW / w + 1, bh = h >= kPicH ? 1 : kPicH / h + 1;
            int light = 0;
            for (int sy = y0 * kPicH / h; sy < std::min((y1 - 1) * kPicH / h + bh, kPicH); sy++) {
                for (int sx = x0 * kPicW / w; sx < std::min((x1 - 1) * kPicW / w + bw, kPicW); sx++) {
                    const int v = pic[size_t(kHeader + sy * kPicW + sx)];
                    light += v < kDarkest || v > kDark ? 1 : 0;
                }
            }
            EXPECT_EQ(light, 0) << gun.infoFile << " on " << w << " x " << h << ": pixels under the hint";
        }
    }
}
