// Picture library access: the library file, its directory, items and sections by name, and
// the registration of sprite phases with the loaders of their eight layouts.
#include "shell/shared/library.h"

#include "shell/shared/mission.h"

#include "base/error.h"
#include "base/files.h"
#include "base/sfs.h"
#include "common/text.h"
#include "platform/sys/sysfile.h"
#include "render/frame.h"
#include "render/sprites.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

// Keeps the library's directory in g_dir, answers look-ups by name from memory and reads item
// bytes from the file on demand. LibPrepareToWork opens the file, loads the directory and finds
// the two sections, in that order; phase and picture look-ups search the ranges it leaves. During
// a mission load, phases are registered by name and get consecutive numbers, then
// PhasesLoadUsedPhases reads the marked items into one block and passes their picture names to
// LibPictureLoader. Read failures and missing names end in ERROR, which does not return.
int32_t (*LibPictureLoader)(uint8_t* slot) = PicLoad;
const char* (*LibFileName)() = LibraryFName;

namespace {

constexpr uint32_t kPhaseScratch = 28;

SFSFile g_file = -1;
bool g_open = false;
int32_t g_count = 0;
uint32_t g_dirOffset = 0;
uint32_t g_fileLength = 0;
std::vector<LibItem> g_dir;

// Starting with last below first makes both sections empty, so loops over them do nothing until
// LibPrepareToWork sets them.
int g_phasesFirst = 0, g_phasesLast = -1;
int g_picsFirst = 0, g_picsLast = -1;

// Phase number -> directory index while phases are asked for, then the loaded items.
std::array<int32_t, PHASES_MAX> g_used{};
std::array<uint8_t*, PHASES_MAX> g_phaseItems{};
int g_usedCount = 0;

std::array<uint8_t, kPhaseScratch> g_phaseScratch{};

[[noreturn]] void ReadingError(const char* what) {
    ERROR("Library reading %s", what);
}

// Closes the file before reporting what was wrong with it.
[[noreturn]] void CloseAndReport(const char* what) {
    // The handle and the flag are reset first because ReadingError does not come back.
    SFS_close(g_file);
    g_file = -1;
    g_open = false;
    ReadingError(what);
}

// Passes the loader a pointer to each name inside the item itself. Nothing here checks the item's
// length: PhasesLoadUsedPhases compares it with Phase_MinSize before it calls a loader.
void LoadNames(uint8_t* item, uint32_t kind) {
    const PhaseKind& k = kPhaseKinds[kind];
    for (uint32_t i = 0; i < k.names; i++) {
        LibPictureLoader(item + k.firstName + i * LBR_NAME_SIZE);
    }
}

// The handler of each layout kind, by the kind byte of the phase item.
constexpr std::array<void (*)(uint8_t*), PHASE_KINDS> kPhaseLoaders = {
    LP_Simple,
    LP_Phase8Horiz,
    LP_Phase16Horiz,
    LP_PhaseHorizMirror,
    LP_Phase3HorVerMirror,
    LP_Phase5HorVerMirror,
    LP_Phase5HorVerUserMirror,
    LP_Phase5HorVerFull,
};
// One kind byte indexes both tables, so their order must agree as well; this checks only their
// lengths.
static_assert(kPhaseLoaders.size() == kPhaseKinds.size());

// Widening before the addition keeps a size near the 32-bit limit from wrapping to a small number:
// 5 gives 8, and 0xFFFFFFFE gives 0x100000000.
uint64_t RoundUp4(uint32_t size) {
    return (uint64_t(size) + 3) & ~uint64_t(3);
}

} // namespace

// While a library is open a further call succeeds without looking at name; LibClose must come
// before another file can be opened.
int LibOpen(const char* name) {
    if (g_open) {
        return 1;
    }
    g_file = SFS_open(name, SYS_O_RDONLY | SYS_O_BINARY);
    if (g_file < 0) {
        ReadingError("(open)");
    }
    // Seeking to the end yields the length. A failed seek counts as length 0, with which LibRead
    // refuses any non-empty read.
    int32_t length = SFS_lseek(g_file, 0, 2);
    g_fileLength = length < 0 ? 0 : uint32_t(length);
    uint8_t bytes[LBR_HEADER_SIZE];
    if (SFS_lseek(g_file, 0, 0) != 0 || SFS_read(g_file, bytes, sizeof bytes) != int32_t(sizeof bytes)) {
        CloseAndReport("(header)");
    }
    LibHeader header = Lbr_GetHeader(bytes);
    if (!Lbr_HeaderValid(header, LBR_GAME_MAX_ITEMS)) {
        g_count = 0;
        CloseAndReport("(ID)");
    }
    g_count = header.count;
    g_dirOffset = uint32_t(header.dirOffset);
    g_open = true;
    return 1;
}

int LibGetNItems() {
    return g_count;
}

int LibRead(uint32_t offset, void* buffer, uint32_t size) {
    // Testing the offset first keeps g_fileLength - offset below from wrapping. With a length of
    // 100 and offset 90, a size of 10 passes and 11 is refused.
    if (offset > g_fileLength || SFS_lseek(g_file, int32_t(offset), 0) != int32_t(offset)) {
        ReadingError("(read: seek)");
    }
    // Nothing is read past the end of the library, whatever its directory claims.
    if (size > g_fileLength - offset || SFS_read(g_file, buffer, size) != int32_t(size)) {
        ReadingError("(read: read)");
    }
    return 1;
}

// Continues from wherever the previous read left the file position, so no other seek or read may
// come between.
int LibReadMore(void* buffer, uint32_t size) {
    if (SFS_read(g_file, buffer, size) != int32_t(size)) {
        ReadingError("(read more)");
    }
    return 1;
}

void ToUpper(char* text, size_t length) {
    for (size_t i = 0; i < length; i++) {
        text[i] = AsciiUpper(text[i]);
    }
}

int LibReadDir(int first, int last) {
    // g_dir must already have its full size, which LibLoadDir sees to before calling.
    if (first < 0 || last < first || last >= g_count || size_t(last) >= g_dir.size()) {
        InternalERROR("Lib: bad directory range %i..%i", first, last);
    }
    std::vector<uint8_t> bytes(size_t(last - first + 1) * LBR_DIRENTRY_SIZE);
    LibRead(g_dirOffset + uint32_t(first) * LBR_DIRENTRY_SIZE, bytes.data(), uint32_t(bytes.size()));
    for (int i = first; i <= last; i++) {
        LibDirEntry e = Lbr_GetDirEntry(bytes.data() + size_t(i - first) * LBR_DIRENTRY_SIZE);
        LibItem& item = g_dir[size_t(i)];
        item = LibItem{.offset = e.offset, .size = e.size, .name = e.name};
        ToUpper(item.name.data(), LBR_NAME_SIZE);
    }
    return 1;
}

// Starts from fresh entries, dropping earlier used marks and memory pointers. An empty library
// returns 0, which stops LibPrepareToWork.
int LibLoadDir() {
    g_dir.assign(size_t(g_count), LibItem{});
    if (g_count < 1) {
        return 0;
    }
    return LibReadDir(0, g_count - 1);
}

int LibClose() {
    if (!g_open) {
        return 1;
    }
    // The state is cleared before closing, so even a failed close leaves the library marked
    // closed. The directory stays in memory.
    g_open = false;
    SFSFile f = g_file;
    g_file = -1;
    if (SFS_close(f) < 0) {
        ReadingError("(close)");
    }
    return 1;
}

// Limits the range to the directory and takes the first match, so of duplicate names the lower
// index wins.
int LibFindItem(const char* name, int first, int last) {
    LbrName key = Lbr_Name(name);
    for (int i = first < 0 ? 0 : first; i <= last && size_t(i) < g_dir.size(); i++) {
        if (g_dir[size_t(i)].name == key) {
            return i;
        }
    }
    ERROR("Item not found: %s", name);
}

int LibFindItem(const char* name) {
    return LibFindItem(name, 0, int(g_dir.size()) - 1);
}

int LibFindPicture(const char* name, uint32_t* offset, uint32_t* size) {
    const int index = LibFindItem(name, g_picsFirst, g_picsLast);
    *offset = g_dir[size_t(index)].offset;
    *size = g_dir[size_t(index)].size;
    return index;
}

int LibFindSection(const char* name, int* first, int* last) {
    char marker[16];
    std::snprintf(marker, sizeof marker, "S_%s", name);
    int start = LibFindItem(marker);
    std::snprintf(marker, sizeof marker, "E_%s", name);
    // The search for the end starts after the start marker. Markers at 10 and 15 give entries
    // 11..14; at 10 and 11 they give 11..10, an empty range, and -1.
    int end = LibFindItem(marker, start + 1, int(g_dir.size()) - 1);
    *first = start + 1;
    *last = end - 1;
    return end - start >= 2 ? 1 : -1;
}

// Stops at the first result below 1, so an empty PHASES section leaves the PICS range as it was.
int LibPrepareToWork() {
    int r = LibOpen(LibFileName());
    if (r < 1) {
        return r;
    }
    if ((r = LibLoadDir()) < 1) {
        return r;
    }
    if ((r = LibFindSection("PHASES", &g_phasesFirst, &g_phasesLast)) < 1) {
        return r;
    }
    return LibFindSection("PICS", &g_picsFirst, &g_picsLast);
}

void LibDoneWork() {
    LibClose();
}

LibItem& LibEntry(int index) {
    if (index < 0 || size_t(index) >= g_dir.size()) {
        InternalERROR("Lib: no item %i", index);
    }
    return g_dir[size_t(index)];
}

void LibPhasesRange(int* first, int* last) {
    *first = g_phasesFirst;
    *last = g_phasesLast;
}

void LibPicsRange(int* first, int* last) {
    *first = g_picsFirst;
    *last = g_picsLast;
}

int GetFirstFreeObjectPhase() {
    return g_usedCount;
}

// The new phase's number is the value GetFirstFreeObjectPhase gave before the call. A name added
// twice gets two numbers that share one directory entry, loaded once.
int AddObjectPhaseByName(const char* name) {
    if (g_usedCount >= PHASES_MAX) {
        ERROR("Library reading error");
    }
    int index = LibFindItem(name, g_phasesFirst, g_phasesLast);
    g_dir[size_t(index)].used = true;
    g_phaseItems[size_t(g_usedCount)] = nullptr;
    g_used[size_t(g_usedCount++)] = index;
    return 1;
}

// Counts up or down and includes both ends: 3 to 1 adds 3, 2, 1, and equal ends add one phase.
int MultAddObjectPhaseByName(const char* pattern, int from, int to) {
    const int step = from < to ? 1 : -1;
    for (int n = from;; n += step) {
        char name[12];
        std::snprintf(name, sizeof name, pattern, n);
        if (!AddObjectPhaseByName(name)) {
            return 0;
        }
        if (n == to) {
            return 1;
        }
    }
}

uint32_t GetOffsetOfPhaseByName(const char* name) {
    return g_dir[size_t(LibFindItem(name, g_phasesFirst, g_phasesLast))].offset;
}

const uint8_t* TemporaryReadPhaseSizes(uint32_t offset) {
    LibRead(offset, g_phaseScratch.data(), kPhaseScratch);
    return g_phaseScratch.data() + 2;
}

// The first pass checks and totals the marked items, so one allocation holds them all; the second
// reads them in directory order. Sizes 5 and 8 need 16 bytes, with the second item at 8.
void PhasesLoadUsedPhases() {
    uint64_t total = 0;
    for (int i = g_phasesFirst; i <= g_phasesLast; i++) {
        const LibItem& item = g_dir[size_t(i)];
        if (!item.used) {
            continue;
        }
        if (item.size < 1 || !Lbr_ItemInFile(LibDirEntry{item.offset, item.size, item.name}, g_fileLength)) {
            ERROR("Library reading error");
        }
        total += RoundUp4(item.size);
    }
    // A mission whose types ask for no phase has nothing to load; the library is not at fault.
    if (total == 0) {
        return;
    }
    auto* block = static_cast<uint8_t*>(AllocTempLoad(size_t(total)));
    uint64_t position = 0;
    for (int i = g_phasesFirst; i <= g_phasesLast; i++) {
        LibItem& item = g_dir[size_t(i)];
        if (!item.used) {
            continue;
        }
        item.used = false;
        uint8_t* data = block + position;
        LibRead(item.offset, data, item.size);
        item.memory = data;
        // The kind says how many names follow; an item too short to hold them is as bad as a bad kind.
        if (data[0] >= PHASE_KINDS || item.size < Phase_MinSize(data[0])) {
            ERROR("Library reading error");
        }
        kPhaseLoaders[data[0]](data);
        // Must round exactly as the first pass did, or the items would outgrow the block.
        position += RoundUp4(item.size);
        MassageNet();
    }
    // Done after all reads because phase numbers follow the order of registration, not of the
    // directory, and several may share one item.
    for (int k = 0; k < g_usedCount; k++) {
        g_phaseItems[size_t(k)] = g_dir[size_t(g_used[size_t(k)])].memory;
    }
}

// Phase numbers start again from 0. Stale g_used values do no harm, since readers stop at
// g_usedCount.
void PhasesEmptyUsedList() {
    g_usedCount = 0;
    g_phaseItems.fill(nullptr);
    for (LibItem& item : g_dir) {
        item.used = false;
    }
}

// Also null for a phase registered but not loaded yet.
uint8_t* ObjectPhaseItem(int phase) {
    if (phase < 0 || phase >= g_usedCount) {
        return nullptr;
    }
    return g_phaseItems[size_t(phase)];
}

uint32_t ObjectPhaseItemSize(int phase) {
    if (phase < 0 || phase >= g_usedCount || g_phaseItems[size_t(phase)] == nullptr) {
        return 0;
    }
    return g_dir[size_t(g_used[size_t(phase)])].size;
}

// The number each of these loaders passes must equal its position in kPhaseLoaders, since it
// selects the layout's row in kPhaseKinds.
void LP_Simple(uint8_t* item) {
    LoadNames(item, 0);
}
void LP_Phase8Horiz(uint8_t* item) {
    LoadNames(item, 1);
}
void LP_Phase16Horiz(uint8_t* item) {
    LoadNames(item, 2);
}
void LP_PhaseHorizMirror(uint8_t* item) {
    LoadNames(item, 3);
}
void LP_Phase3HorVerMirror(uint8_t* item) {
    LoadNames(item, 4);
}
void LP_Phase5HorVerMirror(uint8_t* item) {
    LoadNames(item, 5);
}
void LP_Phase5HorVerUserMirror(uint8_t* item) {
    LoadNames(item, 6);
}
void LP_Phase5HorVerFull(uint8_t* item) {
    LoadNames(item, 7);
}
