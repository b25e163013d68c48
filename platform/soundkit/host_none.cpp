// A build without SDL: no host audio devices; the kit plays on its null device.
#include "platform/soundkit/kitint.h"

namespace soundkit {
namespace {
bool OpenOutput(const OutputFormat&, void (*)(uint8_t*, int)) {
    return false;
}
void Close() {}
bool HasCapture() {
    return false;
}
bool OpenCapture(uint32_t, void (*)(const uint8_t*, int)) {
    return false;
}
const HostAudio kNone = {
    .OpenOutput = OpenOutput,
    .CloseOutput = Close,
    .HasCapture = HasCapture,
    .OpenCapture = OpenCapture,
    .CloseCapture = Close,
};
} // namespace

const HostAudio& Host() {
    return kNone;
}
} // namespace soundkit
