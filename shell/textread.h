// Text readers of the game's data files: the buffered line stream.
#pragma once
#include "shell/sfs.h"

#include <cstdint>

// A buffered line stream over a file of the archive file system. Closed while its
// handle is -1; may be reopened on another file.
struct StrF {
    static constexpr int32_t kBufferSize = 1024;

    SFSFile handle = -1;
    uint8_t buffer[kBufferSize] = {};
    int32_t left = 0;     // bytes not yet handed out of the buffer
    int32_t next = 0;     // index of the next byte in the buffer
    int32_t filledTo = 0; // file offset up to which the buffer has been filled
    int32_t offset = 0;   // file offset of the next byte to hand out
    int32_t size = 0;     // file size

    StrF() = default;
    ~StrF();
    StrF(const StrF&) = delete;
    StrF& operator=(const StrF&) = delete;

    void Open(const char* name);
    void Close();
    void LSeek(int32_t to);
    void Rewind();
    // 1 with a byte in out, 0 at the end of the file.
    int ReadByte(uint8_t& out);
    // 1 with a line in buffer (which holds maximum + 1 bytes), 0 at the end of the file.
    int ReadStr(char* line, int maximum);
};
