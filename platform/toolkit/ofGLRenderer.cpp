/*
 * Draws the toolkit's 2D shapes, images and clears with immediate-mode OpenGL, in window pixels
 * with the origin at the top left. beginFrame sets the projection and, where the GL has
 * framebuffer objects, sends drawing into an offscreen colour renderbuffer the size of the window;
 * endFrame blits that into the window's back buffer, and readPixels reads from whichever target
 * holds the frame. Each draw call first sets blending, smoothing and line width from the style,
 * then emits one glBegin/glEnd batch with the colour inside it. Filled polygons go through the GLU
 * tessellator, circles reuse a cached sine and cosine table, and images reuse one texture, all
 * kept until releaseGL.
 */
#include "ofGLRenderer.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "ofGraphics.h"

namespace {

// Smallest power of two not below v: 300 gives 512, 256 stays 256, and any v of 1 or less gives 1.
int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// GLU's tessellator turns any simple or self-crossing polygon into triangles (odd
// winding: a star's points are in, its centre too). Crossings need new vertices,
// which live until the polygon is drawn.
struct Tessellation {
    // A deque rather than a vector: push_back at the end leaves earlier elements in place, so the
    // pointers that tessCombine hands back stay valid while later crossings add more.
    std::deque<GLdouble> extra;
    ofColor color;
};

// The colour goes inside glBegin as a vertex's colour: set between primitives, a new
// colour makes Mesa end its batch, and a software GL then pays a whole draw per shape
// (a fifth of a millisecond each, tens of milliseconds for a table full of fingers).
void beginWithColour(GLenum mode, const ofColor& c) {
    glBegin(mode);
    glColor4ub(c.r, c.g, c.b, c.a);
}

// The tessellator passes back the data given to gluTessBeginPolygon, so each primitive it emits
// starts with the polygon's colour.
void GLAPIENTRY tessBegin(GLenum mode, void* data) { beginWithColour(mode, static_cast<Tessellation*>(data)->color); }
void GLAPIENTRY tessEnd() { glEnd(); }
void GLAPIENTRY tessVertex(void* vertex) { glVertex3dv(static_cast<const GLdouble*>(vertex)); }
// Called where edges cross: the new point's three coordinates are appended to extra, and the
// address of the first becomes the vertex that the tessellator later passes to tessVertex. The
// weights and neighbours go unused because a vertex here carries only a position.
void GLAPIENTRY tessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
    auto* t = static_cast<Tessellation*>(data);
    for (int i = 0; i < 3; i++) t->extra.push_back(coords[i]);
    *out = &t->extra[t->extra.size() - 3];
}
void GLAPIENTRY tessError(GLenum) {}

}  // namespace

// Returns whether drawing can go to the offscreen framebuffer at the current width and height;
// without GL 3.0 or ARB_framebuffer_object it returns false and frames go straight to the window.
// The names are generated once, so a resize from 640x480 to 800x600 only reallocates the
// renderbuffer's storage.
bool ofGLRenderer::prepareFramebuffer() {
    if (!GLEW_VERSION_3_0 && !GLEW_ARB_framebuffer_object) return false;
    if (framebuffer && framebufferWidth == width && framebufferHeight == height) return true;
    if (!framebuffer) {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colourbuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colourbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourbuffer);
    // The status is checked while the framebuffer is bound; binding 0 afterwards keeps anything
    // from drawing into it until beginFrame binds it.
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    framebufferWidth = width;
    framebufferHeight = height;
    return complete;
}

// Needs the GL context current, as it is when the runner calls this at exit. Zeroed names and
// sizes make the next frame or image create the objects afresh.
void ofGLRenderer::releaseGL() {
    if (framebuffer) {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colourbuffer);
        framebuffer = colourbuffer = 0;
        framebufferWidth = framebufferHeight = 0;
    }
    if (texture) {
        glDeleteTextures(1, &texture);
        texture = 0;
        textureWidth = textureHeight = 0;
    }
}

// Every frame starts here: the window's size becomes the drawing size and the framebuffer's size.
void ofGLRenderer::beginFrame(int windowWidth, int windowHeight) {
    width = windowWidth;
    height = windowHeight;
    // inFrame tells readPixels whether the frame being drawn is the one to read.
    inFrame = true;
    offscreen = prepareFramebuffer();
    if (offscreen) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With height at the bottom and 0 at the top, one unit is one pixel and y grows downward, so
    // (0,0) is the top-left corner.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

// Copies the offscreen frame pixel for pixel into the window's back buffer, which the runner then
// swaps; without an offscreen target the frame is already there.
void ofGLRenderer::endFrame() {
    inFrame = false;
    if (!offscreen) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binding 0 to both read and draw targets leaves the default framebuffer in place for anything
    // drawn outside a frame.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Runs before each draw. Triangle shapes pass lines as false, so smoothing never applies to them,
// and the line width, which they build into their geometry, is not set.
void ofGLRenderer::apply(const ofDrawStyle& style, bool lines) {
    // Smoothed lines blend their edge coverage, so they need blending even when it is off.
    bool smooth = lines && style.smoothing;
    if (style.alphaBlending || smooth) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (smooth) {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    } else {
        glDisable(GL_LINE_SMOOTH);
    }
    if (lines) glLineWidth(style.lineWidth);
}

void ofGLRenderer::clear(const ofColor& background) {
    glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, background.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The unnamed third argument is a z coordinate that this 2D drawing ignores. A fill is a triangle
// fan around the centre; an outline is a strip between two radii.
void ofGLRenderer::drawCircle(float x, float y, float, float radius, const ofDrawStyle& style) {
    if (!style.fill && !outlined(style)) return;
    int n = style.circleResolution;
    // The unit circle's cosines and sines are computed only when the resolution changes: at 4 the
    // table holds (1,0), (0,1), (-1,0), (0,-1), and later circles at 4 only scale and shift it.
    if (n != circleTableResolution) {
        circleTable.resize(size_t(n) * 2);
        for (int i = 0; i < n; i++) {
            double a = 2 * M_PI * i / n;
            circleTable[size_t(i) * 2] = float(std::cos(a));
            circleTable[size_t(i) * 2 + 1] = float(std::sin(a));
        }
        circleTableResolution = n;
    }
    const float* unit = circleTable.data();
    apply(style, false);
    if (style.fill) {
        beginWithColour(GL_TRIANGLE_FAN, style.color);
        glVertex2f(x, y);
        // i runs up to n inclusive and i % n wraps the last point onto the first, closing the fan
        // without a gap.
        for (int i = 0; i <= n; i++) glVertex2f(x + radius * unit[(i % n) * 2], y + radius * unit[(i % n) * 2 + 1]);
        glEnd();
        return;
    }
    // An outline is a ring of triangles centred on the circle: wide GL lines would leave
    // notches at every corner.
    float inner = std::max(0.0f, radius - style.lineWidth / 2), outer = radius + style.lineWidth / 2;
    beginWithColour(GL_TRIANGLE_STRIP, style.color);
    for (int i = 0; i <= n; i++) {
        float c = unit[(i % n) * 2], s = unit[(i % n) * 2 + 1];
        glVertex2f(x + outer * c, y + outer * s);
        glVertex2f(x + inner * c, y + inner * s);
    }
    glEnd();
}

// Fills with a fan of the four corners; outlines with a strip between an outer and an inner
// rectangle.
void ofGLRenderer::drawRect(float x, float y, float w, float h, const ofDrawStyle& style) {
    if (!style.fill && !outlined(style)) return;
    apply(style, false);
    if (style.fill) {
        beginWithColour(GL_TRIANGLE_FAN, style.color);
        glVertex2f(x, y);
        glVertex2f(x + w, y);
        glVertex2f(x + w, y + h);
        glVertex2f(x, y + h);
        glEnd();
        return;
    }
    // A frame centred on the edges, with square corners.
    float x0 = std::min(x, x + w), x1 = std::max(x, x + w), y0 = std::min(y, y + h), y1 = std::max(y, y + h);
    float d = style.lineWidth / 2;
    const float outer[4][2] = {{x0 - d, y0 - d}, {x1 + d, y0 - d}, {x1 + d, y1 + d}, {x0 - d, y1 + d}};
    // A line wider than the rectangle fills it.
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Example: edges at x 10 and 30 with line width 4 give d 2, outer 8 to 32 and inner 12 to 28.
    // At line width 30, d is 15 and both inner edges clamp to the centre 20, leaving a solid block
    // from -5 to 45.
    float ix0 = std::min(x0 + d, cx), ix1 = std::max(x1 - d, cx), iy0 = std::min(y0 + d, cy),
          iy1 = std::max(y1 - d, cy);
    const float inner[4][2] = {{ix0, iy0}, {ix1, iy0}, {ix1, iy1}, {ix0, iy1}};
    beginWithColour(GL_TRIANGLE_STRIP, style.color);
    // Five pairs, the fifth repeating the first, close the strip at the top-left corner.
    for (int i = 0; i <= 4; i++) {
        glVertex2fv(outer[i % 4]);
        glVertex2fv(inner[i % 4]);
    }
    glEnd();
}

// A width of 0 or less draws nothing. The line is a single GL line, so its width and smoothing
// come from apply with lines set.
void ofGLRenderer::drawLine(const ofVec3f& a, const ofVec3f& b, const ofDrawStyle& style) {
    if (style.lineWidth <= 0) return;
    apply(style, true);
    beginWithColour(GL_LINES, style.color);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, b.y);
    glEnd();
}

// A filled style ignores the line settings and goes through the tessellator. Otherwise the outline
// is a GL line loop when closed or a strip when open, and nothing is drawn when outlined rejects
// the style.
void ofGLRenderer::drawShape(const std::vector<ofVec3f>& vertices, bool close, const ofDrawStyle& style) {
    if (style.fill) {
        apply(style, false);
        fillPolygon(vertices, style.color);
        return;
    }
    if (!outlined(style)) return;
    apply(style, true);
    beginWithColour(close ? GL_LINE_LOOP : GL_LINE_STRIP, style.color);
    for (const ofVec3f& v : vertices) glVertex2f(v.x, v.y);
    glEnd();
}

// Fewer than three vertices enclose no area and draw nothing. The callbacks emit the triangles
// themselves during gluTessEndPolygon.
void ofGLRenderer::fillPolygon(const std::vector<ofVec3f>& vertices, const ofColor& color) {
    if (vertices.size() < 3) return;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return;
    Tessellation t;
    t.color = color;
    // The coordinates are copied into doubles, reserved up front so the buffer never moves. The
    // tessellator keeps the addresses given to gluTessVertex until gluTessEndPolygon and passes
    // the second one back to tessVertex as the vertex.
    std::vector<GLdouble> coords;
    coords.reserve(vertices.size() * 3);
    for (const ofVec3f& v : vertices) {
        coords.push_back(v.x);
        coords.push_back(v.y);
        coords.push_back(0);
    }
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(tessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(tessEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(tessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(tessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<Callback>(tessError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // A normal along z tells the tessellator the flat polygon's plane, so it does not have to work
    // it out.
    gluTessNormal(tess, 0, 0, 1);
    // &t reaches tessBegin and tessCombine as their data. t must outlive gluTessEndPolygon, where
    // they run.
    gluTessBeginPolygon(tess, &t);
    gluTessBeginContour(tess);
    for (size_t i = 0; i < vertices.size(); i++) gluTessVertex(tess, &coords[i * 3], &coords[i * 3]);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
}

// Uploads the RGBA bytes into the one reused texture and draws it as a quad of w by h from (x,y).
// GL_MODULATE tints it with the style's colour, and white leaves it unchanged. A size that is not
// positive, or fewer bytes than width times height times 4, draws nothing.
void ofGLRenderer::drawImage(const std::vector<uint8_t>& rgba, int pixelWidth, int pixelHeight, float x, float y,
                             float w, float h, const ofDrawStyle& style) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || rgba.size() < size_t(pixelWidth) * pixelHeight * 4) return;
    // Power-of-two textures when asked for, or when the GL can do no other.
    bool powerOfTwo = !ofGetUsingArbTex() || !GLEW_ARB_texture_non_power_of_two;
    int tw = powerOfTwo ? nextPowerOfTwo(pixelWidth) : pixelWidth;
    int th = powerOfTwo ? nextPowerOfTwo(pixelHeight) : pixelHeight;
    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage is reallocated only when the texture's size changes. An image of another pixel size
    // that needs the same power-of-two size reuses it, and only its top-left part is replaced.
    if (tw != textureWidth || th != textureHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        textureWidth = tw;
        textureHeight = th;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixelWidth, pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    apply(style, false);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Texture coordinates cover just the image's part: 300 by 200 pixels in a 512 by 256 texture
    // give u 0.586 and v 0.781.
    float u = float(pixelWidth) / float(tw);
    float v = float(pixelHeight) / float(th);
    // Byte row 0 sits at texture coordinate 0 and is drawn at y, which is the top under the
    // downward projection.
    beginWithColour(GL_TRIANGLE_FAN, style.color);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(u, 0);
    glVertex2f(x + w, y);
    glTexCoord2f(u, v);
    glVertex2f(x + w, y + h);
    glTexCoord2f(0, v);
    glVertex2f(x, y + h);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// Copies a w by h rectangle, in window pixels from the top left, into rgb as tightly packed RGB
// rows, top row first. Returns false for an empty rectangle or when the renderer's width or height
// is not positive. A rectangle wholly outside the window returns true and all black.
bool ofGLRenderer::readPixels(int x, int y, int w, int h, std::vector<uint8_t>& rgb) {
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return false;
    rgb.assign(size_t(w) * h * 3, 0);
    // The part of the asked rectangle that lies in the window; the rest stays black.
    int x0 = std::max(x, 0), x1 = std::min(x + w, width);
    int y0 = std::max(y, 0), y1 = std::min(y + h, height);
    if (x0 >= x1 || y0 >= y1) return true;
    int cw = x1 - x0, ch = y1 - y0;
    std::vector<uint8_t> rows(size_t(cw) * ch * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (offscreen) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    } else {
        // Without a framebuffer of our own, the frame being drawn or the one shown.
        glReadBuffer(inFrame ? GL_BACK : GL_FRONT);
    }
    // GL counts rows from the bottom.
    glReadPixels(x0, height - y1, cw, ch, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // Within a frame, the offscreen framebuffer stays bound for the drawing still to come.
    if (offscreen && !inFrame) glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Rows are flipped into place, because GL's first row is the rectangle's bottom one. In the
    // example each row lands 10 pixels to the right in the output, past the black columns for x
    // -10 to -1.
    for (int r = 0; r < ch; r++) {
        const uint8_t* src = rows.data() + size_t(ch - 1 - r) * cw * 3;
        uint8_t* dst = rgb.data() + (size_t(y0 - y + r) * w + (x0 - x)) * 3;
        std::copy(src, src + size_t(cw) * 3, dst);
    }
    return true;
}
