// LbrConv's program entry: fatal reports printed the tool's way, then the converter.
#include "tools/lbrconv/lbrconv.h"

int main(int argc, char** argv) {
    Error_SetHandler(LbrConv_Report);
    return LbrConv_Main(argc, argv);
}
