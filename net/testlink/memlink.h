// In-memory stand-ins for a datagram network and a serial line, for tests, fuzzing and benchmarks.
#pragma once
#include "net/netint.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// How the link mistreats datagrams: loss and duplication in percent, delay in ticks
// (uniform in [minDelay, maxDelay]; different delays reorder). All from one seeded generator.
struct MemLinkParams {
    uint32_t seed = 1;
    int lossPct = 0;
    int dupPct = 0;
    int minDelay = 0;
    int maxDelay = 0;
};

struct MemLinkStats {
    uint64_t sent = 0, lost = 0, duplicated = 0, delivered = 0;
};

struct MemLink;

// The link reads the time from ticks (the same counter the transports run on).
MemLink* MemLink_New(const MemLinkParams& params, std::atomic<uint32_t>* ticks);
void MemLink_Delete(MemLink* link);
const MemLinkStats& MemLink_Stats(const MemLink* link);

// Registers, in the current transport context, a driver of the given bit (16 or 32) that
// speaks over the link as endpoint `address`; a client command connects to `server`.
// Driver parameters are those of the UDP driver except where `tune` overrides them.
void MemLink_Install(MemLink* link, uint8_t bit, uint16_t address, uint16_t server,
                     const NetDriver* tune = nullptr);
NetAddress MemLink_Address(uint16_t address);
// Puts raw datagram bytes on the link as if `from` had sent them to `to` (no loss, no delay).
void MemLink_Inject(MemLink* link, uint16_t from, uint16_t to, const uint8_t* data, size_t size);
// Sees every datagram put on the link before loss is decided; returning false drops it.
using MemLinkTap = bool (*)(void* user, uint16_t from, uint16_t to, const uint8_t* data, size_t size);
void MemLink_SetTap(MemLink* link, MemLinkTap tap, void* user);
// Datagram layout: u8 kind, u16 sequence, i32 time, then the payload.
constexpr int kMemLinkHeader = 7;

// A serial line in memory: two byte streams of bounded capacity, side 0 writes what side 1
// reads and the reverse. Noise flips bits of written bytes at the given rate per 1000 bytes.
struct MemLine;
MemLine* MemLine_New(size_t capacity, uint32_t seed = 1, int noisePerMille = 0);
void MemLine_Delete(MemLine* line);
size_t MemLine_Write(MemLine* line, int side, const uint8_t* data, size_t size); // bytes taken
size_t MemLine_Read(MemLine* line, int side, uint8_t* out, size_t max);          // bytes read
size_t MemLine_Pending(const MemLine* line, int side);                           // readable by side
