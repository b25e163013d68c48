// Control of the DirectDraw/Direct3D stand-in: the simulated adapter, call recording with failure
// injection, lost surfaces, and where flipped frames go (a present hook or a headless frame buffer).
#pragma once
#include "platform/directx/d3d.h"

#include <cstdint>
#include <string>
#include <vector>

// One display driver as enumeration reports it.
struct DXDriver {
    bool hasGuid = false; // false: the primary display driver (NULL GUID)
    std::string description;
    bool has3D = true; // DDCAPS_3D
};

struct DXMode {
    uint32_t width = 0, height = 0, bits = 0;
};

// The simulated machine. Changing it is only allowed while no stand-in object is alive.
struct DXConfig {
    std::vector<DXDriver> drivers;
    std::vector<DXMode> modes;
    bool deviceHasGuid = true;
    D3DDEVICEDESC device;                      // hardware description of the one Direct3D device
    std::vector<DDPIXELFORMAT> textureFormats; // offered in this order
    uint32_t videoMemory = 32u << 20;          // bytes for surfaces in video memory
    bool backBufferInVideoMemory = true;
    uint32_t rasterThreads = 0; // threads a device draws with; 0: one for each processor
};
// The most threads a device draws with: more than rows of a band's minimum would only walk the calls
// again for nothing.
inline constexpr uint32_t DX_MOST_RASTER_THREADS = 64;

DXConfig DX_DefaultConfig();
// Installs a configuration; returns false (and changes nothing) while objects are alive.
bool DX_Configure(const DXConfig& config);
const DXConfig& DX_Config();
int DX_LiveObjects();

// Recording: every interface call with its arguments, in order.
struct DXCall {
    std::string name;
    uint32_t object = 0;  // the called object's serial number (0 for free functions)
    uint32_t created = 0; // serial number of the object the call created, 0 when none
    std::vector<int64_t> args;
    std::vector<D3DTLVERTEX> vertices; // the vertices a draw call used, in the order it used them
    std::string Text() const;          // "SetRenderState(6,1)"
};
void DX_StartRecording();
void DX_StopRecording();
const std::vector<DXCall>& DX_Calls();
void DX_ClearCalls();

// Failure injection: after `skip` further calls of `name` succeed, the next `times` calls answer
// `result` without doing anything. Names are the method names ("CreateSurface", "SetRenderState").
void DX_FailCall(const std::string& name, int skip, HRESULT result, int times = 1);
void DX_ClearFailures();

// Another program takes the screen: every surface in video memory is lost; with modeChanged the
// primary cannot be restored until the display mode is set again.
void DX_LoseSurfaces(bool modeChanged);

// Presentation. Without a hook, every presented frame is kept for DX_ReadFrontBuffer.
struct DXFrame {
    uint32_t width = 0, height = 0;
    uint32_t bits = 0; // 16 (5-6-5) or 32 (x-8-8-8)
    int32_t pitch = 0;
    const uint8_t* pixels = nullptr;
};
// The hook runs on the thread that presents; the pixels are valid only during the call.
using DXPresentHook = void (*)(const DXFrame& frame);
void DX_SetPresentHook(DXPresentHook hook);
// The last presented frame as 0x00RRGGBB pixels; false when nothing was presented.
bool DX_ReadFrontBuffer(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height);
uint32_t DX_PresentCount();

// Pixel formats the stand-in knows.
DDPIXELFORMAT DX_RgbFormat(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
