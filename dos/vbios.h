// The video BIOS and VESA services of the DOS builds: real-mode interrupt 10h calls with a
// data block in conventional memory, the VESA 2.0 linear-frame-buffer modes reached through a
// selector of their own, and the VESA 1.x windowed modes with bank switching and copies that
// cross bank boundaries.
#pragma once
#include <cstdint>

// The registers a video BIOS call takes and gives back.
struct VBiosRegs {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// The conventional-memory block that carries the calls' data (taken once).
inline constexpr uint32_t VBIOS_TRANSFER_BYTES = 1024;
inline constexpr uint16_t VBE_SUCCESS = 0x004F;

// 1 when the transfer buffer exists or could be taken, else 0.
int VBios_AllocTransferBuffer();
// Real-mode interrupt 10h with ES:DI = the transfer buffer holding length bytes of block
// (copied back afterwards); 0 without a transfer buffer or for more than it holds.
int VBios_CallInt10(VBiosRegs& regs, void* block, uint32_t length);
// The same without a block.
void VBios_Int10(VBiosRegs& regs);
// DPMI function 0001h: 1 on success.
int Dpmi_FreeDescriptor(uint16_t selector);

// A VESA 2.0 mode with a linear frame buffer.
struct Vesa2Mode {
    int mode;
    int width;
    int height;
    int bytesPerLine;
};
// Fills list with the usable 8-bit packed-pixel frame-buffer modes within the limits (one per
// size) and returns their number; 0 when the BIOS is unusable.
int VESA2_ListModes(Vesa2Mode* list, int capacity, int minWidth, int minHeight, int maxWidth, int maxHeight,
                    int maxPixels);
// 1 when the mode is set with its frame buffer reachable through the frame buffer's selector.
int VESA2_SetMode(int mode);
// Frees the selector and (under a DPMI 1.0 host) the mapping of the frame buffer.
void VESA2_ReleaseFrameBuffer();

// The current frame buffer: its mapped linear address (0 none), selector (-1 none), offset.
struct Vesa2FrameBuffer {
    uint32_t linear = 0;
    int selector = -1;
    uint32_t offset = 0;
};
const Vesa2FrameBuffer& VESA2_FrameBuffer();

// The VESA 1 bank state; the registry keeps these values in a mode's record and the driver
// loads them back before it sets the mode.
struct Vesa1State {
    int mode = -1;
    int width = 0; // pixels, also bytes per row
    int height = 0;
    int window = 0;          // 0 window A, 1 window B
    uint32_t windowBase = 0; // linear address of the window (segment x 16)
    int granularity = 0;     // bytes
    int windowSize = 0;      // bytes
    int windowStart = -1;    // frame-buffer offsets the mapped window covers; -1 and -2: none
    int windowEnd = -2;
};
Vesa1State& VESA1_State();
// 1 when a usable windowed mode of exactly this size exists; it fills the bank state.
int VESA1_FindMode(int width, int height);
// Sets the mode of the bank state: 1 on success.
int VESA1_SetMode();
// Makes the window cover the frame-buffer offset.
void VESA1_SetBank(int offset);
// Writes count bytes from x + row x width on, window by window.
void VESA1_PutBytes(int x, int row, int count, const uint8_t* source);
void VESA1_FillBytes(int x, int row, int count, uint8_t value);

// Forgets the transfer buffer and the frame buffer (when the machine starts again).
void VBios_Done();
