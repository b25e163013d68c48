// The voice tests' machine: the virtual DOS machine with a manual clock, the sound kit's null
// device and one driver, a scratch folder, and a fake transport and game behind voice chat's
// services that record what is put and answer what the test sets.
#pragma once
#include "net/netint.h"
#include "platform/soundkit/soundkit.h"
#include "platform/soundkit/soundkittest.h"
#include "platform/vdos/vdos.h"
#include "platform/vdos/vdostest.h"
#include "tests/support/kuvtest.h"
#include "voice/npint.h"
#include "voice/voice.h"
#include "voice/voicesvc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

// A message put by the client (to = -1) or by the server (to = the client slot).
struct NpPut {
    int to;
    int type;
    std::vector<uint8_t> body;
    int status; // the voice state when it was put
};

// What the fakes answer; one instance at a time.
struct NpFakeWorld {
    int role = NetRole_Client;
    int gFree = 4000;
    int ping = 100;
    std::array<int, 16> clientState{};
    std::array<int, 16> serverGFree{};
    std::array<int32_t, 16> x{};
    std::array<int32_t, 16> y{};
    std::array<int, 16> placed{};
    int32_t earsX = 0;
    int32_t earsY = 0;
    int32_t angle = 0;
    int phoneMode = 2;
    std::vector<NpPut> puts;
};
NpFakeWorld& Fake();
// Installs the fake services over a fresh world.
void UseFakeServices();

class VoiceMachine : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Installs the kit's driver at that output rate; duplex 0 none, 1 half, 2 full.
    KitDriver* Install(int32_t rate, int duplex = 2);
    // Moves the machine's clock in steps, running the poll points.
    void Run(uint64_t us, uint64_t stepUs = 1000);
    ScratchDir dir_;
    KitDriver* driver_ = nullptr;
    std::array<KitFormat, KIT_FORMAT_CODES> formats_{};
};
