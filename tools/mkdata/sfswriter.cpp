// The archive writer of the sample data set and of the tests' fixtures.
#include "tools/mkdata/sfswriter.h"

#include "base/sfs.h"
#include "common/bytes.h"
#include "common/text.h"
#include "platform/sys/sysfile.h"
#include "tools/mkdata/lzss.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Puts three bytes before the body: the coding byte, then the method as a 16-bit value. A framed
// block is thus three bytes longer than its body, which matters for Fits and RawBlock.
Bytes Framed(uint16_t method, std::span<const uint8_t> body) {
    Bytes b(3 + body.size());
    b[0] = 0; // any coding byte but 1 means deflate framing
    PutU16(&b[1], method);
    std::copy(body.begin(), body.end(), b.begin() + 3);
    return b;
}

Bytes Deflate(std::span<const uint8_t> data) {
    z_stream z{};
    // Negative window bits select raw deflate without the zlib header and trailer; 15 gives a 32
    // KB window, as long as a whole block.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflate init");
    }
    // deflateBound gives the worst-case size for these settings, so a single deflate call with
    // Z_FINISH can complete. Anything but Z_STREAM_END is therefore an error.
    Bytes out(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    // The stream is released before rc is looked at, so the throw below does not leak it.
    // total_out is a plain field of z and can still be read afterwards.
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(z.total_out);
    return out;
}

// The leading 1 is the coding byte that tells the reader LZSS follows; it counts towards the
// stored size.
Bytes LzssBlock(std::span<const uint8_t> data) {
    Bytes b{1};
    Bytes coded = Lzss_Encode(data);
    b.insert(b.end(), coded.begin(), coded.end());
    return b;
}

// A coded block must stay below 32768 stored bytes, or the reader takes it as raw.
bool Fits(const Bytes& b) {
    return b.size() < SFS_BLOCK_SIZE;
}

// A block that no coding shrinks. A short last block is framed with method 0, unless the
// three framing bytes would bring it to 32768 stored bytes or more: readers take such a block
// as raw, so it is stored raw, padded to a whole block (only the stream's bytes are read).
Bytes RawBlock(std::span<const uint8_t> data) {
    // Up to 32764 bytes are framed, giving at most 32767. Lengths 32765..32767 are padded with
    // zeros to 32768, and a full block is copied as it is.
    if (data.size() + 3 < SFS_BLOCK_SIZE) {
        return Framed(0, data);
    }
    Bytes b(data.begin(), data.end());
    b.resize(SFS_BLOCK_SIZE, 0);
    return b;
}

// Codes one block by itself. index matters just for Cycle, where block 0 gets LZSS, 1 deflate, 2
// method 0, 3 raw, and block 4 starts again.
Bytes EncodeBlock(std::span<const uint8_t> data, SfsCoding coding, size_t index) {
    if (coding == SfsCoding::Cycle) {
        constexpr SfsCoding kTurns[] = {SfsCoding::Lzss, SfsCoding::Deflate8, SfsCoding::Deflate0,
                                        SfsCoding::Raw};
        coding = kTurns[index % 4];
    }
    Bytes b;
    switch (coding) {
    case SfsCoding::Lzss:
        b = LzssBlock(data);
        break;
    case SfsCoding::Deflate8:
        b = Framed(8, Deflate(data));
        break;
    case SfsCoding::Deflate0:
        // A full block framed this way takes 32771 bytes, fails Fits and is stored raw, so method
        // 0 appears on a short last block.
        b = Framed(0, data);
        break;
    case SfsCoding::Best: {
        Bytes lz = LzssBlock(data);
        Bytes df = Framed(8, Deflate(data));
        // On equal sizes LZSS wins.
        b = lz.size() <= df.size() ? std::move(lz) : std::move(df);
        break;
    }
    // Raw comes here and leaves b empty, which the return below reads as a request for RawBlock.
    // Coded blocks are never empty, since they carry at least their coding byte.
    default:
        break;
    }
    return (!b.empty() && Fits(b)) ? b : RawBlock(data);
}

} // namespace

void Sfs_AddFile(SfsArchive& archive, const std::string& name, std::span<const uint8_t> data) {
    archive.files.push_back(SfsFile{name, Bytes(data.begin(), data.end()), 0});
}

void Sfs_AddText(SfsArchive& archive, const std::string& name, const std::string& text) {
    Sfs_AddFile(archive, name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Builds the archive in the order header, blocks, directory, block table. The offsets are known
// only once the parts are laid down, so the header is reserved first and filled last.
std::vector<uint8_t> Sfs_Build(const SfsArchive& archive) {
    struct Entry {
        uint32_t a, b, offset, length, flags;
    };
    Bytes stream;
    std::vector<Entry> dir;
    for (const SfsFile& f : archive.files) {
        std::string upper = f.name;
        for (char& c : upper) {
            // The finger is taken from the upper-case name, so names that differ only in ASCII
            // case collide and are refused below.
            c = AsciiUpper(c);
        }
        uint32_t finger[2];
        SFSFinger_Str(upper.c_str(), finger);
        // The offset is a position in the uncoded stream, not in the archive, and must be read
        // before the file's bytes are appended. Both numbers are 32-bit.
        dir.push_back(Entry{finger[0], finger[1], uint32_t(stream.size()), uint32_t(f.data.size()), f.flags});
        stream.insert(stream.end(), f.data.begin(), f.data.end());
    }
    std::sort(dir.begin(), dir.end(),
              [](const Entry& x, const Entry& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    // After sorting, equal fingers stand side by side, so comparing neighbours finds every
    // duplicate.
    for (size_t i = 1; i < dir.size(); i++) {
        if (dir[i].a == dir[i - 1].a && dir[i].b == dir[i - 1].b) {
            throw std::runtime_error("two archive names share one finger");
        }
    }

    Bytes out(SFS_HEADER_SIZE);
    // Rounds up: 70000 bytes give 3 blocks, the last of 4464 bytes. An empty stream gives no
    // blocks.
    size_t nblocks = (stream.size() + SFS_BLOCK_SIZE - 1) / SFS_BLOCK_SIZE;
    std::vector<uint32_t> table;
    for (size_t i = 0; i < nblocks; i++) {
        size_t start = i * SFS_BLOCK_SIZE;
        size_t len = std::min<size_t>(SFS_BLOCK_SIZE, stream.size() - start);
        table.push_back(uint32_t(out.size()));
        Bytes block = EncodeBlock(std::span(stream).subspan(start, len), archive.coding, i);
        out.insert(out.end(), block.begin(), block.end());
    }
    // One entry more than there are blocks: the end of the last one. The stored size of block i is
    // table[i + 1] - table[i], also for the last.
    table.push_back(uint32_t(out.size()));

    uint32_t dirOffset = uint32_t(out.size());
    for (const Entry& e : dir) {
        uint8_t rec[SFS_DIRENTRY_SIZE] = {};
        PutU32(rec, e.a);
        PutU32(rec + 4, e.b);
        PutU32(rec + 12, e.offset);
        PutU32(rec + 16, e.length);
        PutU32(rec + 24, e.flags);
        out.insert(out.end(), rec, rec + SFS_DIRENTRY_SIZE);
    }
    uint32_t tableOffset = uint32_t(out.size());
    for (uint32_t t : table) {
        uint8_t rec[4];
        PutU32(rec, t);
        out.insert(out.end(), rec, rec + 4);
    }

    // The pointer is taken after the last insert, as growing the vector could move its bytes.
    uint8_t* h = out.data();
    std::memcpy(h + SFSH_MAGIC, "SFS", 4);
    PutU32(h + SFSH_VERSION, SFS_VERSION);
    PutU32(h + SFSH_COUNT, uint32_t(dir.size()));
    PutU32(h + SFSH_DIROFFSET, dirOffset);
    PutU32(h + SFSH_TABLEOFFSET, tableOffset);
    PutU32(h + SFSH_STREAMSIZE, uint32_t(stream.size()));
    // Must come last, once the other header fields are in place; the checksum field itself is
    // still zero while the sum is taken.
    PutU32(h + SFSH_CHECKSUM, SFS_HeaderChecksum(h));
    return out;
}

void Sfs_SaveFile(const std::string& path, std::span<const uint8_t> bytes) {
    // the name as the save finds it, matched ignoring case
    const std::string target = Sys_ResolvePath(path.c_str());
    // lstat looks at the link itself and has to run before the save, which replaces it. A missing
    // file makes lstat fail and counts as no link.
    struct stat st;
    const bool link = ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (Sys_SaveWhole(path.c_str(), bytes.data(), bytes.size()) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
    if (link) {
        std::fprintf(stderr, "%s: a symbolic link stood in the file's place, replaced by the file\n",
                     target.c_str());
    }
}

// The archive is built completely before the save starts, so a finger clash throws without
// touching an existing file.
void Sfs_Write(const SfsArchive& archive, const std::string& path) {
    Sfs_SaveFile(path, Sfs_Build(archive));
}
