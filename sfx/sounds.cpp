// One-shot requests and voices, the listener, looping sound objects, global loops and the
// stream: the tables and handles the driver needs. Playing them through emitters (the
// schedule, the update, buffer placement and streaming) builds on these hooks.
#include "sfx/emitter.h"
#include "sfx/handles.h"
#include "sfx/preset.h"
#include "sfx/sfx.h"
#include "sfx/sfxint.h"
#include "sfx/sfxtest.h"

#include <array>
#include <list>
#include <memory>

namespace {

constexpr size_t kVoices = 12;
constexpr size_t kRequests = 256;
constexpr size_t kGlobalLoops = 4;

struct Voice {
    TEmitter* emitter = nullptr;
};
struct Request {
    TPreset* preset = nullptr;
};
struct SoundObject {
    SoundObjectHandle handle = 0;
    TPreset* preset = nullptr;
    const int32_t* position = nullptr; // the caller's x, y, z (16.16), read until deletion
    TEmitter* emitter = nullptr;
};
struct GlobalLoop {
    TPreset* preset = nullptr;
    TEmitter* emitter = nullptr;
};

struct Tables {
    std::array<Voice, kVoices> voices;
    std::array<Request, kRequests> requests;
    std::array<GlobalLoop, kGlobalLoops> loops;
    std::list<std::unique_ptr<SoundObject>> objects;
    HandleTable<SoundObject> handles{2};
};
Tables* g_tables = nullptr;

struct Listener {
    float x = 0, y = 0, z = 0, heading = 0;
};
Listener g_listener;

Tables& T() {
    if (!g_tables) {
        g_tables = new Tables;
    }
    return *g_tables;
}

TPreset* FindOrLoad(const char* name) {
    SfxPresetId id = LoadSoundFX(name, 0);
    return Preset_FromId(id);
}

} // namespace

void Emitter_Destroy(TEmitter* e) {
    TPreset* p = e->preset;
    if (e->prev) {
        e->prev->next = e->next;
    } else if (p && p->emitters == e) {
        p->emitters = e->next;
    }
    if (e->next) {
        e->next->prev = e->prev;
    }
    if (p) {
        p->emitterCount--;
    }
    delete e;
}

void Snd_StaticStart() {
    T();
}

void Snd_StaticEnd() {
    delete g_tables;
    g_tables = nullptr;
}

void Snd_ClearVoicesAndRequests() {
    std::lock_guard<std::recursive_mutex> hold(Sfx_SoundLock());
    T().voices.fill(Voice{});
    T().requests.fill(Request{});
}

void Snd_DeleteAllObjects() {
    std::lock_guard<std::recursive_mutex> hold(Sfx_SoundLock());
    for (auto& o : T().objects) {
        T().handles.Remove(o->handle);
    }
    T().objects.clear();
}

void Snd_ClearGlobalLoops() {
    std::lock_guard<std::recursive_mutex> sound(Sfx_SoundLock());
    std::lock_guard<std::recursive_mutex> emitters(Sfx_EmitterLock());
    T().loops.fill(GlobalLoop{});
}

bool Snd_AnyObject() {
    return !T().objects.empty();
}

bool Snd_AnyObjectHoldsEmitter() {
    for (const auto& o : T().objects) {
        if (o->emitter) {
            return true;
        }
    }
    return false;
}

bool Snd_AnyIdleEmitter() {
    return false;
}
void Snd_StopObjects() {}
void Snd_StopGlobalLoops() {}
void Stream_Delete() {}

void Snd_Update() {
    std::lock_guard<std::recursive_mutex> hold(Sfx_SoundLock());
    if (DriverState != DS_SOUNDING) {
        return;
    }
}

void Snd_Schedule() {
    std::lock_guard<std::recursive_mutex> hold(Sfx_SoundLock());
    if (DriverState != DS_SOUNDING) {
        return;
    }
}

float Snd_ListenerHeight() {
    return g_listener.z;
}

int SfxTest_ObjectCount() {
    return int(T().objects.size());
}

int SfxTest_GlobalLoopCount() {
    int n = 0;
    for (const GlobalLoop& l : T().loops) {
        n += l.preset ? 1 : 0;
    }
    return n;
}

extern "C" {

SFX_API uint32_t PlaySoundFX(SfxPresetId preset, float, float, float, int32_t) {
    (void)Preset_FromId(preset);
    return 0;
}

SFX_API int32_t GetSFXStat(uint32_t) {
    return 0;
}

SFX_API void SetSoundListener(float x, float y, float z, float heading) {
    g_listener = {x, y, z, heading};
}

SFX_API SoundObjectHandle CreateSoundObject(SfxPresetId presetId, const int32_t* position) {
    TPreset* preset = Preset_FromId(presetId);
    if (!preset || !position) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(Sfx_SoundLock());
    auto o = std::make_unique<SoundObject>();
    o->preset = preset;
    o->position = position;
    o->handle = T().handles.Add(o.get());
    if (!o->handle) {
        return 0;
    }
    T().objects.push_back(std::move(o));
    return T().objects.back()->handle;
}

SFX_API void DeleteSoundObject(SoundObjectHandle handle) {
    std::lock_guard<std::recursive_mutex> hold(Sfx_SoundLock());
    SoundObject* o = T().handles.Get(handle);
    if (!o) {
        return; // 0, all bits set, stale or foreign: nothing to delete
    }
    T().handles.Remove(handle);
    T().objects.remove_if([&](const std::unique_ptr<SoundObject>& x) { return x.get() == o; });
}

SFX_API void DeleteAllSoundObjects() {
    Snd_DeleteAllObjects();
}
SFX_API void PauseSoundObjects() {}
SFX_API void ResumeSoundObjects() {}

SFX_API void LoadGlobalSoundFX(const char* name) {
    GlobalLoop* free = nullptr;
    for (GlobalLoop& l : T().loops) {
        if (!l.preset) {
            free = &l;
            break;
        }
    }
    if (!free) {
        return;
    }
    TPreset* preset = FindOrLoad(name);
    if (!preset) {
        Sfx_Error("Cannot load preset for global sound FX %s", name ? name : "");
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(Sfx_SoundLock());
    free->preset = preset;
}

SFX_API void ClearGlobalLoopFX() {
    Snd_ClearGlobalLoops();
}

SFX_API int32_t Sound_CreateStream(const WAVEFORMATEX*, int32_t) {
    return 0;
}
SFX_API int32_t Sound_UploadStream(const void*, int32_t) {
    return -1;
}
SFX_API int32_t Sound_GetStreamFreeSpace() {
    return 0;
}
SFX_API void Sound_DeleteStream() {
    Stream_Delete();
}

} // extern "C"
