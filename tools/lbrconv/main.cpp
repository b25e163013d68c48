// LbrConv's program entry: a file-size limit met as a failed write, fatal reports printed the tool's
// way, then the converter.
#include "tools/lbrconv/lbrconv.h"

#include "platform/sys/sizesignal.h"

int main(int argc, char** argv) {
    SizeSignal_Ignore();
    Error_SetHandler(LbrConv_Report);
    return LbrConv_Main(argc, argv);
}
