// LbrConv's program entry: the progress written line by line, a file-size limit met as a failed
// write, fatal reports printed the tool's way, then the converter.
#include "tools/lbrconv/lbrconv.h"

#include "platform/sys/sizesignal.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Each line of the progress goes out whole as it is printed: a line the file routines print on
    // the error output (a save that failed) then stands between two lines of it, where it happened,
    // however both outputs are taken.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    SizeSignal_Ignore();
    Error_SetHandler(LbrConv_Report);
    return LbrConv_Main(argc, argv);
}
