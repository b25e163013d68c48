// Runs the generator's steps and writes what they made.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/briefings.h"
#include "tools/mkdata/mklandscape.h"
#include "tools/mkdata/mkstatics.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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

// A new folder's permissions before the umask: those of any folder the user makes.
constexpr mode_t kNewFolderMode = 0777;

[[noreturn]] void FolderFailed(const std::filesystem::path& folder, const char* why) {
    throw std::runtime_error("cannot make the folder " + folder.string() + ": " + why);
}

// Takes away a symbolic link that stands at a folder's name, unfollowed, to make the folder there, as
// the save replaces a link in a file's place; says so in a line naming it.
void ReplaceLink(const std::filesystem::path& folder) {
    if (::unlink(folder.c_str()) != 0) {
        FolderFailed(folder, std::strerror(errno));
    }
    std::fprintf(stderr, "%s: a symbolic link stood in the folder's place, replaced by a folder\n",
                 folder.c_str());
}

// The folders that hold name inside dir, each made there or found there as a real folder. Only dir
// itself, as the user names it, may be reached through his links: a link at a folder's name inside
// it would put the set's files into whatever folder it names, or make one at a dangling target.
void MakeFolders(const std::filesystem::path& dir, const std::filesystem::path& name) {
    std::filesystem::path folder = dir;
    for (const std::filesystem::path& part : name.parent_path()) {
        folder /= part;
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                continue;
            }
            if (!S_ISLNK(st.st_mode)) {
                FolderFailed(folder, "something other than a folder stands in its place");
            }
            ReplaceLink(folder);
        } else if (errno != ENOENT) {
            FolderFailed(folder, std::strerror(errno));
        }
        if (::mkdir(folder.c_str(), kNewFolderMode) != 0) {
            FolderFailed(folder, std::strerror(errno));
        }
    }
}

// Every file of the set is saved by the one save of the sample set (Sfs_SaveFile), its folders made first.
void SaveFile(const std::filesystem::path& dir, const std::string& name, std::span<const uint8_t> bytes) {
    MakeFolders(dir, name);
    Sfs_SaveFile((dir / name).string(), bytes);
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
        const std::vector<uint8_t> bytes = Sfs_Build(archive);
        SaveFile(dir, name, bytes);
        progress(name + ": " + std::to_string(archive.files.size()) + " files, " +
                 std::to_string(bytes.size() / 1024) + " KiB");
    }
    for (const auto& [name, bytes] : data.plain) {
        if (details != nullptr) {
            std::fprintf(details, "writing %s\n", name.c_str());
        }
        SaveFile(dir, name, bytes);
    }
    progress(std::to_string(data.plain.size()) + " files beside the archives");
}
