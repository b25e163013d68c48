// LbrConv: reads the plain picture library out of a game archive and writes the library
// the accelerated renderers read, with every picture resampled to a power-of-two size.
#pragma once
#include "base/error.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// The whole program: argv[1] optionally names the source archive, or asks for help (-h, -help,
// --help, /? in any case), which shows the banner with its usage only. Returns the exit code (0
// after "Done!" or the usage); every failure goes through the fatal reporters and never returns.
int LbrConv_Main(int argc, char** argv);

// The program's conversion for a program that saves the library itself (mkdata), its bytes put into
// library, no file made. The archive, named in the current folder, is taken as that program's own
// file: a symbolic link at its name is not followed but ends the run with the fatal report
// "KUV0.SFS: a symbolic link in the archive's place, not followed", so that no other file's bytes
// go on into the library. The banner and the progress go to the output as the program's do.
void LbrConv_Convert(const char* archive, std::vector<uint8_t>& library);

// Where the banner and the progress lines go (stdout unless a caller says otherwise).
void LbrConv_SetOutput(std::FILE* out);

// The tool's way of showing a fatal report: the DOS heading for errors, the file object's
// own text as it is; both on the output. The program's main installs it.
void LbrConv_Report(FatalKind kind, const char* text);

// The largest power of two not above n, at most 128; n below 1 is fatal.
int32_t Pow2Size(int32_t n);
// The texture side for a picture side of n pixels: the power of two below, or the one
// above when n lies well past the lower one.
int32_t LbrConv_TargetSize(int32_t n);
// The colour of one box of source pixels (stride bytes a row), averaged within colour classes.
uint8_t LbrConv_BoxColour(const uint8_t* box, int32_t stride, int32_t boxWidth, int32_t boxHeight,
                          bool translucent);
// Resamples a w x h picture into tw x th by box colours.
void ResamplePow2(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int32_t tw, int32_t th,
                  bool translucent);
