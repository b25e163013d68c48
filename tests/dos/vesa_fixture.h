// The DOS video tests' machine: a headless virtual DOS machine on a manual clock with the video
// adapter the test asks for, and the video BIOS calls the tests make themselves.
#pragma once
#include "dos/vbios.h"
#include "dos/videomodes.h"
#include "dos/videosvc.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/video.h"

#include <gtest/gtest.h>

#include <stdexcept>

inline void ThrowMachineFault(const char* text) {
    throw std::runtime_error(text);
}

// 8-bit modes with a frame buffer and windows of 64 KB at the granularity given.
inline vdos::VbeModeInfo Mode8(uint16_t number, uint16_t width, uint16_t height,
                               uint16_t granularityKb = 64) {
    return vdos::VbeModeInfo{
        .number = number, .width = width, .height = height, .granularityKb = granularityKb};
}

class VideoMachine : public ::testing::Test {
  protected:
    void TearDown() override {
        V_Done();
        DosVideo_SetServices(nullptr);
        vdos::SetFaultHandler(nullptr);
        vdos::Shutdown();
    }
    void Boot(const vdos::VideoConfig& video, uint16_t dpmiVersion = 0x0100,
              const vdos::HelmetConfig& helmet = {}) {
        vdos::Config c;
        c.helmet = helmet;
        c.manualClock = true;
        c.headless = true;
        c.dpmiVersion = dpmiVersion;
        c.video = video;
        vdos::Boot(c);
        vdos::SetFaultHandler(ThrowMachineFault);
        V_Done();
    }
    static uint16_t Int10(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0) {
        VBiosRegs r;
        r.eax = ax;
        r.ebx = bx;
        r.ecx = cx;
        r.edx = dx;
        VBios_Int10(r);
        return uint16_t(r.eax & 0xFFFF);
    }
};
