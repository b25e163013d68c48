// The GL subset demo: a checkered floor with pillars, seen in perspective, turning a little every
// frame, textured and fogged, drawn with the GL calls the game uses.
#include "tools/gldemo/gldemo.h"

#include "glwrap/glwgl.h"
#include "platform/sys/sysfile.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sets up a GL context on a device context, draws a checkered floor with a ring of pillars in
// immediate mode, reads the picture back and packs it as PPM. GlDemo_Open must succeed first,
// since the drawing and reading calls work on the context it makes current and take their size
// from the viewport it recorded. GlDemo_Run goes through the whole sequence without a window.
constexpr int32_t kTex = 64;

void UploadChecker() {
    std::vector<uint8_t> texels(kTex * kTex * 3);
    for (int32_t y = 0; y < kTex; ++y) {
        for (int32_t x = 0; x < kTex; ++x) {
            // Squares of 8 texels, so 8 by 8 of them: texel (8, 0) gives 1 + 0, odd, and is dark;
            // (8, 8) gives 2 and is light.
            bool light = ((x / 8) + (y / 8)) % 2 == 0;
            uint8_t* p = &texels[static_cast<size_t>(y * kTex + x) * 3];
            p[0] = light ? 230 : 60;
            p[1] = light ? 200 : 90;
            p[2] = light ? 120 : 40;
        }
    }
    glBindTexture(GL_TEXTURE_2D, 1);
    // Only level 0 is uploaded. The default minifying filter wants mipmaps, and without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTex, kTex, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
}

void Floor() {
    glBegin(GL_QUADS);
    // 20 by 20 quads of 4 units cover -40 to 40 on both axes, each carrying the texture once, so a
    // checker square is half a unit wide.
    for (int32_t z = -40; z < 40; z += 4) {
        for (int32_t x = -40; x < 40; x += 4) {
            float fx = static_cast<float>(x), fz = static_cast<float>(z);
            glTexCoord2f(0, 0);
            glVertex3f(fx, 0, fz + 4);
            glTexCoord2f(1, 0);
            glVertex3f(fx + 4, 0, fz + 4);
            glTexCoord2f(1, 1);
            glVertex3f(fx + 4, 0, fz);
            glTexCoord2f(0, 1);
            glVertex3f(fx, 0, fz);
        }
    }
    glEnd();
}

void Pillar(float x, float z) {
    const float h = 3.0f, r = 0.6f;
    // The first corner comes again at the end, so that the strip closes: five corner pairs make
    // four sides. There is no top or bottom face.
    const float corners[5][2] = {{-r, r}, {r, r}, {r, -r}, {-r, -r}, {-r, r}};
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < 5; ++i) {
        // Half the texture per side: s runs from 0 to 2 around the pillar and relies on GL's
        // default repeat wrapping past 1.
        glTexCoord2f(static_cast<float>(i) * 0.5f, 0);
        glVertex3f(x + corners[i][0], 0, z + corners[i][1]);
        glTexCoord2f(static_cast<float>(i) * 0.5f, 1);
        glVertex3f(x + corners[i][0], h, z + corners[i][1]);
    }
    glEnd();
}

void DrawFrame(int32_t width, int32_t height, int32_t frame) {
    glViewport(0, 0, width, height);
    // Clearing to the fog colour lets distant fogged geometry fade into the background.
    glClearColor(kGlDemoFog[0], kGlDemoFog[1], kGlDemoFog[2], 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 34 degrees is half the vertical view angle, so the whole is 68. At n = 0.25 top is about
    // 0.169, and at 640 by 480 the right edge is about 0.225.
    double aspect = static_cast<double>(width) / height, n = 0.25, top = n * std::tan(34.0 * M_PI / 180.0);
    glFrustum(-top * aspect, top * aspect, -top, top, n, 117.76);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Vertices are turned first and lowered after, as GL applies the last matrix call first. The
    // eye therefore stays 1.6 above the floor and seems to turn on the spot, 7 degrees a frame.
    glTranslatef(0, -1.6f, 0);
    glRotatef(static_cast<float>(frame) * 7.0f, 0, 1, 0);
    glColor3f(1, 1, 1);
    Floor();
    for (int i = 0; i < 8; ++i) {
        // 0.785 is about an eighth of a turn in radians, so eight pillars go once around a circle
        // of radius 8 centred at z = -6. The eye, at the origin, is inside it.
        float a = static_cast<float>(i) * 0.785f;
        Pillar(8.0f * std::cos(a), 8.0f * std::sin(a) - 6.0f);
    }
}

} // namespace

bool GlDemo_Open(HDC dc, GlDemoContext* context) {
    *context = GlDemoContext{};
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof(pfd));
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
    int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0 || !SetPixelFormat(dc, format, &pfd)) {
        return false;
    }
    HGLRC rc = wglCreateContext(dc);
    if (!rc) {
        return false;
    }
    // From here on a failure must also delete the context just made; the caller's record is still
    // empty then.
    if (!wglMakeCurrent(dc, rc)) {
        wglDeleteContext(rc);
        return false;
    }
    context->dc = dc;
    context->rc = rc;
    GLfloat viewport[4] = {};
    // A context's viewport starts at the size of its window when first made current, which is how
    // the drawable's size is learned here.
    glGetFloatv(GL_VIEWPORT, viewport);
    context->width = static_cast<int32_t>(viewport[2]);
    context->height = static_cast<int32_t>(viewport[3]);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glFogfv(GL_FOG_COLOR, std::array<GLfloat, 4>{kGlDemoFog[0], kGlDemoFog[1], kGlDemoFog[2], 1}.data());
    glFogf(GL_FOG_START, 2.0f);
    glFogf(GL_FOG_END, 30.0f);
    glEnable(GL_FOG);
    UploadChecker();
    return true;
}

void GlDemo_DrawFrame(const GlDemoContext& context, int32_t frame) {
    DrawFrame(context.width, context.height, frame);
    SwapBuffers(context.dc);
}

GlDemoFrame GlDemo_ReadFrame(const GlDemoContext& context) {
    GlDemoFrame out;
    out.width = context.width;
    out.height = context.height;
    // glReadPixels gives rows from the bottom; the image wants them from the top.
    std::vector<uint8_t> bottomUp(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    glReadPixels(0, 0, out.width, out.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    out.rgb.resize(bottomUp.size());
    size_t row = static_cast<size_t>(out.width) * 3;
    for (int32_t y = 0; y < out.height; ++y) {
        // Row y comes from row height - 1 - y: with 480 rows, the top row 0 is read from row 479.
        std::memcpy(&out.rgb[static_cast<size_t>(y) * row],
                    &bottomUp[static_cast<size_t>(out.height - 1 - y) * row], row);
    }
    // GL keeps an error flag until it is asked for, so a failure in earlier drawing calls empties
    // the frame too.
    if (glGetError() != GL_NO_ERROR) {
        return GlDemoFrame{};
    }
    return out;
}

void GlDemo_Close(GlDemoContext* context) {
    // An empty record is left alone, so closing after a failed open or closing twice does nothing.
    // The context is released before it is deleted.
    if (context->rc) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context->rc);
    }
    *context = GlDemoContext{};
}

GlDemoFrame GlDemo_Run(int32_t width, int32_t height, int32_t frames) {
    // Set before the context is opened, because GlDemo_Open takes the frame size from the viewport
    // it is given.
    GLW_SetHeadlessWindowSize(width, height);
    HDC dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x4B55));
    GlDemoContext context;
    if (!GlDemo_Open(dc, &context)) {
        return GlDemoFrame{};
    }
    for (int32_t f = 0; f < frames; ++f) {
        GlDemo_DrawFrame(context, f);
    }
    // Reading needs the context still current, so it comes before the close.
    GlDemoFrame out = GlDemo_ReadFrame(context);
    GlDemo_Close(&context);
    return out;
}

bool GlDemo_WritePpm(const std::string& path, const GlDemoFrame& frame) {
    const std::string header =
        "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    ppm.insert(ppm.end(), frame.rgb.begin(), frame.rgb.end());
    // saved as the game saves its files: whole or not at all, never through a link at the name
    return Sys_SaveWhole(path.c_str(), ppm.data(), ppm.size()) == 0;
}
