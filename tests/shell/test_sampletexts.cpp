// The sample set's campaign texts read as the game reads them: every mission of the campaign list has
// its summary, failure text, briefing and briefing palette, and the briefing's pictures are found
// by the scroller's own parse and lie in the archive.
#include "render/fonts.h"
#include "shell/base/files.h"
#include "menus/campaign.h"
#include "menus/menus.h"
#include "shell/mission.h"
#include "tests/render/font_fixture.h"
#include "tests/shell/mission_fixture.h"

#include <array>
#include <cstring>
#include <set>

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
