// Text readers of the game's data files: the buffered line stream.
#include "shell/textread.h"

#include "shell/error.h"

// Reads a file through a 1024-byte buffer, by byte or by line. Open records the size, ReadByte
// refills the buffer once left is 0, and ReadStr builds its lines from ReadByte. Opening and
// seeking empty the buffer, and filledTo stays equal to offset + left.
StrF::~StrF() {
    // A destructor cannot report: a stream left open is closed quietly.
    if (handle != -1) {
        SFS_close(handle);
        handle = -1;
    }
}

void StrF::Open(const char* name) {
    if (handle != -1) {
        Close();
    }
    handle = SFS_open(name, 0);
    if (handle < 0) {
        handle = -1;
        ERROR("StrF: Can't find file %s", name);
    }
    size = SFS_lseek(handle, 0, 2);
    // An empty file is refused like a failed seek.
    if (size <= 0 || SFS_lseek(handle, 0, 0) != 0) {
        ERROR("StrF: Can't read file %s", name);
    }
    left = 0;
    next = 0;
    filledTo = 0;
    offset = 0;
}

void StrF::Close() {
    if (handle == -1) {
        return;
    }
    int r = SFS_close(handle);
    // Cleared before the error is reported, so the destructor does not close the handle again.
    handle = -1;
    if (r != 0) {
        ERROR("StrF: Error in file");
    }
}

void StrF::LSeek(int32_t to) {
    if (handle == -1) {
        InternalERROR("StrF: not open");
    }
    if (SFS_lseek(handle, to, 0) != to) {
        ERROR("StrF: Can't repos file (%i, %i)", int(handle), int(to));
    }
    left = 0;
    next = 0;
    filledTo = to;
    offset = to;
}

void StrF::Rewind() {
    LSeek(0);
}

int StrF::ReadByte(uint8_t& out) {
    if (left == 0) {
        if (filledTo >= size) {
            return 0;
        }
        // The last fill is cut to what remains: 2500 bytes are read as 1024, 1024 and 452.
        int32_t want = size - filledTo < kBufferSize ? size - filledTo : kBufferSize;
        if (SFS_read(handle, buffer, uint32_t(want)) != want) {
            ERROR("StrF: Error reading file");
        }
        filledTo += want;
        left = want;
        next = 0;
    }
    out = buffer[next++];
    left--;
    offset++;
    return 1;
}

int StrF::ReadStr(char* line, int maximum) {
    if (handle == -1) {
        InternalERROR("StrF read: not open");
    }
    int stored = 0;
    line[0] = 0;
    for (;;) {
        uint8_t c = 0;
        // Kept: a last line without a line feed is not returned; data files end with one.
        if (!ReadByte(c) || c == 26) {
            return 0;
        }
        if (c == 10) {
            line[stored] = 0;
            return 1;
        }
        if (c == 9) {
            c = ' ';
        } else if (c < 32) {
            // Drops the carriage return too, so CR LF ends a line like a plain LF.
            continue;
        }
        // With maximum 3, a fourth character is the error, while a line feed after three still
        // leaves line[3] for the terminator.
        if (stored >= maximum) {
            ERROR("StrF: Too long string in file");
        }
        line[stored++] = char(c);
    }
}
