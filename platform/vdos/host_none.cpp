// A build without a window system: every machine runs headless.
#include "platform/vdos/vdosint.h"

namespace vdos {
const HostOps* WindowHost() {
    return nullptr;
}
} // namespace vdos
