// File names, archive mounting at start and end, checked whole-file reads, temporary loads.
#include "base/files.h"

#include "base/error.h"
#include "base/sfs.h"
#include "platform/sys/sysfile.h"
#include "platform/win32/msgbox.h"
#include "platform/win32/winuser.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

char g_fileName[FILENAME_SIZE];

// The pattern names get the language letter in place of '?' at file-system start.
char g_languageArchive[] = "KUV?.SFS";
char g_introMovie[] = "INTRO?.AVI";
char g_introName[] = "INTRO?";

constexpr std::array<const char*, 3> kMainArchives = {"KUV0.SFS", "KUV1.SFS", "KUV2.SFS"};
constexpr int kAddOns = 4;
std::array<bool, kAddOns> g_addOnPresent{};
bool g_started = false;

std::vector<void*> g_tempLoads;

void PutLanguageLetter(char* pattern) {
    for (char* p = pattern; *p; p++) {
        if (*p == '?') {
            *p = LANGUAGE_LETTER;
        }
    }
}

void PutLanguageLetters() {
    PutLanguageLetter(g_languageArchive);
    PutLanguageLetter(g_introMovie);
    PutLanguageLetter(g_introName);
}

const char* AddOnName(int i) {
    return BuildFileName("KUV_U%c.SFS", char('0' + i));
}

// The first archive the game cannot start without that the folder lacks ("": the current
// folder), in the order FS_Init names them; null when all are there.
const char* MissingArchive(const std::string& folder) {
    for (const char* name :
         {kMainArchives[1], kMainArchives[2], kMainArchives[0], (const char*)g_languageArchive}) {
        if (!FileExists((folder.empty() ? name : folder + "/" + name).c_str())) {
            return name;
        }
    }
    return nullptr;
}

// Opens a file through the archives or reports it missing with the caller's message.
SFSFile OpenOrReport(const char* name, const char* missing) {
    SFSFile f = SFS_open(name, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        ERROR(missing, name);
    }
    return f;
}

void ReadExactly(SFSFile f, const char* name, void* buffer, uint32_t size) {
    if (SFS_read(f, buffer, size) != int32_t(size)) {
        SFS_close(f);
        ERROR("Error in %s", name);
    }
}

void SeekOrReport(SFSFile f, const char* name, int32_t offset) {
    if (offset < 0) {
        int32_t length = SFS_lseek(f, 0, 2);
        offset = length < 0 ? -1 : length + offset;
    }
    if (offset < 0 || SFS_lseek(f, offset, 0) != offset) {
        SFS_close(f);
        ERROR("Error in %s", name);
    }
}

} // namespace

char* SpaceForFileName() {
    return g_fileName;
}

char* BuildFileName(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_fileName, FILENAME_SIZE, format, args);
    va_end(args);
    return g_fileName;
}

char* LanguagedFileName(const char* format) {
    return BuildFileName(format, LANGUAGE_LETTER);
}

int FileExists(const char* name) {
    return Sys_Readable(name);
}

int FileExistsSFS(const char* name) {
    SFSFile f = SFS_open(name, SYS_O_RDONLY | SYS_O_BINARY);
    if (f < 0) {
        return 0;
    }
    SFS_close(f);
    return 1;
}

const char* GetSFSFileNameWithPath(char key) {
    switch (key) {
    case '0':
    case '1':
    case '2':
        return kMainArchives[size_t(key - '0')];
    case 'L':
        return g_languageArchive;
    default:
        InternalERROR("Unknown archive");
    }
}

const char* GetIntroMovieFileName() {
    return g_introName;
}

const char* FS_ChooseProgramFolder(const char* startedFrom, const char* realFolder) {
    PutLanguageLetters(); // the language archive is looked for before the file system starts
    if (MissingArchive(startedFrom) == nullptr || *realFolder == 0 || MissingArchive(realFolder) != nullptr) {
        return startedFrom;
    }
    return realFolder;
}

bool FS_LockProgramFolder() {
    // the lock's name is the one the Windows builds' named mutex always had (their window class)
    CreateMutexA(nullptr, FALSE_, "KUV_WGClass");
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        return true;
    }
    MessageBoxA(nullptr, "Only one instance allowed", "K.U.V. Error", MB_OK);
    return false;
}

void FS_Init() {
    if (g_started) {
        FS_Done();
    }
    if (SFS_Begin() < 0) {
        NoMemoryERROR("file system");
    }
    SFS_SetCacheSize(0, 0);
    SFS_SetCacheSize(1, 0);
    PutLanguageLetters();
    if (const char* name = MissingArchive("")) {
        // a folder or a pipe of the archive's name is not the archive: the line before says so
        Sys_PassedOver(name);
        ERROR("Can't find file %s", name);
    }
    for (int i = 0; i < kAddOns; i++) {
        g_addOnPresent[size_t(i)] = FileExists(AddOnName(i)) != 0;
    }
    for (const char* name :
         {kMainArchives[0], kMainArchives[1], kMainArchives[2], (const char*)g_languageArchive}) {
        if (SFS_Mount(name, SYS_O_RDONLY | SYS_O_BINARY) < 0) {
            ERROR("Can't mount file subsystem (%s): %s", "main", name);
        }
    }
    // A later mount hides the same names in earlier ones: add-ons override everything.
    for (int i = 0; i < kAddOns; i++) {
        if (g_addOnPresent[size_t(i)] && SFS_Mount(AddOnName(i), SYS_O_RDONLY | SYS_O_BINARY) < 0) {
            ERROR("Can't mount file subsystem (%s): %s", "add", AddOnName(i));
        }
    }
    g_started = true;
}

void FS_Done() {
    if (!g_started) {
        return;
    }
    g_started = false;
    for (const char* name :
         {kMainArchives[0], kMainArchives[1], kMainArchives[2], (const char*)g_languageArchive}) {
        if (SFS_UnMount(name) < 0) {
            ERROR("Can't unmount file subsystem (%s)", "main");
        }
    }
    for (int i = 0; i < kAddOns; i++) {
        if (g_addOnPresent[size_t(i)] && SFS_UnMount(AddOnName(i)) < 0) {
            ERROR("Can't unmount file subsystem (%s)", "add");
        }
    }
    SFS_End();
}

int FS_Started() {
    return g_started ? 1 : 0;
}

void FS_NotMuchMemoryAvailable() {
    SFS_SetCacheSize(0, 0);
    SFS_SetCacheSize(1, 0);
}

void FS_MuchMemoryAvailable() {
    SFS_SetCacheSize(0, 0);
    SFS_SetCacheSize(1, 262144);
}

void ReadDataFromFile(const char* name, void* buffer, int32_t offset, uint32_t size) {
    SFSFile f = OpenOrReport(name, "RD: Can't find %s");
    SeekOrReport(f, name, offset);
    ReadExactly(f, name, buffer, size);
    SFS_close(f);
}

void ReadData2FromFile(const char* name, int32_t offset, void* buffer1, uint32_t size1, void* buffer2,
                       uint32_t size2) {
    SFSFile f = OpenOrReport(name, "RD2: Can't find %s");
    SeekOrReport(f, name, offset);
    ReadExactly(f, name, buffer1, size1);
    ReadExactly(f, name, buffer2, size2);
    SFS_close(f);
}

int32_t LoadAFile(const char* name, void* buffer, uint32_t minSize, uint32_t maxSize) {
    SFSFile f = OpenOrReport(name, "Can't load %s");
    int32_t size = SFS_lseek(f, 0, 2);
    if (size < 0 || uint32_t(size) < minSize || uint32_t(size) > maxSize || SFS_lseek(f, 0, 0) != 0) {
        SFS_close(f);
        ERROR("Error in %s", name);
    }
    ReadExactly(f, name, buffer, uint32_t(size));
    if (SFS_close(f) < 0) {
        ERROR("Error in %s", name);
    }
    return size;
}

int32_t LoadSRL(const char* name, void* buffer, uint32_t maxSize) {
    int32_t size = LoadAFile(name, buffer, 2, maxSize);
    if (static_cast<const char*>(buffer)[size - 1] != 0) {
        ERROR("Error in %s", name);
    }
    return size;
}

void* AllocTempLoad(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) {
        NoMemoryERROR("temp");
    }
    AddTempLoad(block);
    return block;
}

int AddTempLoad(void* block) {
    if (g_tempLoads.size() >= TEMP_LOADS_MAX) {
        NoMemoryERROR("LOT temp");
    }
    g_tempLoads.push_back(block);
    return int(g_tempLoads.size());
}

void FreeTempLoads() {
    while (!g_tempLoads.empty()) {
        std::free(g_tempLoads.back());
        g_tempLoads.pop_back();
    }
}

void TempLoadReset() {
    g_tempLoads.clear();
}

// The stack lives in ordinary memory here, so keeping it over play needs no copy:
// saving only gives back what a long load reserved.
int TempLoadSave() {
    g_tempLoads.shrink_to_fit();
    return 1;
}

int TempLoadRestore() {
    return 1;
}

int TempLoadCount() {
    return int(g_tempLoads.size());
}
