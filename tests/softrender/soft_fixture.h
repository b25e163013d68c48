// The software renderer's tests: a headless virtual DOS machine on a manual clock with the video
// modes the test asks for, the video-mode list built from the sample video text in a scratch
// folder, and the renderer's state put back after each test.
#pragma once
#include "base/sfs.h"
#include "base/timerwin.h"
#include "dos/videomodes.h"
#include "dos/videosvc.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/video.h"
#include "render/shared/palflash.h"
#include "render/shared/view.h"
#include "softrender/palreg.h"
#include "softrender/settings.h"
#include "softrender/softsvc.h"
#include "tests/support/kuvtest.h"
#include "tools/mkdata/screens.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

inline void ThrowMachineFault(const char* text) {
    throw std::runtime_error(text);
}

// An 8-bit VESA mode with a frame buffer.
inline vdos::VbeModeInfo Vesa8(uint16_t number, uint16_t width, uint16_t height, bool failsToSet = false) {
    return vdos::VbeModeInfo{.number = number, .width = width, .height = height, .failsToSet = failsToSet};
}

// The test machine's adapter: 640 x 480, 336 x 270 (whose windows' widths are seldom multiples
// of 8) and an 800 x 600 its BIOS refuses to set.
inline vdos::VideoConfig SoftMachine() {
    vdos::VideoConfig v;
    v.vbeModes = {Vesa8(0x101, 640, 480), Vesa8(0x110, 336, 270), Vesa8(0x103, 800, 600, true)};
    return v;
}

class SoftMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SFS_Begin(), 0);
        dir.Write("Video_R.txt", Mk_VideoText());
        Start(SoftMachine());
        SoftRender_SetServices(nullptr);
        SoftMMX = SoftMMXRoutines{};
        SoftGraphicsCfg = SoftGraphicsSettings{};
        Scr_SetMsgWindow = nullptr;
        PalFlash = PalFlashState{};
        PaletteKey = PALKEY_NONE;
        pTicks = &TickCounter;
        TickCounter = 1000;
    }
    void TearDown() override {
        FreeMemory_VideoBuffers();
        Scr = ScrRecord{};
        V_Done();
        DosVideo_SetServices(nullptr);
        SoftRender_SetServices(nullptr);
        SoftMMX = SoftMMXRoutines{};
        Scr_SetMsgWindow = nullptr;
        vdos::SetFaultHandler(nullptr);
        vdos::Shutdown();
        SFS_End();
    }
    // A fresh machine with the adapter given and the mode list built for it.
    void Start(const vdos::VideoConfig& video) {
        V_Done();
        vdos::Shutdown();
        vdos::Config c;
        c.manualClock = true;
        c.headless = true;
        c.video = video;
        vdos::Boot(c);
        vdos::SetFaultHandler(ThrowMachineFault);
        V_Init();
    }
    static int Index(const char* id) {
        const int m = V_FindModeByID(id);
        EXPECT_GE(m, 0) << id;
        return m;
    }
    // The text of the fatal report the call raises, or "no report".
    static std::string Fatal(const std::function<void()>& f) {
        try {
            f();
        } catch (const FatalReport& r) {
            return r.text;
        }
        return "no report";
    }
    ScratchDir dir;
};
