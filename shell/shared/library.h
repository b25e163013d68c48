// The picture library as the game reads it: open, directory, item and section look-up, and
// the sprite phases that object types ask for while a mission loads.
#pragma once
#include "base/lbrformat.h"

#include <cstddef>
#include <cstdint>

inline constexpr int PHASES_MAX = 800;

// The picture loader the phase loaders hand every picture name to, and the library file the game
// reads: the accelerated renderer's (PicLoad, LibraryFName) unless the program's start-up sets its
// own renderer's.
extern int32_t (*LibPictureLoader)(uint8_t* slot);
extern const char* (*LibFileName)();

// A directory entry in memory. The file's entry marks "asked for" and "loaded" by negating its
// size and keeps an address in its offset field; here those are fields of their own.
struct LibItem {
    uint32_t offset = 0;       // file offset of the item
    uint32_t size = 0;         // bytes of the item
    LbrName name{};            // upper-cased
    bool used = false;         // a phase asked for and not loaded yet
    uint8_t* memory = nullptr; // the loaded copy of a phase item
};

int LibOpen(const char* name);
int LibGetNItems();
int LibRead(uint32_t offset, void* buffer, uint32_t size);
int LibReadMore(void* buffer, uint32_t size);
// Upper-cases the ASCII letters of exactly length bytes.
void ToUpper(char* text, size_t length);
int LibReadDir(int first, int last);
int LibLoadDir();
int LibClose();
// The first entry from first to last whose name equals name (at most 8 characters, any case).
int LibFindItem(const char* name, int first, int last);
int LibFindItem(const char* name);
// The picture item of that name in the pictures' section, with its place in the file (the
// renderer loads it on first use).
int LibFindPicture(const char* name, uint32_t* offset, uint32_t* size);
// The entries strictly between "S_" + name and the next "E_" + name; -1 when there are none.
int LibFindSection(const char* name, int* first, int* last);
int LibPrepareToWork();
void LibDoneWork();

// Directory entry index (checked: a bad index is an internal error).
LibItem& LibEntry(int index);
// The sections found by LibPrepareToWork (first > last when empty).
void LibPhasesRange(int* first, int* last);
void LibPicsRange(int* first, int* last);

int GetFirstFreeObjectPhase();
int AddObjectPhaseByName(const char* name);
int MultAddObjectPhaseByName(const char* pattern, int from, int to);
uint32_t GetOffsetOfPhaseByName(const char* name);
// The item's bytes from offset 2 (its size fields), from a 28-byte copy valid until the next call.
const uint8_t* TemporaryReadPhaseSizes(uint32_t offset);
void PhasesLoadUsedPhases();
// Empties the used-phase list at the start of every load.
void PhasesEmptyUsedList();
// The loaded phase item of a phase number (after PhasesLoadUsedPhases), null when out of range.
uint8_t* ObjectPhaseItem(int phase);
// The size in bytes of that item, 0 when out of range.
uint32_t ObjectPhaseItemSize(int phase);

// The loaders of the eight phase layouts: each hands every picture name of the item to PicLoad.
void LP_Simple(uint8_t* item);
void LP_Phase8Horiz(uint8_t* item);
void LP_Phase16Horiz(uint8_t* item);
void LP_PhaseHorizMirror(uint8_t* item);
void LP_Phase3HorVerMirror(uint8_t* item);
void LP_Phase5HorVerMirror(uint8_t* item);
void LP_Phase5HorVerUserMirror(uint8_t* item);
void LP_Phase5HorVerFull(uint8_t* item);
