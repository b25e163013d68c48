// Archive read throughput: a large deflated file read sequentially through the archive
// layer, beside zlib inflating the very same blocks straight from memory.
#include "base/sfs.h"
#include "common/bytes.h"
#include "tools/mkdata/sfswriter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// Two read paths over identical compressed data are timed, so the gap between them shows what the
// archive layer adds to plain inflation. One generated file is packed once, kept in memory for the
// zlib loop and written to a temporary path for the archive loop. Both report uncompressed bytes,
// which makes their rates directly comparable.
constexpr size_t kFileSize = 24u << 20;

struct Fixture {
    std::string path;
    std::vector<uint8_t> archive;
    Fixture() {
        // Text-like data: compresses about as well as the game's maps and pictures.
        std::vector<uint8_t> data(kFileSize);
        uint32_t s = 1;
        for (size_t i = 0; i < data.size(); i++) {
            s = s * 1103515245u + 12345u;
            // The top four bits are below 4 in about a quarter of the draws, and those become
            // letters: a top byte of 63 gives 63 % 26 = 11, an 'l'. The other positions take the
            // 19-character phrase at i % 19, which supplies the repetition deflate needs.
            data[i] = (s >> 28) < 4 ? uint8_t('a' + (s >> 24) % 26) : uint8_t(" the kuv landscape "[i % 19]);
        }
        SfsArchive a;
        a.coding = SfsCoding::Deflate8;
        Sfs_AddFile(a, "BIG.BIN", data);
        archive = Sfs_Build(a);
        path = "/tmp/kuv-bench-" + std::to_string(::getpid()) + ".SFS";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(archive.data(), 1, archive.size(), f);
        std::fclose(f);
    }
    ~Fixture() { std::remove(path.c_str()); }
};

// Built on first use and shared by both benchmarks; the temporary file is removed when the process
// exits normally.
Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_ArchiveSequentialRead(benchmark::State& state) {
    Fixture& fx = Data();
    SFS_Begin();
    SFS_SetCacheSize(1, 262144);
    SFS_Mount(fx.path.c_str(), 0);
    std::vector<uint8_t> buf(65536);
    for (auto _ : state) {
        // Opening and closing are part of the timed pass, while mounting is not.
        SFSFile f = SFS_open("BIG.BIN", 0x200);
        while (SFS_read(f, buf.data(), uint32_t(buf.size())) > 0) {
        }
        SFS_close(f);
    }
    SFS_End();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_ZlibInflateSameBlocks(benchmark::State& state) {
    Fixture& fx = Data();
    const std::vector<uint8_t>& a = fx.archive;
    uint32_t table = GetU32(&a[SFSH_TABLEOFFSET]);
    size_t nblocks = (kFileSize + SFS_BLOCK_SIZE - 1) / SFS_BLOCK_SIZE;
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum expected.
    inflateInit2(&z, -15);
    std::vector<uint8_t> out(SFS_BLOCK_SIZE);
    for (auto _ : state) {
        for (size_t i = 0; i < nblocks; i++) {
            // Neighbouring table entries bound a block: offsets 1000 and 3000 give input from
            // 1003, 1997 bytes long.
            uint32_t lo = GetU32(&a[table + 4 * i]), hi = GetU32(&a[table + 4 * (i + 1)]);
            inflateReset(&z);
            z.next_in = const_cast<Bytef*>(&a[lo + 3]); // past the coding byte and the method word
            z.avail_in = hi - lo - 3;
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            inflate(&z, Z_FINISH);
            benchmark::DoNotOptimize(out.data());
        }
    }
    inflateEnd(&z);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

} // namespace

BENCHMARK(BM_ArchiveSequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateSameBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
