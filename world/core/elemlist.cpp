// Element lists: a text file of named lines with parameters, grouped in bracketed
// sections, loaded into one memory block and searched by case-insensitive name.
#include "world/core/elemlist.h"

#include "base/error.h"
#include "base/textread.h"
#include "common/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Loads a text file into one malloc block, records first and packed strings behind them, and
// answers lookups with pointers into that block. Fill clears the old contents, has FillPasses read
// the stream twice (measure, then store) and finishes with SetSectionCounts, whose counts the
// section and element searches rely on. A header record is followed directly by its elements, so
// header[1] is the first of them. Once a List is cleared or destroyed, Elem and parameter pointers
// taken from it dangle.
List::~List() {
    Clear(*this);
}

// The block pointer is nulled after the free, so a second Clear frees null, which does nothing;
// Fill relies on this for a new list.
void Clear(List& list) {
    std::free(list.block);
    list.block = nullptr;
    list.count = 0;
    list.name[0] = 0;
}

void AddData(const void* source, int32_t length, uint8_t*& cursor, int32_t& room) {
    if (room < length) {
        ERROR("List: Error reading file");
    }
    std::memcpy(cursor, source, size_t(length));
    cursor += length;
    room -= length;
}

static bool IsSeparator(char c) {
    return c == ' ' || c == ',' || c == '=';
}

// A line cut into tokens in place: the name and up to 19 parameters.
struct Tokens {
    const char* name = nullptr;
    const char* params[ELEM_MAX_PARAMS] = {};
    int n = 0;
};

// Trims the line, skips comments, splits on blanks, commas and '='. False: no element.
static bool Tokenize(char* line, Tokens& t) {
    char* s = line;
    while (*s == ' ') {
        s++;
    }
    size_t len = std::strlen(s);
    while (len > 0 && s[len - 1] == ' ') {
        s[--len] = 0;
    }
    // Tested after the blanks are trimmed, so an indented comment is skipped too. A single slash
    // is enough to start one.
    if (len == 0 || s[0] == '/' || s[0] == ';' || s[0] == '*') {
        return false;
    }
    int tokens = 0;
    while (*s) {
        while (*s && IsSeparator(*s)) {
            s++;
        }
        if (!*s) {
            break;
        }
        char* start = s;
        while (*s && !IsSeparator(*s)) {
            s++;
        }
        // The separator becomes the token's terminator. At the end of the line the terminator is
        // already there, and stepping over it would send the loop past the string.
        if (*s) {
            *s++ = 0;
        }
        if (tokens == 0) {
            t.name = start;
        } else if (tokens - 1 < ELEM_MAX_PARAMS) {
            t.params[tokens - 1] = start;
        } else {
            ERROR("List: Too many params for '%s'", t.name);
        }
        tokens++;
    }
    t.n = tokens > 0 ? tokens - 1 : 0;
    return tokens > 0;
}

// Has to match what StoreElement writes, to the byte: "Speed = 10 20" needs 6 for the name, 2
// offset bytes and 3 + 3 for the values, 14 in all.
static int32_t ElementBytes(const Tokens& t) {
    int32_t bytes = int32_t(std::strlen(t.name)) + 1 + t.n;
    for (int i = 0; i < t.n; i++) {
        bytes += int32_t(std::strlen(t.params[i])) + 1;
    }
    return bytes;
}

// Stores one element's strings and fills its record.
static void StoreElement(const Tokens& t, Elem& e, uint8_t*& cursor, int32_t& room) {
    e.name = reinterpret_cast<const char*>(cursor);
    AddData(t.name, int32_t(std::strlen(t.name)) + 1, cursor, room);
    e.params = cursor;
    e.n = uint8_t(t.n);
    e.liveCount = 0;
    e.fullCount = 0;
    int32_t offset = 0;
    for (int i = 0; i < t.n; i++) {
        // An offset is stored in one byte, so a parameter must start within 255 bytes of the first
        // one; the last may run on beyond that.
        if (offset > 255) {
            ERROR("List: Too long params for '%s'", t.name);
        }
        uint8_t b = uint8_t(offset);
        AddData(&b, 1, cursor, room);
        offset += int32_t(std::strlen(t.params[i])) + 1;
    }
    for (int i = 0; i < t.n; i++) {
        AddData(t.params[i], int32_t(std::strlen(t.params[i])) + 1, cursor, room);
    }
}

// Header counts: each header's section runs to the next header or the end.
static void SetSectionCounts(List& list) {
    Elem* e = list.Elems();
    int header = -1;
    // The extra round at i == count closes the last section. With headers at 0 and 4 in a list of
    // 7, the counts become 3 and 2.
    for (int i = 0; i <= list.count; i++) {
        if (i < list.count && e[i].name[0] != '[') {
            continue;
        }
        if (header >= 0) {
            int n = i - header - 1;
            if (n > 0xFFFF) {
                ERROR("List: Too many elements in section %s in %s", e[header].name, list.name);
            }
            e[header].liveCount = uint16_t(n);
            e[header].fullCount = uint16_t(n);
        }
        header = i;
    }
}

// The strings must be copied in the second pass because the tokens point into the line buffer,
// which the next read overwrites.
static void FillPasses(List& list, StrF& stream, const char* path) {
    char line[ELEM_LINE_MAX + 1];
    int32_t count = 0;
    int64_t bytes = 0;
    Tokens t;
    while (stream.ReadStr(line, ELEM_LINE_MAX)) {
        t = Tokens{};
        if (Tokenize(line, t)) {
            count++;
            bytes += ElementBytes(t);
        }
    }
    if (count == 0) {
        ERROR("List: Empty file %s", path);
    }
    int64_t size = int64_t(sizeof(Elem)) * count + bytes;
    // The sum is kept in 64 bits so that a total above INT32_MAX is noticed and takes the same
    // path as a failed allocation.
    list.block = size <= INT32_MAX ? std::malloc(size_t(size)) : nullptr;
    if (!list.block) {
        NoMemoryERROR("List: Loading %s (%i)", path, int(size > INT32_MAX ? INT32_MAX : size));
    }
    Elem* elems = list.Elems();
    uint8_t* cursor = static_cast<uint8_t*>(list.block) + sizeof(Elem) * size_t(count);
    int32_t room = int32_t(bytes);
    stream.Rewind();
    int32_t stored = 0;
    while (stream.ReadStr(line, ELEM_LINE_MAX)) {
        t = Tokens{};
        if (!Tokenize(line, t)) {
            continue;
        }
        if (stored >= count) {
            ERROR("List: Error reading file %s", path);
        }
        StoreElement(t, elems[stored++], cursor, room);
    }
    if (room != 0 || stored != count) {
        ERROR("List: Error reading file %s", path);
    }
    list.count = count;
    if (elems[0].name[0] != '[') {
        ERROR("List: An item out of section in %s", path);
    }
}

void Fill(List& list, const char* path, const char* name) {
    Clear(list);
    StrCopyN(list.name, name, sizeof(list.name));
    StrF stream; // closed on every way out, the fatal ones included
    stream.Open(path);
    FillPasses(list, stream, path);
    stream.Close();
    SetSectionCounts(list);
}

Elem* _FindSect(List& list, const char* name) {
    Elem* e = list.Elems();
    // Steps by fullCount, not liveCount: erasing leaves the records in place, so the next header
    // stays at its loaded distance.
    for (int32_t i = 0; i < list.count; i += e[i].fullCount + 1) {
        if (StrIEq(e[i].name, name)) {
            return &e[i];
        }
    }
    return nullptr;
}

Elem* FindSection(List& list, const char* name) {
    Elem* h = _FindSect(list, name);
    if (!h) {
        ERROR("List: Can't find section %s in %s", name, list.name);
    }
    return h;
}

Elem* _FindEl(List&, Elem* header, const char* name) {
    for (int i = 1; i <= header->liveCount; i++) {
        if (StrIEq(header[i].name, name)) {
            return &header[i];
        }
    }
    return nullptr;
}

Elem* FindElement(List& list, Elem* header, const char* name) {
    Elem* e = _FindEl(list, header, name);
    if (!e) {
        ERROR("List: Can't find elem %s in section %s in %s", name, header->name, list.name);
    }
    return e;
}

// The strings start after the n offset bytes. For values "10" and "20" the offsets are 0 and 3, so
// the second is at params + 2 + 3.
const char* GetParam(const Elem* e, int i) {
    if (i < 0 || i >= e->n) {
        ERROR("Elem: Syntax '%s' (N=%i,i=%i)", e->name, int(e->n), i);
    }
    return reinterpret_cast<const char*>(e->params + e->n + e->params[i]);
}

// The result counts from 0, while records count from 1 after the header: a result of 2 means
// header[3].
int SearchForElement(Elem* header, int (*test)(Elem* e)) {
    for (int i = 1; i <= header->liveCount; i++) {
        if (test(&header[i])) {
            return i - 1;
        }
    }
    return -1;
}

void ForEachElement(Elem* header, int (*action)(Elem* e)) {
    for (int i = 1; i <= header->liveCount; i++) {
        action(&header[i]);
    }
}

int EraseElements(Elem* header, int (*test)(Elem* e)) {
    int i = 1;
    while (i <= header->liveCount) {
        if (test(&header[i])) {
            // The last live element fills the gap, so order is not kept and held Elem pointers may
            // now show another element. The index stays put because the moved element is still
            // untested.
            header[i] = header[header->liveCount];
            header->liveCount--;
        } else {
            i++;
        }
    }
    return header->liveCount;
}

void Print(const Elem* e) {
    std::printf("%s =", e->name);
    for (int i = 0; i < e->n; i++) {
        std::printf(" %s", GetParam(e, i));
    }
    std::printf("\n");
}

int32_t ParamToInt(const char* s) {
    long long v = std::strtoll(s, nullptr, 10);
    if (v > INT32_MAX) {
        return INT32_MAX;
    }
    if (v < INT32_MIN) {
        return INT32_MIN;
    }
    return int32_t(v);
}
