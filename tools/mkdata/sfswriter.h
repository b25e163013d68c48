// Writes resource archives: one stream of all files cut into 32 KB blocks, each stored raw,
// LZSS-coded or deflate-framed, a directory sorted by name fingers and a checksummed header.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class SfsCoding {
    Best,     // the smallest of the codings below, per block
    Raw,      // full blocks as they are; a short last block deflate-framed with method 0,
              // or raw and padded when three more bytes would make it a whole block
    Lzss,     // coding byte 1
    Deflate0, // deflate framing, method 0 (data as it is)
    Deflate8, // deflate framing, method 8 (raw deflate)
    Cycle,    // LZSS, deflate 8, deflate 0, raw in turn: every coding in one archive
};

struct SfsFile {
    std::string name; // as the game names it, backslashes kept
    std::vector<uint8_t> data;
    uint32_t flags = 0;
};

struct SfsArchive {
    std::vector<SfsFile> files; // stream order
    SfsCoding coding = SfsCoding::Best;
};

void Sfs_AddFile(SfsArchive& archive, const std::string& name, std::span<const uint8_t> data);
void Sfs_AddText(SfsArchive& archive, const std::string& name, const std::string& text);

// The archive's bytes. Throws std::runtime_error when two names share a finger.
std::vector<uint8_t> Sfs_Build(const SfsArchive& archive);
// Saves bytes at path as the programs save their files (platform/sys/sysfile.h: a temporary renamed
// over it, a link at path replaced, never followed, and then said in a line on stderr: "PATH: a
// symbolic link stood in the file's place, replaced by the file"); throws std::runtime_error on
// failure, after the save's line naming the file. The one save of the archives and of the sample set.
void Sfs_SaveFile(const std::string& path, std::span<const uint8_t> bytes);
// Builds the archive and saves it at path by Sfs_SaveFile.
void Sfs_Write(const SfsArchive& archive, const std::string& path);
