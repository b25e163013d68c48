// The DOS builds' serial network driver: the line routines on the UARTs (NetComDos_Init in
// dos/netdos.h installs them under the serial driver).
#pragma once
#include "net/netcom.h"
#include "platform/vdos/dpmi.h"

// The line routines themselves (the serial driver's, and tests').
const NetComLine* NetComDos_Line();

// The interrupt routine a port runs with: by FIFO, flow control and port (0..3).
vdos::PmHandler NetComDos_Routine(bool fifo, bool flow, int com);
