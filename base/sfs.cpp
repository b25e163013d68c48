// The resource archive file system: mounting, name look-up, reads through a decoded-block
// cache and an optional page cache of the archive files.
#include "base/sfs.h"

#include "base/sfsdecode.h"
#include "common/bytes.h"
#include "common/text.h"
#include "platform/sys/sysfile.h"

#include <algorithm>
#include <array>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kKindArchived = 24;
constexpr int kKindPlain = 12;

// The entry's name is not kept: an entry is known only by the two fingers computed from its
// upper-cased name.
struct DirEntry {
    uint32_t fingerA = 0;
    uint32_t fingerB = 0;
    uint32_t offset = 0; // first byte in the unpacked stream
    uint32_t length = 0;
    uint32_t flags = 0;
    uint32_t openCount = 0; // handles open on this entry
};

// Handles and cache buffers hold plain pointers to an Archive. The mount list therefore holds each
// one through a unique_ptr, which keeps its address fixed until it is unmounted.
struct Archive {
    std::string name; // upper-cased, as mounted
    int fd = -1;
    int mode = 0;
    uint32_t streamSize = 0;
    std::vector<DirEntry> dir;
    std::vector<uint32_t> blocks; // number of blocks + 1 file offsets
};

// An archived handle uses archive, entry and position, where position counts from the start of the
// entry. A plain handle uses only fd, and its position is the one the system keeps for that
// descriptor.
struct OpenFile {
    int kind = 0; // 0 free, 24 archived, 12 plain
    Archive* archive = nullptr;
    uint32_t entry = 0;
    uint32_t position = 0;
    int mode = 0;
    int fd = -1;
};

// A cached 32 KB decoded block or 8 KB archive page, tagged with its archive and its
// block index or page offset (-1 = free).
struct CacheBuf {
    const Archive* archive = nullptr;
    int64_t tag = -1;
    std::unique_ptr<uint8_t[]> data;
};

// One error word for the whole module. The public calls that can fail clear it on entry, so it
// describes the latest call only.
int g_error = 0;
std::list<std::unique_ptr<Archive>> g_mounted; // newest first
std::vector<OpenFile> g_files;                 // handle = index
// Reading needs at least one buffer here, because FindBuf takes the tail of the list when nothing
// is free. SFS_Begin makes the first one and SFS_SetCacheSize never goes below one.
std::list<CacheBuf> g_blockCache;              // most recently used first
std::list<CacheBuf> g_pageCache;
std::unique_ptr<uint8_t[]> g_spare; // coded bytes of the block being decoded

// Returns -1 so that a caller can record the error and leave in one statement.
int Fail(int error) {
    g_error = error;
    return -1;
}

std::string UpperName(const char* name) {
    std::string s(name);
    for (char& c : s) {
        c = AsciiUpper(c);
    }
    return s;
}

// Gives null instead of throwing when memory runs out; the callers test for it.
std::unique_ptr<uint8_t[]> NewBuffer(size_t size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

// Finds (archive, tag) in a cache list; a hit moves to the head. On a miss the first free
// buffer, else the least recently used one, moves to the head marked free.
CacheBuf& FindBuf(std::list<CacheBuf>& cache, const Archive* archive, int64_t tag, bool& hit) {
    auto found = cache.end();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->tag == tag && it->archive == archive) {
            found = it;
            break;
        }
    }
    // On a miss the caller must fill the buffer and then set its archive and tag itself. Until
    // then the buffer counts as free, so a read that fails halfway leaves nothing behind that a
    // later look-up could hit.
    hit = found != cache.end();
    if (!hit) {
        found = std::find_if(cache.begin(), cache.end(), [](const CacheBuf& b) { return b.tag < 0; });
        if (found == cache.end()) {
            found = std::prev(cache.end());
        }
        found->tag = -1;
        found->archive = nullptr;
    }
    // splice relinks the node without copying it, so the buffer's data stays where it is.
    cache.splice(cache.begin(), cache, found);
    return cache.front();
}

// Reads length bytes of an archive file at offset, through the page cache when it has pages.
bool GetBuf(const Archive& a, uint32_t offset, uint32_t length, uint8_t* dst) {
    if (g_pageCache.empty()) {
        int32_t n = Sys_ReadAt(a.fd, offset, dst, length);
        if (n < 0) {
            g_error = Sys_LastError();
            return false;
        }
        // A short read has no system error of its own, so the comma expression sets the bad block
        // error and yields false.
        return uint32_t(n) == length || (g_error = SFSE_BADBLOCK, false);
    }
    while (length > 0) {
        // The mask rounds down to a page start, which works because the page size is a power of
        // two. With 8192-byte pages, offset 8190 and length 10 take 2 bytes from page 0 and then 8
        // from the page at 8192.
        uint32_t page = offset & ~(SFS_PAGE_SIZE - 1);
        uint32_t within = offset - page;
        bool hit = false;
        CacheBuf& b = FindBuf(g_pageCache, &a, page, hit);
        if (!hit) {
            int32_t n = Sys_ReadAt(a.fd, page, b.data.get(), SFS_PAGE_SIZE);
            if (n < 0) {
                g_error = Sys_LastError();
                return false;
            }
            // The last page of a file may come back short. That is accepted as long as the bytes
            // wanted from this page are there.
            if (uint32_t(n) < within + std::min(length, SFS_PAGE_SIZE - within)) {
                g_error = SFSE_BADBLOCK;
                return false;
            }
            b.archive = &a;
            b.tag = page;
        }
        uint32_t take = std::min(length, SFS_PAGE_SIZE - within);
        std::memcpy(dst, b.data.get() + within, take);
        dst += take;
        offset += take;
        length -= take;
    }
    return true;
}

// The bytes block `index` must decode to: 32768, or the rest of the stream for the last one.
uint32_t BlockLength(const Archive& a, uint32_t index) {
    uint32_t start = index * SFS_BLOCK_SIZE;
    return std::min(SFS_BLOCK_SIZE, a.streamSize - start);
}

// The decoded block from the cache, decoding it on a miss; null on failure (error word set).
const uint8_t* ReadBuf(const Archive& a, uint32_t index) {
    bool hit = false;
    CacheBuf& b = FindBuf(g_blockCache, &a, index, hit);
    if (hit) {
        return b.data.get();
    }
    // The table has one offset more than there are blocks, so index + 1 exists for the last block
    // too.
    uint32_t stored = a.blocks[index + 1] - a.blocks[index];
    uint32_t want = BlockLength(a, index);
    // A block stored at the full 32768 bytes is not coded and goes straight into the cache buffer.
    // A shorter one starts with a byte that picks the decoder, 1 for LZSS and anything else for
    // Zip, and the coded bytes follow it. ArchiveFits has refused empty ranges, so stored - 1
    // cannot wrap.
    if (stored >= SFS_BLOCK_SIZE) {
        if (!GetBuf(a, a.blocks[index], SFS_BLOCK_SIZE, b.data.get())) {
            return nullptr;
        }
    } else {
        if (!GetBuf(a, a.blocks[index], stored, g_spare.get())) {
            return nullptr;
        }
        int32_t got = (g_spare[0] == 1) ? SFSLZSS_Decode(g_spare.get() + 1, stored - 1, b.data.get())
                                        : SFSZip_Decode(g_spare.get() + 1, stored - 1, b.data.get());
        // A block that decodes short would leave stale bytes of another block in the buffer.
        if (got < 0 || uint32_t(got) < want) {
            g_error = SFSE_BADBLOCK;
            return nullptr;
        }
    }
    b.archive = &a;
    b.tag = index;
    return b.data.get();
}

// Must run before an archive is destroyed. A later archive could be allocated at the same address,
// and its look-ups would then match the old archive's buffers.
void ForgetCached(const Archive* a) {
    for (std::list<CacheBuf>* cache : {&g_blockCache, &g_pageCache}) {
        for (CacheBuf& b : *cache) {
            if (b.archive == a) {
                b.archive = nullptr;
                b.tag = -1;
            }
        }
    }
}

// Grows or shrinks a cache list at its tail to `count` buffers of `size` bytes.
void ResizeCache(std::list<CacheBuf>& cache, size_t count, size_t size) {
    while (cache.size() < count) {
        CacheBuf b;
        b.data = NewBuffer(size);
        if (!b.data) {
            return;
        }
        cache.push_back(std::move(b));
    }
    while (cache.size() > count) {
        cache.pop_back();
    }
}

// Checks what a read will rely on: the directory and block table lie in the file, every
// block's stored range lies in the file and is at most one block, every entry lies in the stream.
bool ArchiveFits(const Archive& a, uint64_t fileSize) {
    const uint64_t nblocks = a.blocks.size() - 1;
    for (uint64_t i = 0; i < nblocks; i++) {
        uint32_t lo = a.blocks[i], hi = a.blocks[i + 1];
        // Demanding hi > lo makes the offsets strictly ascending and gives each block at least one
        // stored byte, which ReadBuf needs for the decoder byte.
        if (hi <= lo || hi - lo > SFS_BLOCK_SIZE || hi > fileSize) {
            return false;
        }
    }
    for (const DirEntry& e : a.dir) {
        // The sum is made in 64 bits, as offset and length together can exceed 32 bits.
        if (uint64_t(e.offset) + e.length > a.streamSize) {
            return false;
        }
    }
    return true;
}

// Fills in an archive whose fd is already open and returns 0, or -1 with the error set. It leaves
// the descriptor open on failure; SFS_Mount closes it.
int LoadArchive(Archive& a) {
    int64_t fileSize = Sys_FileSize(a.fd);
    std::array<uint8_t, SFS_HEADER_SIZE> h{};
    int32_t n = Sys_ReadAt(a.fd, 0, h.data(), SFS_HEADER_SIZE);
    if (n < 0) {
        return Fail(Sys_LastError());
    }
    // Comparing 4 bytes includes the zero that ends the literal, so the fourth byte of the file
    // must be 0.
    if (n != int32_t(SFS_HEADER_SIZE) || std::memcmp(h.data(), "SFS", 4) != 0) {
        return Fail(SFSE_BADARCHIVE);
    }
    if (GetU32(&h[SFSH_VERSION]) != SFS_VERSION) {
        return Fail(SFSE_VERSION);
    }
    if (SFS_HeaderChecksum(h.data()) != GetU32(&h[SFSH_CHECKSUM])) {
        return Fail(SFSE_BADARCHIVE);
    }
    // Held in 64 bits so that the products and sums below cannot wrap before they are compared
    // with the file size.
    uint64_t count = GetU32(&h[SFSH_COUNT]);
    uint64_t dirOffset = GetU32(&h[SFSH_DIROFFSET]);
    uint64_t tableOffset = GetU32(&h[SFSH_TABLEOFFSET]);
    a.streamSize = GetU32(&h[SFSH_STREAMSIZE]);
    // Rounded up: a stream of 70000 bytes has 3 blocks, and so 4 offsets in the table.
    uint64_t nblocks = (uint64_t(a.streamSize) + SFS_BLOCK_SIZE - 1) / SFS_BLOCK_SIZE;
    if (dirOffset + count * SFS_DIRENTRY_SIZE > uint64_t(fileSize) ||
        tableOffset + (nblocks + 1) * 4 > uint64_t(fileSize)) {
        return Fail(SFSE_BADARCHIVE);
    }
    // One buffer serves both the directory and the block table, so it is as large as the larger of
    // them. The range check comes first, which keeps a damaged count from asking for more memory
    // than the file has bytes.
    std::vector<uint8_t> raw(std::max(count * SFS_DIRENTRY_SIZE, (nblocks + 1) * 4));
    if (Sys_ReadAt(a.fd, int64_t(dirOffset), raw.data(), uint32_t(count * SFS_DIRENTRY_SIZE)) !=
        int32_t(count * SFS_DIRENTRY_SIZE)) {
        return Fail(SFSE_BADARCHIVE);
    }
    a.dir.resize(count);
    for (uint64_t i = 0; i < count; i++) {
        const uint8_t* e = &raw[i * SFS_DIRENTRY_SIZE];
        a.dir[i] = DirEntry{.fingerA = GetU32(e),
                            .fingerB = GetU32(e + 4),
                            .offset = GetU32(e + 12),
                            .length = GetU32(e + 16),
                            .flags = GetU32(e + 24),
                            .openCount = 0};
    }
    if (Sys_ReadAt(a.fd, int64_t(tableOffset), raw.data(), uint32_t((nblocks + 1) * 4)) !=
        int32_t((nblocks + 1) * 4)) {
        return Fail(SFSE_BADARCHIVE);
    }
    a.blocks.resize(nblocks + 1);
    for (uint64_t i = 0; i <= nblocks; i++) {
        a.blocks[i] = GetU32(&raw[i * 4]);
    }
    return ArchiveFits(a, uint64_t(fileSize)) ? 0 : Fail(SFSE_BADARCHIVE);
}

// Orders a finger against a directory entry: A first, then B, as unsigned numbers.
int CompareKey(const uint32_t f[2], const DirEntry& e) {
    if (f[0] != e.fingerA) {
        return f[0] < e.fingerA ? -1 : 1;
    }
    if (f[1] != e.fingerB) {
        return f[1] < e.fingerB ? -1 : 1;
    }
    return 0;
}

// The entry of the finger, or -1: the two ends first, then a binary search between them.
int64_t FindEntry(const Archive& a, const uint32_t f[2]) {
    if (a.dir.empty()) {
        return -1;
    }
    int64_t lo = 0, hi = int64_t(a.dir.size()) - 1;
    int below = CompareKey(f, a.dir[size_t(lo)]);
    int above = CompareKey(f, a.dir[size_t(hi)]);
    if (below < 0 || above > 0) {
        return -1;
    }
    if (below == 0) {
        return lo;
    }
    if (above == 0) {
        return hi;
    }
    // At this point the finger lies strictly between entries lo and hi, and each step keeps it so.
    // Once the two are neighbours there is nothing left between them.
    while (hi - lo > 1) {
        int64_t mid = (lo + hi) / 2;
        int c = CompareKey(f, a.dir[size_t(mid)]);
        if (c == 0) {
            return mid;
        }
        (c < 0 ? hi : lo) = mid;
    }
    return -1;
}

// Takes the first free slot, so a closed handle's number is used again. Growing the vector can
// move its elements, so a pointer from HandleOf must not be kept across this call.
SFSFile NewHandle(const OpenFile& f) {
    for (size_t i = 0; i < g_files.size(); i++) {
        if (g_files[i].kind == 0) {
            g_files[i] = f;
            return SFSFile(i);
        }
    }
    g_files.push_back(f);
    return SFSFile(g_files.size() - 1);
}

// Null for a negative number, one past the table or a slot that has been closed.
OpenFile* HandleOf(SFSFile file) {
    if (file < 0 || size_t(file) >= g_files.size() || g_files[size_t(file)].kind == 0) {
        return nullptr;
    }
    return &g_files[size_t(file)];
}

bool WantsWrite(int mode) {
    return (mode & (SYS_O_WRONLY | SYS_O_RDWR)) != 0;
}

// Tables of the name fingers: linear in the index bits, so T[i] is the xor of the
// defining entries T[1], T[2], T[4] ... T[128] for the bits set in i.
constexpr std::array<uint32_t, 256> MakeFingerTable(std::array<uint32_t, 8> bits) {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
        for (int b = 0; b < 8; b++) {
            if (i & (1u << b)) {
                t[i] ^= bits[b];
            }
        }
    }
    return t;
}

constexpr auto kFingerA = MakeFingerTable(
    {0x23788D5E, 0x46F11ABC, 0x0DE23578, 0x38BCE7AE, 0x7179CF5C, 0x62F39EB8, 0x669FB02E, 0x6E47ED02});
constexpr auto kFingerB = MakeFingerTable(
    {0x1434182E, 0x3C5C2872, 0x6C8C48CA, 0x4D2C89BA, 0x1A591374, 0x20863EC6, 0x553865A2, 0x3E44D36A});
// Entry 255 is the xor of all eight defining entries, so changing any single one of them stops the
// build here.
static_assert(kFingerA[255] == 0x4B8549FC && kFingerB[255] == 0x586B6A56);

} // namespace

int SFS_Error() {
    return g_error;
}

// The sum of the header's bytes with the four checksum bytes counted as zero, so the result does
// not depend on what that field holds.
uint32_t SFS_HeaderChecksum(const uint8_t* header) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < SFS_HEADER_SIZE; i++) {
        bool inChecksum = i >= SFSH_CHECKSUM && i < SFSH_CHECKSUM + 4;
        sum += inChecksum ? 0 : header[i];
    }
    return sum;
}

// Carries on from the finger passed in, so data hashed in pieces gives the same result as in one
// go. Each step shifts a byte in at the bottom and uses the byte pushed out at the top to pick a
// table entry. From a zero start the first four bytes are only shifted in: "AB" gives 0x4142 in
// both halves.
void SFSFinger_DataInc(const void* data, uint32_t length, uint32_t finger[2]) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t a = finger[0], b = finger[1];
    for (uint32_t i = 0; i < length; i++) {
        a = ((a << 8) | p[i]) ^ kFingerA[a >> 24];
        b = ((b << 8) | p[i]) ^ kFingerB[b >> 24];
    }
    finger[0] = a;
    finger[1] = b;
}

void SFSFinger_Data(const void* data, uint32_t length, uint32_t finger[2]) {
    finger[0] = finger[1] = 0;
    SFSFinger_DataInc(data, length, finger);
}

void SFSFinger_Str(const char* name, uint32_t finger[2]) {
    SFSFinger_Data(name, uint32_t(std::strlen(name)), finger);
}

// Must succeed before anything is read, as it makes the decoding buffer and the one block buffer
// that ReadBuf relies on. The page cache starts empty, so archive reads go directly to the file
// until SFS_SetCacheSize gives it pages.
int SFS_Begin() {
    SFS_End(); // a second start closes what the first one left open
    g_spare = NewBuffer(SFS_BLOCK_SIZE);
    ResizeCache(g_blockCache, 1, SFS_BLOCK_SIZE);
    if (!g_spare || g_blockCache.empty()) {
        return Fail(SFSE_NOMEMORY);
    }
    return 0;
}

void SFS_End() {
    g_error = 0;
    g_spare.reset();
    g_blockCache.clear();
    g_pageCache.clear();
    for (OpenFile& f : g_files) {
        // Only plain handles own a descriptor. Archived ones read through their archive's, which
        // is closed once in the loop over the mounts.
        if (f.kind == kKindPlain) {
            Sys_Close(f.fd);
        }
    }
    g_files.clear();
    for (auto& a : g_mounted) {
        Sys_Close(a->fd);
    }
    g_mounted.clear();
}

int SFS_Mount(const char* name, int mode) {
    g_error = 0;
    auto a = std::make_unique<Archive>();
    a->name = UpperName(name);
    a->mode = mode;
    a->fd = Sys_Open(a->name.c_str(), mode);
    if (a->fd < 0) {
        return Fail(Sys_LastError());
    }
    if (LoadArchive(*a) < 0) {
        Sys_Close(a->fd);
        return -1;
    }
    // Put at the front, so its entries hide entries of the same name in archives mounted earlier.
    // Mounting a name again adds a second archive, and SFS_UnMount then removes the newer one
    // first.
    g_mounted.push_front(std::move(a));
    return 0;
}

int SFS_UnMount(const char* name) {
    g_error = 0;
    std::string upper = UpperName(name);
    auto it =
        std::find_if(g_mounted.begin(), g_mounted.end(), [&](const auto& a) { return a->name == upper; });
    if (it == g_mounted.end()) {
        return Fail(SFSE_NOTMOUNTED);
    }
    // An open handle points into the archive, so unmounting is refused until the last one is
    // closed.
    for (const OpenFile& f : g_files) {
        if (f.kind == kKindArchived && f.archive == it->get()) {
            return Fail(SFSE_FILESOPEN);
        }
    }
    ForgetCached(it->get());
    Sys_Close((*it)->fd);
    g_mounted.erase(it);
    return 0;
}

// Searches the mounted archives from the newest to the oldest, then the disk. The first archive
// holding the name decides: if its entry is locked or cannot be written, the call fails without
// trying older archives or the disk.
SFSFile SFS_open(const char* name, int mode) {
    g_error = 0;
    std::string upper = UpperName(name);
    uint32_t f[2];
    SFSFinger_Str(upper.c_str(), f);
    for (auto& a : g_mounted) {
        int64_t index = FindEntry(*a, f);
        if (index < 0) {
            continue;
        }
        DirEntry& e = a->dir[size_t(index)];
        if (e.flags & SFS_FLAG_LOCKED) {
            return Fail(SFSE_LOCKED);
        }
        if (WantsWrite(mode) && !WantsWrite(a->mode)) {
            return Fail(SFSE_ACCESS);
        }
        e.openCount++;
        return NewHandle(
            OpenFile{.kind = kKindArchived, .archive = a.get(), .entry = uint32_t(index), .mode = mode});
    }
    // The disk file is opened under the name as given, not the upper-cased form used for the
    // archives.
    int fd = Sys_Open(name, mode);
    if (fd < 0) {
        return Fail(Sys_LastError());
    }
    return NewHandle(OpenFile{.kind = kKindPlain, .fd = fd});
}

// Returns the number of bytes read, which is fewer than count near the end of the entry and 0 at
// its end. If a block fails the result is -1, and the position has already moved past the blocks
// copied before it.
int32_t SFS_read(SFSFile file, void* buffer, uint32_t count) {
    g_error = 0;
    OpenFile* f = HandleOf(file);
    if (!f) {
        return Fail(SFSE_BADHANDLE);
    }
    if (f->kind == kKindPlain) {
        int32_t n = Sys_Read(f->fd, buffer, count);
        return n < 0 ? Fail(Sys_LastError()) : n;
    }
    if ((f->mode & SYS_O_WRONLY) && !(f->mode & SYS_O_RDWR)) {
        return Fail(SFSE_ACCESS);
    }
    const Archive& a = *f->archive;
    const DirEntry& e = a.dir[f->entry];
    // The position never exceeds the entry's length, as SFS_lseek and this loop see to, so the
    // subtraction cannot wrap. INT32_MAX keeps the result within the return type.
    uint32_t n = std::min({count, e.length - f->position, uint32_t(INT32_MAX)});
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    uint32_t left = n;
    while (left > 0) {
        // Entries lie anywhere in the unpacked stream and may cross blocks. Reading 20 bytes at
        // stream offset 32760 takes 8 from block 0 and 12 from the start of block 1.
        uint32_t at = e.offset + f->position;
        uint32_t within = at % SFS_BLOCK_SIZE;
        const uint8_t* block = ReadBuf(a, at / SFS_BLOCK_SIZE);
        if (!block) {
            return -1;
        }
        uint32_t take = std::min(SFS_BLOCK_SIZE - within, left);
        std::memcpy(dst, block + within, take);
        dst += take;
        left -= take;
        f->position += take;
    }
    return int32_t(n);
}

int32_t SFS_lseek(SFSFile file, int32_t offset, int whence) {
    g_error = 0;
    OpenFile* f = HandleOf(file);
    if (!f) {
        return Fail(SFSE_BADHANDLE);
    }
    if (f->kind == kKindPlain) {
        int64_t r = Sys_Seek(f->fd, offset, whence);
        if (r < 0) {
            return Fail(Sys_LastError());
        }
        // A position above INT32_MAX does not fit the return type and is reported as a bad seek.
        return r > INT32_MAX ? Fail(SFSE_BADSEEK) : int32_t(r);
    }
    int64_t length = f->archive->dir[f->entry].length;
    int64_t to = 0;
    switch (whence) {
    case 0:
        to = offset;
        break;
    case 1:
        to = int64_t(f->position) + offset;
        break;
    case 2:
        if (offset > 0) {
            return Fail(SFSE_BADSEEK);
        }
        to = length + offset;
        break;
    default:
        return Fail(SFSE_BADSEEK);
    }
    // Standing exactly at the end is allowed, and a read there gives 0 bytes. Keeping the position
    // in this range is what SFS_read's count relies on.
    if (to < 0 || to > length) {
        return Fail(SFSE_BADSEEK);
    }
    f->position = uint32_t(to);
    return int32_t(to);
}

// The slot becomes free even when closing a plain file reports an error, so the handle must not be
// used again either way.
int SFS_close(SFSFile file) {
    g_error = 0;
    OpenFile* f = HandleOf(file);
    if (!f) {
        return Fail(SFSE_BADHANDLE);
    }
    int result = 0;
    if (f->kind == kKindArchived) {
        DirEntry& e = f->archive->dir[f->entry];
        if (e.openCount > 0) {
            e.openCount--;
        }
    } else if (Sys_Close(f->fd) < 0) {
        result = Fail(Sys_LastError());
    }
    *f = OpenFile{};
    return result;
}

// Kind 0 sizes the page cache and kind 1 the block cache; other kinds do nothing. Both round down
// to whole 32 KB units: 100000 bytes give 12 pages or 3 blocks. Less than one unit turns the page
// cache off but still leaves one block buffer.
void SFS_SetCacheSize(int kind, uint32_t bytes) {
    g_error = 0;
    if (kind == 0) {
        ResizeCache(g_pageCache, (bytes / SFS_BLOCK_SIZE) * (SFS_BLOCK_SIZE / SFS_PAGE_SIZE), SFS_PAGE_SIZE);
    } else if (kind == 1) {
        ResizeCache(g_blockCache, std::max<uint32_t>(bytes / SFS_BLOCK_SIZE, 1), SFS_BLOCK_SIZE);
    }
}
