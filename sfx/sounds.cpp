// Sounds: one-shot requests and voices, the listener and the placement maths, looping sound
// objects with their choice of the loudest, global loops, and the 40 ms update and 100 ms
// schedule that drive them all.
#include "common/text.h"
#include "sfx/emitter.h"
#include "sfx/handles.h"
#include "sfx/preset.h"
#include "sfx/sfx.h"
#include "sfx/sfxdevice.h"
#include "sfx/sfxint.h"
#include "sfx/sfxtest.h"

#include <array>
#include <cmath>
#include <mutex>

namespace {

// Plays one-shot sounds, looping objects and global loops from two periodic calls. PlaySoundFX and
// CreateSoundObject record a sound with its relative place, level and priority key.
// Snd_ScheduleNow then gives emitters to the highest keys and starts them, while Snd_UpdateNow
// follows movement, releases finished voices and turns the DirectSound listener. The tables sit in
// one object under the sound lock, and sounds take and give up emitters through AttachSound. Both
// periodic calls do nothing unless the driver state is DS_SOUNDING.
constexpr size_t kVoices = 12;
constexpr size_t kRequests = 256;
constexpr size_t kGlobalLoops = 4;
constexpr float kPi = 3.14159265358979323846f;

struct TOneShotSound : TSoundObject {
    uint32_t tick = 0; // when it was requested
    uint32_t spare = 0;
};

enum ObjectList : int { WAITING = 0, ACTIVE = 1, PREVIOUS = 2, kLists = 3 };

// Once created, an object is linked in exactly one of the three lists. Its list field must name
// that list, since Unlink uses it to find the head.
struct TLoopingSound : TSoundObject {
    // The caller's x, y, z (16.16) are copied here on the caller's thread (creation and every
    // listener update); the timer threads read only this copy, never the caller's memory.
    const int32_t* position = nullptr;
    int32_t copy[3] = {0, 0, 0};
    float px = 0, py = 0, pz = 0; // previous absolute position
    TLoopingSound* prev = nullptr;
    TLoopingSound* next = nullptr;
    int list = WAITING;
};

struct TGlobalLoop : TSoundObject {};

struct Listener {
    float x = 0, y = 0, z = 0, heading = 0;
};

// Everything here is guarded by the sound lock.
struct Tables {
    std::array<TOneShotSound, kRequests> requests;
    std::array<TOneShotSound, kVoices> voices;
    std::array<TGlobalLoop, kGlobalLoops> loops;
    std::array<TLoopingSound*, kLists> heads{};
    HandleTable<TLoopingSound> handles{2};
    uint32_t tick = 0;
    uint32_t handleCounter = 0;
    Listener listener;
};
Tables* g_tables = nullptr;
std::atomic<bool> g_manualTimers{false};

Tables& T() {
    if (!g_tables) {
        g_tables = new Tables;
    }
    return *g_tables;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// ---- placement

void Relative(TSoundObject& s) {
    const Listener& l = T().listener;
    // The world wraps, so the shorter way round is taken: a difference of 0.6 worlds becomes 3.1,
    // then 0.1, then -0.4. Adding 2.5 keeps the fmod argument from going negative for differences
    // down to -2.5 worlds. Height does not wrap.
    s.rx = std::fmod(s.x - l.x + 2.5f * SND_WORLD, SND_WORLD) - 0.5f * SND_WORLD;
    s.ry = std::fmod(s.y - l.y + 2.5f * SND_WORLD, SND_WORLD) - 0.5f * SND_WORLD;
    s.rz = s.z - l.z;
}

// For a level of 0 or more, whole 12 dB steps rank first, then priority, then the rest of the
// level. Level 30 with priority 8 gives 2, 8 and 6, so 0x20806. A class that cannot be heard now
// gives 0, at which ScheduleObjects stops choosing.
int32_t PriorityKey(const TSoundObject& s) {
    if (!(s.soundClass & Effects.audibleClass)) {
        return 0;
    }
    // Bounded first: a level from a damaged preset must not overflow the conversion.
    float level = std::isfinite(s.level) ? std::fmax(-1.0e6f, std::fmin(1.0e6f, s.level)) : 0.0f;
    int32_t v = int32_t(level);
    uint32_t key = (uint32_t(v / 12) << 16) | uint32_t(v % 12) | (uint32_t(s.preset->priority & 255) << 8);
    return int32_t(key);
}

// Distance, bearing, level and key from the relative position.
void Measure(TSoundObject& s) {
    float sum = s.rx * s.rx + s.ry * s.ry + s.rz * s.rz;
    s.distance = sum > 0 ? std::sqrt(sum) : 0.0f;
    s.bearing = (s.rx == 0 && s.ry == 0) ? 0.0f : std::atan2(s.ry, s.rx);
    s.bearing -=
        (s.placement & (PLACE_HEADRELATIVE | PLACE_LISTENERRELATIVE)) ? kPi / 2 : T().listener.heading;
    // Distance 10 lowers the preset's level by 20 dB, distance 100 by 40. Up to 0.1 the gain is
    // held at the 20 dB reached there, which also keeps zero out of the logarithm.
    s.level = s.distance > 0.1f ? s.preset->level - 20.0f * std::log10(s.distance) : s.preset->level + 20.0f;
    s.key = PriorityKey(s);
}

uint32_t FirstSampleClass(const TPreset& p) {
    return p.samples.empty() ? 0 : p.samples[0].classMask;
}

// Age is counted in updates, and the unsigned difference stays right when tick wraps. A lifetime
// of 128 at 40 ms an update lasts about 5.1 seconds.
bool Outlived(const TOneShotSound& r) {
    return T().tick - r.tick > r.preset->lifetime;
}

// ---- looping objects' lists (newest first)

void Unlink(TLoopingSound* o) {
    (o->prev ? o->prev->next : T().heads[size_t(o->list)]) = o->next;
    if (o->next) {
        o->next->prev = o->prev;
    }
    o->prev = o->next = nullptr;
}

void PushHead(TLoopingSound* o, int list) {
    TLoopingSound*& head = T().heads[size_t(list)];
    o->list = list;
    o->prev = nullptr;
    o->next = head;
    if (head) {
        head->prev = o;
    }
    head = o;
}

void MoveTo(TLoopingSound* o, int list) {
    Unlink(o);
    PushHead(o, list);
}

// Moves the whole active list ahead of the previous list, keeping its order.
void ActiveToPrevious() {
    TLoopingSound* tail = T().heads[ACTIVE];
    while (tail && tail->next) {
        tail = tail->next;
    }
    // Going from tail to head makes each push land in front of the one before: active A, B and
    // previous C end as A, B, C.
    while (tail) {
        TLoopingSound* before = tail->prev;
        MoveTo(tail, PREVIOUS);
        tail = before;
    }
}

// Stop comes before the detach, so the emitter is no longer playing when it is left idle. The
// handle is removed before the delete, so a later call with it finds nothing.
void DestroyObject(TLoopingSound* o) {
    if (o->emitter) {
        TEmitter* e = o->emitter;
        e->Stop();
        e->AttachSound(nullptr); // the emitter stays idle with its preset
    }
    Unlink(o);
    T().handles.Remove(o->handle);
    delete o;
}

void ReadPosition(TLoopingSound& o) {
    for (int i = 0; i < 3; i++) {
        o.copy[i] = o.position[i];
    }
}

// Two units of the caller's 16.16 coordinates make one library unit: 131072 becomes 1.0. Speed is
// kept up for the two pitch flags alone. It is the sum of the axis movements per millisecond,
// negative while the distance grows, and it fades by 1 percent a call once the object stands
// still.
void PlaceObject(TLoopingSound& o, float stepMs) {
    o.px = o.x;
    o.py = o.y;
    o.pz = o.z;
    float previousDistance = o.distance;
    o.x = float(o.copy[0]) * 0.5f / 65536.0f;
    o.y = float(o.copy[1]) * 0.5f / 65536.0f;
    o.z = float(o.copy[2]) * 0.5f / 65536.0f;
    Relative(o);
    Measure(o);
    if (!(o.preset->flags & (PF_DOPPLER | PF_SPEEDPITCH))) {
        return;
    }
    float s = (std::fabs(o.x - o.px) + std::fabs(o.y - o.py) + std::fabs(o.z - o.pz)) / stepMs;
    if (s > 0.000001f) {
        o.speed = o.distance > previousDistance ? -s : s;
    } else {
        o.speed *= 0.99f;
    }
}

// The first of the waiting and then the previous objects with the highest key.
TLoopingSound* LoudestCandidate() {
    TLoopingSound* best = nullptr;
    for (int list : {WAITING, PREVIOUS}) {
        for (TLoopingSound* o = T().heads[size_t(list)]; o; o = o->next) {
            if (!best || o->key > best->key) {
                best = o;
            }
        }
    }
    return best;
}

// An idle emitter of the preset for a request whose 2D bit is in mode; null when none.
TEmitter* IdleEmitter(TPreset& p, uint32_t mode) {
    for (TEmitter* e = p.emitters; e; e = e->next) {
        if (e->sampleIndex >= p.GetNumSamples()) {
            return nullptr;
        }
        if (Emitter_Fits(*e, mode)) {
            return e;
        }
    }
    return nullptr;
}

// Prefers the emitter of an object that lost its place and has the same preset, then an idle one,
// then a new one. If none can be had, o.emitter stays null and a later schedule tries again when
// the object is chosen.
void GiveEmitter(TLoopingSound& o) {
    for (TLoopingSound* other = T().heads[PREVIOUS]; other; other = other->next) {
        if (other->preset == o.preset && other->emitter) {
            TEmitter* e = other->emitter;
            e->AttachSound(&o);
            // AttachSound is expected to take the emitter from its former holder; with two
            // holders, the loser's stop below would silence the winner.
            if (other->emitter == e) {
                Sfx_Error("Incorrect object release");
            }
            return;
        }
    }
    if (TEmitter* e = IdleEmitter(*o.preset, MODE_OBJECT)) {
        e->SetMode(MODE_OBJECT);
        e->AttachSound(nullptr);
        e->AttachSound(&o);
        return;
    }
    if (TEmitter* e = o.preset->CreateEmitter(MODE_OBJECT)) {
        e->AttachSound(&o);
    }
}

// Ranks afresh on each call. Chosen objects pass through the previous list and back without a
// stop, so a sound that stays among the loudest plays on without a gap. Losers are stopped but
// hold their emitter until GiveEmitter hands it on; those without one return to waiting.
void ScheduleObjects() {
    ActiveToPrevious();
    for (int32_t n = 0; n < Device.loopLimit; n++) {
        TLoopingSound* best = LoudestCandidate();
        if (!best || best->key == 0) {
            break;
        }
        MoveTo(best, ACTIVE);
    }
    for (TLoopingSound* o = T().heads[ACTIVE]; o; o = o->next) {
        if (!o->emitter) {
            GiveEmitter(*o);
        }
        if (o->emitter && o->emitter->PollStatus() != 2) {
            TEmitter* e = o->emitter;
            e->AttachSound(o);
            PlaceObject(*o, 50.0f);
            e->Play();
        }
    }
    for (TLoopingSound* o = T().heads[PREVIOUS]; o;) {
        TLoopingSound* next = o->next;
        if (o->emitter) {
            o->emitter->Stop(); // kept for a later take-over
        } else {
            MoveTo(o, WAITING);
        }
        o = next;
    }
}

// Waiting objects are placed too, though silent, because their keys decide the next
// ScheduleObjects.
void UpdateObjects() {
    for (TLoopingSound* o = T().heads[WAITING]; o; o = o->next) {
        PlaceObject(*o, 40.0f);
    }
    for (int list : {ACTIVE, PREVIOUS}) {
        for (TLoopingSound* o = T().heads[size_t(list)]; o; o = o->next) {
            PlaceObject(*o, 40.0f);
            if (o->emitter) {
                o->attenuation = ObjectAttenuation;
                TEmitter* e = o->emitter;
                e->PollStatus();
                e->UpdateLocation();
            }
        }
    }
}

// ---- global loops

void ScheduleGlobalLoops() {
    for (TGlobalLoop& g : T().loops) {
        if (!g.preset) {
            continue;
        }
        // When the class stops being audible, the loop is stopped but keeps its emitter, so it can
        // start again on it once the class returns.
        if (!(g.soundClass & Effects.audibleClass)) {
            if (g.emitter && g.emitter->PollStatus() == 2) {
                g.emitter->Stop();
            }
            continue;
        }
        if (!g.emitter) {
            if (TEmitter* e = IdleEmitter(*g.preset, MODE_GLOBAL)) {
                e->SetMode(MODE_GLOBAL);
                e->AttachSound(nullptr);
                e->AttachSound(&g);
            } else if (TEmitter* made = g.preset->CreateEmitter(MODE_GLOBAL)) {
                made->AttachSound(&g);
            }
        }
        if (!g.emitter) {
            continue;
        }
        TEmitter* e = g.emitter;
        if (e->PollStatus() == 2) {
            g.attenuation = GlobalLoopAttenuation;
            e->UpdateLocation();
        } else {
            e->AttachSound(&g);
            e->Play();
        }
    }
}

// ---- voices

TOneShotSound* BestRequest() {
    TOneShotSound* best = nullptr;
    for (TOneShotSound& r : T().requests) {
        if (r.preset && !Outlived(r) && (!best || r.key > best->key)) {
            best = &r;
        }
    }
    return best;
}

// Fills free voices with the best requests. A request leaves its table before an emitter is found,
// so a sound that gets none, or whose Play fails, is lost and not retried; a failed Play also ends
// this pass.
void StartVoices() {
    for (TOneShotSound& v : T().voices) {
        if (v.emitter) {
            continue;
        }
        TOneShotSound* r = BestRequest();
        if (!r) {
            return;
        }
        v = *r;
        v.emitter = nullptr;
        *r = TOneShotSound{};
        uint32_t mode = MODE_3D;
        if (v.placement & (PLACE_HEADRELATIVE | PLACE_LISTENERRELATIVE)) {
            mode = Options.headRelative3D ? MODE_3DHEAD : MODE_2D;
        }
        TEmitter* e = v.preset->GetFreeEmitter(mode);
        if (!e) {
            continue; // dropped
        }
        e->AttachSound(&v);
        if (!e->Play()) {
            e->AttachSound(nullptr);
            v.emitter = nullptr;
            return;
        }
    }
}

// Frees the voice of a finished sound: a null emitter marks it as free for StartVoices, although
// its other fields remain.
void UpdateVoices() {
    for (TOneShotSound& v : T().voices) {
        if (!v.emitter) {
            continue;
        }
        TEmitter* e = v.emitter;
        if (e->PollStatus() != 2) {
            e->AttachSound(nullptr);
            v.emitter = nullptr;
            continue;
        }
        if (v.placement == 0) {
            Measure(v); // the listener's turning is followed, its walk since the request is not
        }
        e->UpdateLocation();
    }
}

// The listener stays at the origin and only its facing changes. Heading 0 looks along x, a quarter
// turn along z, with y up. The deferred settings take effect together at the commit.
void UpdateListener() {
    IDirectSound3DListener* l = Device.listener;
    if (!l) {
        return;
    }
    float h = T().listener.heading;
    l->SetPosition(0, 0, 0, DS3D_DEFERRED);
    l->SetOrientation(std::cos(h), 0, std::sin(h), 0, 1, 0, DS3D_DEFERRED);
    l->CommitDeferredSettings();
}

TLoopingSound* FindObject(SoundObjectHandle handle) {
    return T().handles.Get(handle);
}

} // namespace

void Snd_StaticStart() {
    T();
}

// Objects still listed are deleted without touching their emitters, and no lock is taken, so the
// timer calls must have ended by then.
void Snd_StaticEnd() {
    if (!g_tables) {
        return;
    }
    for (TLoopingSound* head : g_tables->heads) {
        while (head) {
            TLoopingSound* next = head->next;
            delete head;
            head = next;
        }
    }
    delete g_tables;
    g_tables = nullptr;
}

void Snd_ClearVoicesAndRequests() {
    Lock hold(Sfx_SoundLock());
    for (TOneShotSound& v : T().voices) {
        if (v.emitter) {
            v.emitter->AttachSound(nullptr);
        }
    }
    T().voices.fill(TOneShotSound{});
    T().requests.fill(TOneShotSound{});
}

void Snd_DeleteAllObjects() {
    for (int list : {ACTIVE, PREVIOUS, WAITING}) {
        for (;;) {
            Lock hold(Sfx_SoundLock());
            TLoopingSound* o = T().heads[size_t(list)];
            if (!o) {
                break;
            }
            DestroyObject(o);
        }
    }
}

// Takes the sound lock before the emitter lock, the library's order. Unlike an object's emitter,
// which is left idle, a global loop's emitter is destroyed along with the slot's content.
void Snd_ClearGlobalLoops() {
    for (TGlobalLoop& g : T().loops) {
        Lock sound(Sfx_SoundLock());
        Lock emitters(Sfx_EmitterLock());
        if (!g.preset) {
            continue;
        }
        if (g.emitter) {
            Emitter_Destroy(g.emitter);
        }
        g = TGlobalLoop{};
    }
}

bool Snd_AnyObject() {
    Lock hold(Sfx_SoundLock());
    for (TLoopingSound* head : T().heads) {
        if (head) {
            return true;
        }
    }
    return false;
}

bool Snd_AnyObjectHoldsEmitter() {
    Lock hold(Sfx_SoundLock());
    for (TLoopingSound* head : T().heads) {
        for (TLoopingSound* o = head; o; o = o->next) {
            if (o->emitter) {
                return true;
            }
        }
    }
    return false;
}

bool Snd_AnyIdleEmitter() {
    Lock hold(Sfx_SoundLock());
    return Emitter_AnyIdle();
}

// Stopped objects go to the previous list with their emitters, so they compete again at the next
// schedule and can restart on the same ones.
void Snd_StopObjects() {
    Lock hold(Sfx_SoundLock());
    for (TLoopingSound* o = T().heads[ACTIVE]; o; o = o->next) {
        if (o->emitter) {
            o->emitter->Stop();
        }
    }
    ActiveToPrevious();
}

void Snd_StopGlobalLoops() {
    Lock hold(Sfx_SoundLock());
    for (TGlobalLoop& g : T().loops) {
        Lock emitters(Sfx_EmitterLock());
        if (g.emitter) {
            g.emitter->Stop();
        }
    }
}

void Snd_Update() {
    if (g_manualTimers) {
        return;
    }
    Snd_UpdateNow();
}

void Snd_Schedule() {
    if (g_manualTimers) {
        return;
    }
    Snd_ScheduleNow();
}

void Snd_UpdateNow() {
    Lock hold(Sfx_SoundLock());
    if (DriverState != DS_SOUNDING) {
        return;
    }
    // The one place tick advances, so request lifetimes stand still while the driver is not
    // sounding.
    T().tick++;
    UpdateVoices();
    UpdateObjects();
    UpdateListener();
}

void Snd_ScheduleNow() {
    Lock hold(Sfx_SoundLock());
    if (DriverState != DS_SOUNDING) {
        return;
    }
    // Runs first, so one-shot sounds look for emitters before looping objects and global loops do.
    StartVoices();
    if (Effects.objectsOn) {
        ScheduleObjects();
    }
    if (Effects.loopsOn) {
        ScheduleGlobalLoops();
    }
}

float Snd_ListenerHeight() {
    Lock hold(Sfx_SoundLock());
    return T().listener.z;
}

int SfxTest_ObjectCount() {
    Lock hold(Sfx_SoundLock());
    int n = 0;
    for (TLoopingSound* head : T().heads) {
        for (TLoopingSound* o = head; o; o = o->next) {
            n++;
        }
    }
    return n;
}

int SfxTest_GlobalLoopCount() {
    Lock hold(Sfx_SoundLock());
    int n = 0;
    for (const TGlobalLoop& l : T().loops) {
        n += l.preset ? 1 : 0;
    }
    return n;
}

void SfxTest_ManualTimers(bool manual) {
    g_manualTimers = manual;
}

const TSoundObject* SfxTest_Voice(size_t index) {
    return index < kVoices ? &T().voices[index] : nullptr;
}

const TSoundObject* SfxTest_Object(SoundObjectHandle handle, int* list) {
    TLoopingSound* o = FindObject(handle);
    if (o && list) {
        *list = o->list;
    }
    return o;
}

const TSoundObject* SfxTest_GlobalLoop(size_t index) {
    return index < kGlobalLoops ? &T().loops[index] : nullptr;
}

extern "C" {

// Stores a request and returns; StartVoices starts it at a later schedule. Head-relative sounds
// take the preset's own offset and ignore x and y, while z still picks the class against the water
// level. Returns 0 for an unknown preset.
SFX_API uint32_t PlaySoundFX(SfxPresetId presetId, float x, float y, float z, int32_t mode) {
    TPreset* preset = Preset_FromId(presetId);
    if (!preset) {
        return 0;
    }
    Lock hold(Sfx_SoundLock());
    Tables& t = T();
    // 0 means no sound, so the counter skips it when it wraps.
    if (++t.handleCounter == 0) {
        ++t.handleCounter;
    }
    TOneShotSound s;
    s.preset = preset;
    s.soundClass = Effects.waterLevel < z ? 1 : 2;
    s.handle = t.handleCounter;
    if ((preset->flags & PF_HEADRELATIVE) || mode != 0) {
        s.placement = PLACE_HEADRELATIVE;
        s.rx = preset->fx;
        s.ry = preset->fy;
        s.rz = preset->fz;
    } else {
        s.placement = (preset->flags & PF_LISTENERRELATIVE) ? PLACE_LISTENERRELATIVE : 0;
        s.x = x;
        s.y = y;
        s.z = z;
        Relative(s);
    }
    Measure(s);
    s.tick = t.tick;

    TOneShotSound* slot = nullptr;
    for (TOneShotSound& r : t.requests) {
        if (!r.preset || Outlived(r)) {
            slot = &r;
            break;
        }
    }
    // With the table full, the request with the lowest key gives way, provided that key is below
    // the new one; on a tie the new sound is dropped.
    if (!slot) {
        const TOneShotSound* candidate = &s;
        for (TOneShotSound& r : t.requests) {
            if (r.key < candidate->key) {
                candidate = &r;
            }
        }
        if (candidate != &s) {
            slot = const_cast<TOneShotSound*>(candidate);
        }
    }
    if (slot) {
        *slot = s;
    }
    return s.handle; // also for a dropped sound
}

// Gives 2 while a voice holds the sound, 1 while its request is in the table, and 0 for finished,
// dropped or unknown ones.
SFX_API int32_t GetSFXStat(uint32_t sound) {
    if (sound == 0) {
        return 0;
    }
    Lock hold(Sfx_SoundLock());
    for (const TOneShotSound& v : T().voices) {
        if (v.emitter && v.handle == sound) {
            return 2;
        }
    }
    for (const TOneShotSound& r : T().requests) {
        if (r.preset && r.handle == sound) {
            return 1;
        }
    }
    return 0;
}

// The timers work on the position copies taken here, so a game that moves objects must call this
// even when the listener stands still. Levels and keys follow at the next update.
SFX_API void SetSoundListener(float x, float y, float z, float heading) {
    Lock hold(Sfx_SoundLock());
    T().listener = {x, y, z, heading};
    for (TLoopingSound* head : T().heads) {
        for (TLoopingSound* o = head; o; o = o->next) {
            ReadPosition(*o);
        }
    }
}

// The position pointer is kept and read again at each SetSoundListener, so the caller's three
// integers must outlive the object. The object waits silently until ScheduleObjects chooses it.
// Returns 0 for an unknown preset, a null position or when no handle can be had.
SFX_API SoundObjectHandle CreateSoundObject(SfxPresetId presetId, const int32_t* position) {
    TPreset* preset = Preset_FromId(presetId);
    if (!preset || !position) {
        return 0;
    }
    Lock hold(Sfx_SoundLock());
    auto* o = new TLoopingSound;
    o->handle = T().handles.Add(o);
    if (!o->handle) {
        delete o;
        return 0;
    }
    o->preset = preset;
    o->position = position;
    o->soundClass = FirstSampleClass(*preset);
    o->placement = preset->flags;
    o->attenuation = ObjectAttenuation;
    ReadPosition(*o);
    PlaceObject(*o, 40.0f);
    o->speed = 0; // no movement before the first update
    PushHead(o, WAITING);
    return o->handle;
}

SFX_API void DeleteSoundObject(SoundObjectHandle handle) {
    Lock hold(Sfx_SoundLock());
    if (TLoopingSound* o = FindObject(handle)) {
        DestroyObject(o); // 0, all bits set, stale or foreign ids find nothing
    }
}

SFX_API void DeleteAllSoundObjects() {
    Snd_DeleteAllObjects();
}
SFX_API void PauseSoundObjects() {}
SFX_API void ResumeSoundObjects() {}

// Looks for a free slot before loading, to spare the load when the four are taken. This function
// does not hold the lock during LoadSoundFX, so the load need not hold up the timer calls. Hence
// the second search: another thread may have filled the slot in between, and then nothing is added
// or reported.
SFX_API void LoadGlobalSoundFX(const char* name) {
    {
        Lock hold(Sfx_SoundLock());
        bool anyFree = false;
        for (const TGlobalLoop& g : T().loops) {
            anyFree = anyFree || !g.preset;
        }
        if (!anyFree) {
            return;
        }
    }
    TPreset* preset = Preset_FromId(LoadSoundFX(name, 0));
    if (!preset) {
        Sfx_Error("Cannot load preset for global sound FX %s", name ? name : "");
        return;
    }
    Lock hold(Sfx_SoundLock());
    for (TGlobalLoop& g : T().loops) {
        if (g.preset) {
            continue;
        }
        g = TGlobalLoop{};
        g.preset = preset;
        g.bearing = 0;
        g.level = preset->level;
        g.attenuation = GlobalLoopAttenuation;
        g.soundClass = FirstSampleClass(*preset);
        g.placement = preset->flags;
        return;
    }
}

SFX_API void ClearGlobalLoopFX() {
    Snd_ClearGlobalLoops();
}

} // extern "C"
