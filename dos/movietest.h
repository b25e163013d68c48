// Test look at the movie player: what the last (or the running) movie did, and its audio ring.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct AvfTestView {
    uint32_t framesDecoded = 0;   // frames taken from the stream
    uint32_t framesDisplayed = 0; // frames copied to the screen
    uint32_t frameCount = 0;      // as the header says
    uint32_t periodMs = 0;
    bool audioActive = false;
    bool audioStalled = false;
    // The audio ring (65536 values, channels interleaved) with its positions and counts; while a
    // movie plays it is the live ring, afterwards the ring as the movie left it.
    std::vector<int16_t> audio;
    uint32_t audioWrite = 0;
    uint32_t audioRead = 0;
    uint32_t audioBuffered = 0;
    uint32_t audioFed = 0;
};
AvfTestView AVF_TestView();
// Bytes at the start of the caller's arena that the last movie took (its buffers and the gaps
// between them): the player wrote nothing beyond them.
size_t AVF_ArenaTaken();
