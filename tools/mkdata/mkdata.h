// The sample data set: a small, free, complete set of the game's data files.
// Each step adds its files to the archives or beside the programs.
#pragma once
#include "tools/mkdata/sfswriter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

struct MkData {
    std::string dir;                                 // where the set is written
    std::map<std::string, SfsArchive> archives;      // by archive file name, e.g. "KUV0.SFS"
    std::map<std::string, std::vector<uint8_t>> plain; // files beside the programs
};

// The archive of that file name, created empty on first use.
SfsArchive& Mk_Archive(MkData& data, const std::string& archiveName);
void Mk_AddText(MkData& data, const std::string& archiveName, const std::string& name, const std::string& text);
void Mk_AddBytes(MkData& data, const std::string& archiveName, const std::string& name,
                 std::span<const uint8_t> bytes);
void Mk_AddPlain(MkData& data, const std::string& name, std::span<const uint8_t> bytes);

// A step of the generator: adds one kind of data.
struct MkStep {
    const char* name;
    void (*Make)(MkData& data);
};

// The steps, in the order they run (later steps may read what earlier ones made).
std::span<const MkStep> Mk_Steps();

// Runs every step and writes the archives and plain files into dir (created when missing).
// progress receives one line per step and per file written. Throws std::runtime_error.
void Mk_Run(const std::string& dir, const std::function<void(const std::string&)>& progress);

// Steps.
void Mk_Archives(MkData& data);
void Mk_Sounds(MkData& data);
