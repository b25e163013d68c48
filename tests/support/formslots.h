// The slots of the world's and the renderer's service tables by name, and the ones each program's form
// leaves empty: the layer below tests each of those before every call, and every other slot is filled
// in every program. The Windows programs have no head tracker; the DOS programs have no mesh renderer
// (they draw the mesh objects as sprites), and present every
// screen whole on a screen that is never lost.
#pragma once
#include "render/2d/rendsvc.h"
#include "world/worldsvc.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>

struct FormSlot {
    const char* name;
    size_t offset;
};

#define KUV_FORM_SLOT(table, slot)                                                                           \
    FormSlot {                                                                                               \
#slot, offsetof(table, slot)                                                                         \
    }
#define KUV_WORLD_SLOT(slot) KUV_FORM_SLOT(WorldServices, slot)
#define KUV_RENDER_SLOT(slot) KUV_FORM_SLOT(RenderServices, slot)

inline constexpr std::array kWorldSlots = {
    KUV_WORLD_SLOT(gameState),
    KUV_WORLD_SLOT(getFirstFreeObjectPhase),
    KUV_WORLD_SLOT(addObjectPhaseByName),
    KUV_WORLD_SLOT(multAddObjectPhaseByName),
    KUV_WORLD_SLOT(getOffsetOfPhaseByName),
    KUV_WORLD_SLOT(temporaryReadPhaseSizes),
    KUV_WORLD_SLOT(objectPhaseItem),
    KUV_WORLD_SLOT(markPhaseTranslucent),
    KUV_WORLD_SLOT(loadSoundByName),
    KUV_WORLD_SLOT(soundFX),
    KUV_WORLD_SLOT(soundFXmono),
    KUV_WORLD_SLOT(addCyclicSoundFX),
    KUV_WORLD_SLOT(delCyclicSoundFX),
    KUV_WORLD_SLOT(showMsgEvenSame),
    KUV_WORLD_SLOT(resetCam),
    KUV_WORLD_SLOT(screenCamera),
    KUV_WORLD_SLOT(drawSprite),
    KUV_WORLD_SLOT(sootCoder),
    KUV_WORLD_SLOT(aimView),
    KUV_WORLD_SLOT(aimCast),
    KUV_WORLD_SLOT(autoTarget),
    KUV_WORLD_SLOT(targetPrediction),
    KUV_WORLD_SLOT(blackLand),
    KUV_WORLD_SLOT(controlHeld),
    KUV_WORLD_SLOT(controlTake),
    KUV_WORLD_SLOT(mouseMotion),
    KUV_WORLD_SLOT(controlClearAllWas),
    KUV_WORLD_SLOT(loopValue),
    KUV_WORLD_SLOT(setLoopValue),
    KUV_WORLD_SLOT(showMsg),
    KUV_WORLD_SLOT(missionPassed),
    KUV_WORLD_SLOT(setCamPos),
    KUV_WORLD_SLOT(netClientNum),
    KUV_WORLD_SLOT(netSendSound),
    KUV_WORLD_SLOT(netRemoteStep),
    KUV_WORLD_SLOT(sendABullet),
    KUV_WORLD_SLOT(msgParamsForNextMessage),
    KUV_WORLD_SLOT(showMsgUniq),
    KUV_WORLD_SLOT(registerPaletteBonus),
    KUV_WORLD_SLOT(registerPaletteBlind),
    KUV_WORLD_SLOT(sendLocPlayerDead),
    KUV_WORLD_SLOT(showTargCross),
    KUV_WORLD_SLOT(meshGet),
    KUV_WORLD_SLOT(meshScaleForSize),
    KUV_WORLD_SLOT(meshDrawAdd),
    KUV_WORLD_SLOT(staticScreen),
    KUV_WORLD_SLOT(framePiece),
    KUV_WORLD_SLOT(loadCyclicSoundFX),
    KUV_WORLD_SLOT(registerPalette),
    KUV_WORLD_SLOT(setEnvironmentFX),
    KUV_WORLD_SLOT(recomputeScaler),
    KUV_WORLD_SLOT(netMarkSettings),
    KUV_WORLD_SLOT(netPlayerName),
    KUV_WORLD_SLOT(netPlayerColour),
    KUV_WORLD_SLOT(netShowMsg),
    KUV_WORLD_SLOT(viewWindow),
    KUV_WORLD_SLOT(showNetPlayerMark),
    KUV_WORLD_SLOT(headTrackOn),
    KUV_WORLD_SLOT(headTrackRead),
};
static_assert(kWorldSlots.size() * sizeof(void (*)()) == sizeof(WorldServices), "every world slot named");

inline constexpr std::array kRenderSlots = {
    KUV_RENDER_SLOT(gameState),      KUV_RENDER_SLOT(exitState),
    KUV_RENDER_SLOT(autoTarget),     KUV_RENDER_SLOT(glReady),
    KUV_RENDER_SLOT(swapBuffers),    KUV_RENDER_SLOT(frameLost),
    KUV_RENDER_SLOT(presentPart),    KUV_RENDER_SLOT(showMsg),
    KUV_RENDER_SLOT(libFindPicture), KUV_RENDER_SLOT(libRead),
    KUV_RENDER_SLOT(libReadMore),    KUV_RENDER_SLOT(buildMissionPalette),
    KUV_RENDER_SLOT(missionPalette), KUV_RENDER_SLOT(netRememberVisiblePlayers),
};
static_assert(kRenderSlots.size() * sizeof(void (*)()) == sizeof(RenderServices),
              "every renderer slot named");

#undef KUV_RENDER_SLOT
#undef KUV_WORLD_SLOT
#undef KUV_FORM_SLOT

// The slots each form leaves empty after its start routine (Services_Start of the Windows programs,
// Forms_Start of the DOS programs).
using FormSlotNames = std::set<std::string>;
inline const FormSlotNames kWindowsWorldSlotsEmpty = {"headTrackOn", "headTrackRead"};
inline const FormSlotNames kDosWorldSlotsEmpty = {"meshGet", "meshScaleForSize", "meshDrawAdd"};
inline const FormSlotNames kWindowsRenderSlotsEmpty = {};
// only the accelerated renderer calls them, which the DOS programs do not link
inline const FormSlotNames kDosRenderSlotsEmpty = {"frameLost", "presentPart"};

// The names of a table's empty slots.
template <class Table, size_t N>
FormSlotNames FormSlots_Empty(const Table& table, const std::array<FormSlot, N>& slots) {
    FormSlotNames empty;
    for (const FormSlot& s : slots) {
        void (*routine)() = nullptr;
        std::memcpy(&routine, reinterpret_cast<const char*>(&table) + s.offset, sizeof routine);
        if (routine == nullptr) {
            empty.insert(s.name);
        }
    }
    return empty;
}

// Empties the named slots of a table, as a form that leaves them empty has them.
template <class Table, size_t N>
void FormSlots_Clear(Table& table, const std::array<FormSlot, N>& slots, const FormSlotNames& names) {
    for (const FormSlot& s : slots) {
        if (names.contains(s.name)) {
            void (*const none)() = nullptr;
            std::memcpy(reinterpret_cast<char*>(&table) + s.offset, &none, sizeof none);
        }
    }
}
