// Arbitrary bytes as texts from peers and files given to the message log (names and chat carry
// colour escapes): stored, shown and wrapped in a narrow window through the software 2D layer.
#include "base/error.h"
#include "platform/sys/clock.h"
#include "render/2d/fonts.h"
#include "render/2d/layer2d.h"
#include "render/2d/screen.h"
#include "shell/core/msglog.h"
#include "shell/shared/gameloop.h"
#include "tests/fuzz/fuzz_limits.h"
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Far more texts than the log keeps.
constexpr size_t kMaxInput = 8192;

void Throw(FatalKind, const char* text) {
    throw std::runtime_error(text);
}

constexpr int W = 160, H = 100;
std::vector<uint8_t> g_picture;

// The log times its messages by the program's clock: here a clock of the input's own, which
// starts at the same time for every input and moves a quarter second per text, so that
// messages expire as the texts go by.
uint32_t g_now = 0;
constexpr uint32_t kStart = 100000, kStep = 250;
const ClockSource kClock = {.Milliseconds = [] { return g_now; }, .Sleep = [](uint32_t ms) { g_now += ms; }};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_SetMaxLen(argc, argv, kMaxInput);
    Sys_SetClock(&kClock);
    Error_SetHandler(Throw);
    static std::array<MkFont, FONT_COUNT> fonts;
    for (int n = 0; n < FONT_COUNT; n++) {
        fonts[size_t(n)] = Mk_Font(n);
        Fonts_Set(n, fonts[size_t(n)].soft, fonts[size_t(n)].gl);
    }
    _2D_SetFuncs_Soft();
    _2D_SetScrSize(W, H);
    g_picture.assign(size_t(W) * H, 0);
    ScreenBuf = g_picture.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return -1;
    }
    g_now = kStart;
    std::fill(g_picture.begin(), g_picture.end(), 0);
    Msg_Done();
    ExitState = 0;
    Msg_SetWindow(0, 0, W, H, 5);
    // the input is cut at zero bytes into texts; the first byte of each picks how it is added
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\0', at);
        if (end == std::string::npos) {
            end = all.size();
        }
        const std::string text = all.substr(at, end - at);
        at = end + 1;
        if (text.empty()) {
            continue;
        }
        g_now += kStep;
        const uint8_t how = uint8_t(text[0]);
        Msg_ParamsForNextMessage(how & 0x3F, how & 0x40);
        if (how & 0x80) {
            ShowMsgEvenSame("%s", text.c_str() + 1);
        } else {
            ShowMsg("%s", text.c_str() + 1);
        }
        if (how & 0x20) {
            Msg_SwitchToBrowseMode(how & 0x10 ? 1 : -1);
        }
        Msg_Display();
    }
    if (TotalMessages() > MSG_ENTRIES - 1 || NVisibleMessages() > TotalMessages()) {
        __builtin_trap();
    }
    for (int i = 0; i < TotalMessages(); i++) {
        if (std::strlen(Msg_Text(Msg_Head() + i)) > size_t(MSG_TEXT_MAX)) {
            __builtin_trap();
        }
    }
    return 0;
}
