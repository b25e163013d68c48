// Writers of the game's text files: blocked text files of numbered blocks of lines.
#pragma once
#include <string>
#include <vector>

struct MkTextBlock {
    std::string key;                // the text after '{'
    std::vector<std::string> lines; // the block's strings
};

// The blocked text file of these blocks, lines ending in CR LF, with a header comment
// outside the blocks.
std::string Mk_BlockedText(const std::vector<MkTextBlock>& blocks, const std::string& comment = "");
// The network map list of the sample set: a heading, then the maps by code name (title, mission).
std::string Mk_NetMissionList();
// The help, the credits, and the campaign and battle lists of the sample set.
std::string Mk_HelpText();
std::string Mk_CreditsText();
std::string Mk_CampaignList();
std::string Mk_BattleList();
