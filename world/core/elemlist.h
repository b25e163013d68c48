// Element lists: a text file of named lines with parameters, grouped in bracketed
// sections, loaded into one memory block and searched by case-insensitive name.
#pragma once
#include <cstdint>

// One element. Kept in memory only; the pointers point into the list's block.
struct Elem {
    const char* name;      // first token of the line; a section header keeps its brackets
    const uint8_t* params; // n offset bytes, then the n parameter strings
    uint8_t n;             // number of parameters, 0..19
    uint16_t liveCount;    // headers: elements of the section still in it (lowered by erasing)
    uint16_t fullCount;    // headers: elements of the section as loaded
};

// A loaded file, owned by its caller.
struct List {
    char name[20] = {};    // for messages
    void* block = nullptr; // the element records, then the strings
    int32_t count = 0;

    List() = default;
    ~List();
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    Elem* Elems() const { return static_cast<Elem*>(block); }
};

inline constexpr int ELEM_MAX_PARAMS = 19;
inline constexpr int ELEM_LINE_MAX = 270;

void Fill(List& list, const char* path, const char* name);
void Clear(List& list);
void AddData(const void* source, int32_t length, uint8_t*& cursor, int32_t& room);
Elem* _FindSect(List& list, const char* name);
Elem* FindSection(List& list, const char* name);
Elem* _FindEl(List& list, Elem* header, const char* name);
Elem* FindElement(List& list, Elem* header, const char* name);
const char* GetParam(const Elem* e, int i);
int SearchForElement(Elem* header, int (*test)(Elem* e));
void ForEachElement(Elem* header, int (*action)(Elem* e));
int EraseElements(Elem* header, int (*test)(Elem* e));
void Print(const Elem* e);

// The standard decimal conversion of a parameter: optional blanks and sign, digits;
// anything else ends the number. Saturates instead of overflowing.
int32_t ParamToInt(const char* s);
