// Texture formats, image upload and the cache of video textures.
#include "glwrap/glcontext.h"

namespace {

HRESULT CountFormat(DDSURFACEDESC* d, void* counts) {
    auto* n = static_cast<int*>(counts);
    const DDPIXELFORMAT& f = d->ddpfPixelFormat;
    if ((f.dwFlags & DDPF_RGB) && f.dwRGBBitCount >= 8) {
        ++n[(f.dwFlags & DDPF_ALPHAPIXELS) ? 1 : 0];
    }
    return D3DENUMRET_OK;
}

} // namespace

// Placeholder until the format table is built: a device must offer RGB formats with and without alpha.
bool GLW_ChooseTexFormats() {
    int counts[2] = {0, 0};
    return GLW_Ctx.device->EnumTextureFormats(CountFormat, counts) == D3D_OK && counts[0] > 0 &&
           counts[1] > 0;
}

// Placeholder until upload is built.
void GLAPIENTRY glTexImage2D(GLenum /*target*/, GLint /*level*/, GLint /*internalFormat*/, GLsizei /*width*/,
                             GLsizei /*height*/, GLint /*border*/, GLenum /*format*/, GLenum /*type*/,
                             const GLvoid* /*pixels*/) {}
