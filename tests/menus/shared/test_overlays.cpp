// The menus' static picture as the frame view asks for it: scaled onto the screen buffer whatever
// changed since the frame before (the picture, the screen's shape, or other drawing on the buffer).
#include "menus/shared/overlays.h"

#include "render/shared/view.h"
#include "shell/core/winstate.h"
#include "world/core/environ.h"
#include "world/worldsvc.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class StaticScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        savedScr = Scr;
        savedBuf = ScreenBuf;
        savedReady = GLReady.load();
        GLReady = 1;
        buffer.assign(640 * 480, 0);
        ScreenBuf = buffer.data();
        for (size_t i = 0; i < StaticPicture.size(); i++) {
            StaticPicture[i] = uint8_t(i * 7 + i / 320);
        }
    }
    void TearDown() override {
        Scr = savedScr;
        ScreenBuf = savedBuf;
        GLReady = savedReady;
    }
    static void Size(int w, int h) {
        Scr.width = w;
        Scr.height = h;
    }
    // The 320 x 200 picture on a w x h screen (sizes that divide it exactly): each screen pixel takes
    // the picture pixel under its centre.
    static std::vector<uint8_t> Expected(int w, int h) {
        std::vector<uint8_t> e(size_t(w) * size_t(h));
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const int sx = (2 * x + 1) * 320 / (2 * w);
                const int sy = (2 * y + 1) * 200 / (2 * h);
                e[size_t(y) * size_t(w) + size_t(x)] = StaticPicture[size_t(sy) * 320 + size_t(sx)];
            }
        }
        return e;
    }
    std::vector<uint8_t> Shown(int w, int h) const {
        return std::vector<uint8_t>(buffer.begin(), buffer.begin() + ptrdiff_t(w) * h);
    }

    std::vector<uint8_t> buffer;
    ScrRecord savedScr{};
    uint8_t* savedBuf = nullptr;
    int savedReady = 0;
};

TEST_F(StaticScreen, IsScaledOntoTheScreenBufferAfterEveryChange) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        int w, h;
    };
    const std::vector<Case> cases = {
        {"the first frame", [](std::vector<uint8_t>&) {}, 320, 200},
        {"the same frame again", [](std::vector<uint8_t>&) {}, 320, 200},
        {"a pixel of the picture", [](std::vector<uint8_t>&) { StaticPicture[320 * 100 + 160] ^= 0x55; }, 320,
         200},
        {"other drawing on the screen buffer", [](std::vector<uint8_t>& b) { b[321] ^= 0xFF; }, 320, 200},
        {"a screen half as large", [](std::vector<uint8_t>&) {}, 160, 100},
        {"as many pixels in another shape", [](std::vector<uint8_t>&) {}, 80, 200},
        {"back to the first screen", [](std::vector<uint8_t>&) {}, 320, 200},
    };
    for (const Case& c : cases) {
        c.change(buffer);
        Size(c.w, c.h);
        ASSERT_EQ(Frame_Piece(FRAME_STATIC_SCREEN, nullptr), 1) << c.what;
        EXPECT_EQ(Shown(c.w, c.h), Expected(c.w, c.h)) << "after " << c.what;
    }
}

} // namespace
