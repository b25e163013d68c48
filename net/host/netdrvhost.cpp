// The Windows builds' drivers as the program's own: the serial ports, IPX and UDP over WinSock.
#include "net/net.h"
#include "net/netcom.h"

const NetDriverSet* NetDrv_ProgramDrivers() {
    static constexpr NetDriverSet kWindowsDrivers = {
        .InitCom = NetCom_Init, .InitIpx = NetIPX_Init, .InitUdp = NetUDP_Init, .winsock = true};
    return &kWindowsDrivers;
}
