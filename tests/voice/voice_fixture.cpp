// The voice tests' machine and fakes.
#include "tests/voice/voice_fixture.h"

namespace {

// The fakes are plain functions with no state of their own, so they read and write this one world,
// which tests reach through Fake().
NpFakeWorld g_world;

int Role() {
    return g_world.role;
}
int ClientPut(int type, const void* body, int length) {
    const uint8_t* b = static_cast<const uint8_t*>(body);
    // A null body is recorded as an empty one, whatever length says. The status is read now, so a
    // test sees the state at the moment of the put and not a later one.
    g_world.puts.push_back({-1, type, std::vector<uint8_t>(b, b + (b ? length : 0)), Np_Status()});
    return 1;
}
int ClientGFree() {
    return g_world.gFree;
}
int Ping() {
    return g_world.ping;
}
int ClientState(int c) {
    return c >= 0 && c < 16 ? g_world.clientState[size_t(c)] : 0;
}
int ServerPut(int to, int type, const void* body, int length) {
    const uint8_t* b = static_cast<const uint8_t*>(body);
    g_world.puts.push_back({to, type, std::vector<uint8_t>(b, b + (b ? length : 0)), Np_Status()});
    return 1;
}
int ServerGFree(int c) {
    return g_world.serverGFree[size_t(c)];
}
int32_t Dist(int a, int b) {
    const int32_t dx = std::abs(g_world.x[size_t(a)] - g_world.x[size_t(b)]);
    const int32_t dy = std::abs(g_world.y[size_t(a)] - g_world.y[size_t(b)]);
    // The two axis distances are added, not the straight line, and the 16 fraction bits dropped: x
    // of 0 and 200 << 16 at equal y give 200.
    return (dx + dy) >> 16;
}
int Place(int p, int32_t* x, int32_t* y) {
    if (p < 0 || p >= 16 || !g_world.placed[size_t(p)]) {
        // On 0 the caller's x and y are left untouched.
        return 0;
    }
    *x = g_world.x[size_t(p)];
    *y = g_world.y[size_t(p)];
    return 1;
}
int32_t EarsX() {
    return g_world.earsX;
}
int32_t EarsY() {
    return g_world.earsY;
}
int32_t Angle(int32_t, int32_t) {
    return g_world.angle;
}
int PhoneMode() {
    return g_world.phoneMode;
}
int Simplex() {
    // Answering also switches voice chat: phoneMode 1 sets half duplex, while another value, such
    // as the default 2, clears it.
    Np_SetHalfDuplex(g_world.phoneMode == 1);
    return g_world.phoneMode == 1;
}

VoiceSvc MakeFakes() {
    // Services not replaced below keep their defaults.
    VoiceSvc s = Np_DefaultServices();
    s.Role = Role;
    s.ClientPut = ClientPut;
    s.ClientGFreeLen = ClientGFree;
    s.ServerPing = Ping;
    s.ClientState = ClientState;
    s.ServerPut = ServerPut;
    s.ServerGFreeLen = ServerGFree;
    s.DistBetweenClients = Dist;
    s.PlayerPlace = Place;
    s.EarsX = EarsX;
    s.EarsY = EarsY;
    s.AngleToEars = Angle;
    s.PhoneMode = PhoneMode;
    s.PhoneSimplexMode = Simplex;
    return s;
}
const VoiceSvc kFakes = MakeFakes();

} // namespace

NpFakeWorld& Fake() {
    return g_world;
}

void UseFakeServices() {
    // Assigned in place, so references from Fake() stay valid while puts and answers left by an
    // earlier test are dropped.
    g_world = NpFakeWorld{};
    Np_SetServices(&kFakes);
}

void VoiceMachine::SetUp() {
    vdos::Config c;
    c.manualClock = true;
    c.headless = true;
    vdos::Boot(c);
    soundkit::test::Reset();
    // The file must be in SOUND before Install names it to the sound kit.
    dir_.Write("SOUND/KITOUT.DIG", "driver");
    AIL_startup();
    AIL_set_driver_directory("SOUND");
    UseFakeServices();
    Np_Settings() = NpSettings{};
    Np_SetHalfDuplex(0);
    // The sender and the capture are globals that outlive a test, so their counters are cleared by
    // hand.
    NpSender& send = Np_Sender();
    send.line = kNpLineNear;
    send.seq = send.prevAverage = send.silence = send.queueFull = send.calls = 0;
    NpCapture& cap = Np_Capture();
    cap.meter = cap.overload = cap.clips = cap.ticks = 0;
}

void VoiceMachine::TearDown() {
    // Voice chat is stopped while the fakes and the sound kit still stand, then the layers go down
    // in the reverse of their start.
    Np_DoneInput();
    Np_FreeRecordBuffer(1);
    Np_SetServices(nullptr);
    AIL_shutdown();
    soundkit::test::Reset();
    vdos::Shutdown();
}

KitDriver* VoiceMachine::Install(int32_t rate, int duplex) {
    for (KitFormat& f : formats_) {
        f = KitFormat{1, uint8_t(duplex), 5000, 50000};
    }
    soundkit::test::SetFormats(formats_.data());
    soundkit::test::SetCaptureSource(true);
    AIL_set_preference(KitPrefRate, rate);
    AIL_set_preference(KitPref16Bit, 1);
    AIL_set_preference(KitPrefStereo, 1);
    driver_ = AIL_install_DIG_driver_file("KITOUT.DIG", nullptr);
    return driver_;
}

void VoiceMachine::Run(uint64_t us, uint64_t stepUs) {
    // Time advances in whole steps: 27500 by 2500 takes 11, and a remainder rounds up, so 1500 by
    // 1000 advances 2000. stepUs must not be 0, or the loop never ends.
    for (uint64_t t = 0; t < us; t += stepUs) {
        vdos::test::AdvanceUs(stepUs);
        vdos::Idle();
    }
}
