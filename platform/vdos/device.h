// The side of the machine that devices plug into: I/O ports, interrupt lines, work on the
// virtual clock, and the picture the window shows. Registrations last until the next Boot.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace vdos {

// A device's ports. Ports no device claims read FFh and ignore writes.
struct PortDevice {
    uint8_t (*In)(uint16_t port);
    void (*Out)(uint16_t port, uint8_t value);
};
void AddPorts(uint16_t first, uint16_t count, const PortDevice* device);

// Interrupt request lines 0..7 of the interrupt controller (edge: a request stays pending
// until it is delivered; a second one before that is the same request).
void RaiseIrq(int irq);
// Called when an end-of-interrupt clears a line's in-service state (the keyboard controller
// sends its next byte then; serial ports re-raise).
void SetEoiListener(int irq, void (*listener)());

// Work on the virtual clock: Due gives the next time in microseconds at which Run must be
// called (UINT64_MAX for none); poll points call Run in time order with the due time.
struct ClockClient {
    uint64_t (*Due)();
    void (*Run)(uint64_t dueUs);
    // Work that only the program's next look shows (no interrupt, no handler of the program, no
    // clock reading): a sleeping machine does not wake for it; the next poll point runs it, in
    // time order with the rest, before the program goes on.
    bool unseen = false;
};
void AddClockClient(const ClockClient* client);
// Work done once at every Idle, after the clock's work (receive queues, finished transfers). A
// waiting machine looks at such a poller every few milliseconds.
void AddPoller(void (*poll)());

// What a poller waits on while the machine sleeps. The sleep ends when one of fds has input; soon
// asks for a look within a few milliseconds all the same (work that no descriptor announces: a line
// made in this process, a status line, another thread's queue).
struct PollWait {
    std::vector<int> fds;
    bool soon = false;
};
// A poller that says what it waits on: Watch adds to the wait (it may leave it alone: nothing
// comes but at the clock's work). The machine then sleeps through what does not concern it.
struct Poller {
    void (*Poll)();
    void (*Watch)(PollWait* wait);
};
void AddPoller(const Poller* poller);

// How a window shows a stereo picture: the left eye alone, the two eyes side by side, or both
// eyes at once for red/cyan glasses.
enum class StereoView : uint8_t { LeftEye, SideBySide, Anaglyph };

// The picture a window presents: indices into a DAC of 256 six-bit RGB triples.
struct Scanout {
    int width = 0;
    int height = 0;
    int pitch = 0;
    const uint8_t* pixels = nullptr;
    const uint8_t* dac = nullptr; // 768 bytes
    // A stereo display's two pictures (left, right), each eyeWidth x eyeHeight at eyePitch bytes
    // a row; null when the picture is seen the same by both eyes.
    int eyeWidth = 0;
    int eyeHeight = 0;
    int eyePitch = 0;
    std::array<const uint8_t*, 2> eye{};
    StereoView view = StereoView::LeftEye;
};
// The video adapter fills the scanout; false when nothing is to be shown.
void SetScanoutSource(bool (*source)(Scanout* out));

} // namespace vdos
