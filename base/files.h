// File names, the game's archives, whole-file reads that report their own failures,
// and the temporary loads a mission frees when it is unloaded.
#pragma once
#include <cstddef>
#include <cstdint>

// Data files carry this one-letter language suffix.
inline constexpr char LANGUAGE_LETTER = 'R';
inline constexpr size_t FILENAME_SIZE = 64;
inline constexpr size_t TEMP_LOADS_MAX = 131072;

// The shared 64-byte name buffer: valid until the next BuildFileName or LanguagedFileName.
char* SpaceForFileName();
char* BuildFileName(const char* format, ...) __attribute__((format(printf, 1, 2)));
// BuildFileName(format, 'R'): the format's %c receives the language letter.
char* LanguagedFileName(const char* format);

int FileExists(const char* name);
int FileExistsSFS(const char* name);
// '0', '1', '2' or 'L': the archive's file name; anything else is an internal error.
const char* GetSFSFileNameWithPath(char key);
const char* GetIntroMovieFileName();

// The program's folder, to be made current before FS_Init: the folder it was started from when
// the archives FS_Init needs lie there, else the folder of its real file ("": unknown) when they
// lie there, else the first, where FS_Init then names what is missing. Returns one of the two.
const char* FS_ChooseProgramFolder(const char* startedFrom, const char* realFolder);
// The lock against a second copy of the game, of any build, on the data of the current folder (the
// program's, made current first): true when this copy now holds it until it ends; false when another
// copy does, after telling the player so. Two copies on one folder would each write their own
// players' list over the other's and lose a player.
bool FS_LockProgramFolder();

void FS_Init();
void FS_Done();
int FS_Started();
void FS_NotMuchMemoryAvailable();
void FS_MuchMemoryAvailable();

// A negative offset counts from the end of the file.
void ReadDataFromFile(const char* name, void* buffer, int32_t offset, uint32_t size);
void ReadData2FromFile(const char* name, int32_t offset, void* buffer1, uint32_t size1, void* buffer2,
                       uint32_t size2);
// Reads a whole file of minSize .. maxSize bytes into buffer; returns its size.
int32_t LoadAFile(const char* name, void* buffer, uint32_t minSize, uint32_t maxSize);
// A file of zero-terminated texts: at least 2 bytes, the last one 0.
int32_t LoadSRL(const char* name, void* buffer, uint32_t maxSize);

// Temporary loads: blocks allocated for the current mission or screen, freed together.
void* AllocTempLoad(size_t size);
int AddTempLoad(void* block);
void FreeTempLoads();
// The loader keeps the stack in its scratch memory while loading: it empties it at the
// start of a load, moves it out with TempLoadSave when loading ends, back before freeing.
void TempLoadReset();
int TempLoadSave();
int TempLoadRestore();
int TempLoadCount();
