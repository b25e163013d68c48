// The machine's linear address space: conventional memory, the video window, and physical
// memory mapped high. DOS addresses are 32-bit numbers here, never host pointers; every access
// is bounds-checked and a bad one is refused (and counted), never carried out.
#pragma once
#include <cstdint>
#include <span>

namespace vdos {

// The layout of the address space.
inline constexpr uint32_t LOW_MEMORY_SIZE = 0x100000; // first MiB, held in one host array
inline constexpr uint32_t VIDEO_WINDOW = 0xA0000;     // A000h..BFFFh: routed to the video adapter
inline constexpr uint32_t VIDEO_WINDOW_SIZE = 0x20000;
inline constexpr uint32_t MAPPED_BASE = 0x10000000; // where physical mappings are placed
inline constexpr uint32_t BIOS_TICKS = 0x46C;       // the BIOS tick dword

// Plain memory by linear address: true when the whole range is valid, else nothing happens.
// Ranges in the video window go to the video adapter.
bool MemRead(uint32_t linear, void* out, uint32_t length);
bool MemWrite(uint32_t linear, const void* data, uint32_t length);
bool MemFill(uint32_t linear, uint8_t value, uint32_t length);
// Little-endian values; a refused read gives 0.
uint8_t MemRead8(uint32_t linear);
uint16_t MemRead16(uint32_t linear);
uint32_t MemRead32(uint32_t linear);
bool MemWrite8(uint32_t linear, uint8_t value);
bool MemWrite16(uint32_t linear, uint16_t value);
bool MemWrite32(uint32_t linear, uint32_t value);

// A host pointer to length bytes of plain memory or of a physical mapping; null for the video
// window, for a range that is not wholly valid, and for length 0. Valid until the next Boot
// (or until the mapping is released).
uint8_t* LowPtr(uint32_t linear, uint32_t length);

// Through a selector's base and limit (the DPMI descriptors); false when out of its limit.
bool SelRead(uint16_t selector, uint32_t offset, void* out, uint32_t length);
bool SelWrite(uint16_t selector, uint32_t offset, const void* data, uint32_t length);
bool SelFill(uint16_t selector, uint32_t offset, uint8_t value, uint32_t length);

// The video adapter's side of the window: offsets from A0000h, ranges inside the window.
struct VideoWindow {
    void (*Read)(uint32_t offset, uint8_t* out, uint32_t length);
    void (*Write)(uint32_t offset, const uint8_t* data, uint32_t length);
    void (*Fill)(uint32_t offset, uint8_t value, uint32_t length);
};
// Null: no adapter (reads give FFh, writes vanish).
void SetVideoWindow(const VideoWindow* window);

// Device memory at a physical address (the video adapter's linear frame buffer), which DPMI
// function 0800h can map. The backing must live until the next Boot.
void AddPhysicalMemory(uint32_t physical, std::span<uint8_t> backing);

} // namespace vdos
