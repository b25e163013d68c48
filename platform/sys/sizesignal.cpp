// The file-size limit met as a failed write: see sizesignal.h.
#include "platform/sys/sizesignal.h"

#include <csignal>

void SizeSignal_Ignore() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}
