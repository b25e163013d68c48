// Runs the generator's steps and writes what they made.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/briefings.h"
#include "tools/mkdata/mklandscape.h"
#include "tools/mkdata/mkstatics.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

constexpr MkStep kSteps[] = {
    // clang-format off
    {.name = "archives", .Make = Mk_Archives},
    {.name = "texts", .Make = Mk_Texts},
    {.name = "pictures", .Make = Mk_Pictures},
    {.name = "sounds", .Make = Mk_Sounds},
    {.name = "dossounds", .Make = Mk_DosSounds},
    {.name = "dosmovies", .Make = Mk_DosMovies},
    {.name = "screens", .Make = Mk_Screens},
    {.name = "briefings", .Make = Mk_Briefings},
    {.name = "fonts", .Make = Mk_Fonts},
    {.name = "missions", .Make = Mk_Missions},
    {.name = "weapons", .Make = Mk_Weapons},
    {.name = "meshes", .Make = Mk_Meshes},
    {.name = "statics", .Make = Mk_Statics},
    {.name = "enemies", .Make = Mk_Enemies},
    {.name = "outpost", .Make = Mk_Outpost},
    {.name = "convoy", .Make = Mk_Convoy},
    {.name = "landscape", .Make = Mk_Landscape},
    {.name = "fliers", .Make = Mk_Fliers},
    {.name = "raiders", .Make = Mk_Raiders},
    {.name = "dosbanks", .Make = Mk_DosBanks},
    // clang-format on
};

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

SfsArchive& Mk_Archive(MkData& data, const std::string& archiveName) {
    return data.archives[archiveName];
}

void Mk_AddText(MkData& data, const std::string& archiveName, const std::string& name,
                const std::string& text) {
    Sfs_AddText(Mk_Archive(data, archiveName), name, text);
}

void Mk_AddBytes(MkData& data, const std::string& archiveName, const std::string& name,
                 std::span<const uint8_t> bytes) {
    Sfs_AddFile(Mk_Archive(data, archiveName), name, bytes);
}

void Mk_AddPlain(MkData& data, const std::string& name, std::span<const uint8_t> bytes) {
    data.plain[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::span<const MkStep> Mk_Steps() {
    return kSteps;
}

void Mk_Run(const std::string& dir, const std::function<void(const std::string&)>& progress,
            std::FILE* details) {
    std::filesystem::create_directories(dir);
    MkData data;
    data.dir = dir;
    data.details = details;
    for (const MkStep& step : Mk_Steps()) {
        if (details != nullptr) {
            std::fprintf(details, "making %s\n", step.name);
        }
        step.Make(data);
    }
    for (const auto& [name, archive] : data.archives) {
        Sfs_Write(archive, (std::filesystem::path(dir) / name).string());
        progress(name + ": " + std::to_string(archive.files.size()) + " files, " +
                 std::to_string(std::filesystem::file_size(std::filesystem::path(dir) / name) / 1024) +
                 " KiB");
    }
    for (const auto& [name, bytes] : data.plain) {
        if (details != nullptr) {
            std::fprintf(details, "writing %s\n", name.c_str());
        }
        WriteFile(std::filesystem::path(dir) / name, bytes);
    }
    progress(std::to_string(data.plain.size()) + " files beside the archives");
}
