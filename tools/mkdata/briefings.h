// Writers of the briefing files: the screen parts in the three stored sizes, the briefing texts,
// palettes and inline pictures of the campaign missions, and the teleportation picture.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct MkData;

// A screen part: u16 x, y, width, height, then width x height pixels. The frame's header gives the
// text window instead, and its pixels are the whole stored screen.
std::vector<uint8_t> Mk_BriefPart(int x, int y, int width, int height, std::span<const uint8_t> pixels);
// An inline picture: "PIC" and a zero byte, u16 width, u16 height, the pixels.
std::vector<uint8_t> Mk_BriefPicture(int width, int height, std::span<const uint8_t> pixels);
// A briefing text as the game reads it: the bytes and a terminating zero.
std::vector<uint8_t> Mk_BriefText(const std::string& text);
// The briefing palette: a frame ramp at 1..239, the title and rules at 240, text 241, highlighted
// text 242, the help 243.
std::vector<uint8_t> Mk_BriefPalette();

// A campaign mission's briefing: the mission's file name and its text (UTF-8, in the layout syntax of
// the briefing screen).
struct MkBriefing {
    const char* mission;
    const char* text;
};
// The briefings of the sample campaign's missions and of the walk mission.
std::span<const MkBriefing> Mk_CampaignBriefings();

// The eight screen parts of one stored size (prefix "", "~" or "_") into the archive.
void Mk_BriefScreenParts(MkData& data, const std::string& archive, const std::string& prefix, int width,
                         int height);
// The step: parts in every size, the campaign's briefings and the "Descent" picture.
void Mk_Briefings(MkData& data);
