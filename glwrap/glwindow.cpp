// The GL subset in a window of the window stand-in.
#include "glwrap/glwindow.h"

#include "platform/directx/ddrawctl.h"
#include "platform/win32/winuser.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace {

std::atomic<HWND (*)()> g_windowOf{nullptr};

bool WindowSize(HWND window, int32_t* width, int32_t* height) {
    RECT r{};
    if (!GetWindowRect(window, &r)) {
        return false;
    }
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return true;
}

void SetWindowSize(HWND window, int32_t width, int32_t height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
}

const GLWindowServices kWindowServices = {
    .windowFromDC = WindowFromDC,
    .getWindowSize = WindowSize,
    .setWindowSize = SetWindowSize,
    .setLastError = SetLastError,
};

// A 5-6-5 pixel widened to 0x00RRGGBB, for every pixel value.
const std::vector<uint32_t>& Widened565() {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(65536);
        for (uint32_t p = 0; p < t.size(); p++) {
            uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            t[p] = ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
        }
        return t;
    }();
    return table;
}

// The frame flipped last, as the surface held it: a menu frame equal to it (its cursor pulses every
// other tick) is not converted and handed to the window again, which shows it already; one that
// differs in a few rows has those rows converted alone.
struct LastFrame {
    HWND window = nullptr;
    uint32_t width = 0, height = 0, bits = 0;
    std::vector<uint8_t> rows;
    std::vector<uint32_t> rgb; // the frame as handed to the window
};

// Keeps the frame; returns the rows first .. end - 1 that differ from the last one (all of them when
// it was of another shape or for another window; none when it is the same).
std::pair<uint32_t, uint32_t> ChangedRows(LastFrame& last, HWND window, const DXFrame& frame) {
    const size_t rowBytes = size_t(frame.width) * (frame.bits / 8);
    const bool sameShape = last.window == window && IsWindow(window) && last.width == frame.width &&
                           last.height == frame.height && last.bits == frame.bits &&
                           last.rows.size() == rowBytes * frame.height;
    uint32_t first = sameShape ? frame.height : 0;
    uint32_t end = sameShape ? 0 : frame.height;
    last.rows.resize(rowBytes * frame.height);
    for (uint32_t y = 0; y < frame.height; y++) {
        const uint8_t* row = frame.pixels + ptrdiff_t(y) * frame.pitch;
        uint8_t* kept = &last.rows[size_t(y) * rowBytes];
        if (!sameShape || std::memcmp(row, kept, rowBytes) != 0) {
            first = std::min(first, y);
            end = std::max(end, y + 1);
            std::memcpy(kept, row, rowBytes);
        }
    }
    last.window = IsWindow(window) ? window : nullptr;
    last.width = frame.width;
    last.height = frame.height;
    last.bits = frame.bits;
    return {first, std::max(first, end)};
}

// A flipped frame goes to the window as 0x00RRGGBB pixels; 5-6-5 channels are widened to 8 bits.
void PresentToWindow(const DXFrame& frame) {
    HWND (*windowOf)() = g_windowOf.load();
    if (!windowOf) {
        return;
    }
    static LastFrame last;
    const HWND window = windowOf();
    const auto [first, end] = ChangedRows(last, window, frame);
    if (first == end) {
        return;
    }
    std::vector<uint32_t>& rgb = last.rgb;
    rgb.resize(size_t(frame.width) * frame.height);
    const std::vector<uint32_t>& widened = Widened565();
    for (uint32_t y = first; y < end; y++) {
        const uint8_t* row = frame.pixels + ptrdiff_t(y) * frame.pitch;
        uint32_t* out = &rgb[size_t(y) * frame.width];
        for (uint32_t x = 0; x < frame.width; x++) {
            if (frame.bits == 32) {
                out[x] = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
                continue;
            }
            out[x] = widened[reinterpret_cast<const uint16_t*>(row)[x]];
        }
    }
    Win32_PresentFrame(window, rgb.data(), int(frame.width), int(frame.height));
}

} // namespace

void GLW_ShowInWindows(HWND (*windowOf)()) {
    g_windowOf.store(windowOf);
    GLW_SetWindowServices(windowOf ? &kWindowServices : nullptr);
    DX_SetPresentHook(windowOf ? PresentToWindow : nullptr);
}
