// The name counter of the accelerated renderer's own textures, and their upload.
#include "render/texnames.h"

#include "render/frame.h"

#include <GL/gl.h>

namespace {
// Names handed out so far; the game thread alone draws and loads.
TexID g_counter = 0;
} // namespace

void NextID(TexID& slot) {
    if (slot == 0) {
        slot = ++g_counter;
    }
}

void KUV2_UploadTexture(TexID& slot, int w, int h, int internalFormat, int format, int wrap,
                        const void* pixels) {
    NextID(slot);
    if (!KUV2_GLReady()) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, slot);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, GLenum(format), GL_UNSIGNED_BYTE, pixels);
}
