#include "engine/render/read_back.h"

#include "engine/render/display.h"
#include "engine/render/matrix.h"
#include "engine/render/pixel_value.h"
#include "engine/render/quad_emitters.h"
#include "engine/render/render_state.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/rvalue.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Per surface format: 0 not probed yet, 1 usable as a target, -1 not.
std::array<int8_t, kFormatRGBA32F + 1> g_formatProbe{};

// Whether a framebuffer with a 1 x 1 texture of the format is complete.
bool ProbeRenderTarget(int32_t format)
{
    unsigned internal = 0;
    unsigned glFormat = 0;
    unsigned glType = 0;
    if (!Surface_FormatGL(format, &internal, &glFormat, &glType))
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previousTexture = 0;
    GLint previousFbo = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFbo);
    GLuint texture = 0;
    GLuint fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), 1, 1, 0, glFormat, glType, nullptr);
    bool complete = glGetError() == GL_NO_ERROR;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    complete = complete && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
    glDeleteFramebuffers(1, &fbo);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glDeleteTextures(1, &texture);
    return complete;
}

// One visible dimension: the part of [pos, pos + size) on [0, limit).
void ClipSpan(int32_t pos, int32_t size, int32_t limit, int32_t* start, int32_t* visible)
{
    *start = pos > 0 ? pos : 0;
    int64_t span = pos < 0 ? int64_t{size} + pos : size;
    if (*start + span > limit)
        span = int64_t{limit} - *start;
    *visible = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(span, std::numeric_limits<int32_t>::max()), -1));
}

// A framebuffer reading or writing the texture's level 0; 0 without one.
GLuint ReadFramebuffer(const GPUTexture* texture)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->device->texture, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &fbo);
        return 0;
    }
    return fbo;
}

// The texture's device texture made and resolved; false without one.
bool DeviceReady(GPUTexture* texture)
{
    if (texture == nullptr || !Display_HasDevice())
        return false;
    GPUTexture_EnsureDeviceTexture(texture, true, -1);
    return texture->device != nullptr && texture->device->texture != 0;
}

} // namespace

ReadBackClip ReadBack_Clip(int32_t x, int32_t y, int32_t width, int32_t height, int32_t texWidth, int32_t texHeight)
{
    ReadBackClip clip;
    ClipSpan(x, width, texWidth, &clip.left, &clip.width);
    ClipSpan(y, height, texHeight, &clip.top, &clip.height);
    return clip;
}

size_t ReadBack_ByteSize(int32_t width, int32_t height, int32_t bytesPerPixel)
{
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return 0;
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) *
                           static_cast<uint32_t>(bytesPerPixel);
    if (bytes > std::numeric_limits<size_t>::max())
        return 0;
    return static_cast<size_t>(bytes);
}

PixelBlock GPUTexture::ReadPixelsEx(int32_t x, int32_t y, int32_t w, int32_t h)
{
    VertexBatch_Flush();
    const ReadBackClip clip = ReadBack_Clip(x, y, w, h, width, height);
    if (clip.width <= 0 || clip.height <= 0)
        return nullptr;
    unsigned glFormat = 0;
    unsigned glType = 0;
    if (!Surface_FormatGL(format, nullptr, &glFormat, &glType) || !DeviceReady(this))
        return nullptr;
    const int32_t bpp = Surface_FormatPixelSize(format);
    const size_t bytes = ReadBack_ByteSize(w, h, bpp);
    const size_t visibleBytes = ReadBack_ByteSize(clip.width, clip.height, bpp);
    if (bytes == 0 || visibleBytes == 0)
        return nullptr;
    PixelBlock result(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    PixelBlock visible(static_cast<uint8_t*>(std::malloc(visibleBytes)));
    if (result == nullptr || visible == nullptr)
        return nullptr;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    const GLuint fbo = ReadFramebuffer(this);
    if (fbo == 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        return nullptr;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row 0 of a texture is its top row, so rows come top row first.
    glReadPixels(clip.left, clip.top, clip.width, clip.height, glFormat, glType, visible.get());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    const size_t rowBytes = ReadBack_ByteSize(w, 1, bpp);
    const size_t visibleRow = ReadBack_ByteSize(clip.width, 1, bpp);
    const size_t firstRow = y < 0 ? static_cast<size_t>(-int64_t{y}) : 0;
    const size_t firstColumn = x < 0 ? static_cast<size_t>(-int64_t{x}) * static_cast<size_t>(bpp) : 0;
    for (size_t i = 0; i < static_cast<size_t>(clip.height); ++i)
        std::memcpy(result.get() + (firstRow + i) * rowBytes + firstColumn, visible.get() + i * visibleRow, visibleRow);
    return result;
}

PixelBlock GPUTexture::ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h) { return ReadPixelsEx(x, y, w, h); }

void GPUTexture_WritePixels(const void* pixels, GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (pixels == nullptr || texture == nullptr)
        return;
    VertexBatch_Flush();
    const ReadBackClip clip = ReadBack_Clip(x, y, width, height, texture->width, texture->height);
    if (clip.width <= 0 || clip.height <= 0)
        return;
    unsigned glFormat = 0;
    unsigned glType = 0;
    if (!Surface_FormatGL(texture->format, nullptr, &glFormat, &glType) || !DeviceReady(texture))
        return;
    const int32_t bpp = Surface_FormatPixelSize(texture->format);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture->device->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto* source = static_cast<const uint8_t*>(pixels);
    if (x >= 0 && y >= 0 && clip.width == width && clip.height == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, glFormat, glType, source);
    } else {
        const size_t rowBytes = ReadBack_ByteSize(width, 1, bpp);
        const size_t firstRow = y < 0 ? static_cast<size_t>(-int64_t{y}) : 0;
        const size_t firstColumn = x < 0 ? static_cast<size_t>(-int64_t{x}) * static_cast<size_t>(bpp) : 0;
        for (int32_t i = 0; i < clip.height; ++i) {
            const uint8_t* row = source + (firstRow + static_cast<size_t>(i)) * rowBytes + firstColumn;
            glTexSubImage2D(GL_TEXTURE_2D, 0, clip.left, clip.top + i, clip.width, 1, glFormat, glType, row);
        }
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

PixelBlock Graphics_ReadScreenPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* format)
{
    VertexBatch_Flush();
    GPUTexture* screen = GPUTexture_Screen();
    if (format != nullptr && screen != nullptr)
        *format = screen->format;
    if (screen == nullptr)
        return nullptr;
    return screen->ReadPixelsEx(x, y, width, height);
}

bool Graphics_GetScreenPixel(int32_t x, int32_t y, RValue* out)
{
    int32_t format = kFormatRGBA8;
    const PixelBlock pixel = Graphics_ReadScreenPixels(x, y, 1, 1, &format);
    RValue_InitReal(out, 0.0);
    if (pixel == nullptr)
        return false;
    Pixel_ToValue(out, pixel.get(), format);
    if ((out->kind & kRValueKindMask) == VALUE_REAL) {
        // A colour word with alpha on top stays positive.
        const double truncated = std::trunc(out->real);
        const auto word = static_cast<uint32_t>(static_cast<int64_t>(
            std::isnan(truncated) ? 0.0 : std::clamp(truncated, -2147483648.0, 4294967295.0)));
        out->real = static_cast<double>(word);
    }
    return true;
}

void GPUTexture_DrawRegion(GPUTexture* destination, int32_t x, int32_t y, GPUTexture* source, int32_t sx, int32_t sy,
                           int32_t width, int32_t height)
{
    if (destination == nullptr || source == nullptr || source->width <= 0 || source->height <= 0 ||
        !Display_HasDevice())
        return;
    VertexBatch_Flush();
    Matrix view;
    Matrix projection;
    Matrix world;
    Matrix_Get(kMatrixView, &view);
    Matrix_Get(kMatrixProjection, &projection);
    Matrix_Get(kMatrixWorld, &world);
    const ViewArea area = View_GetArea();
    Graphics_SetView2D(0.0f, 0.0f, static_cast<float>(destination->width), static_cast<float>(destination->height), 0.0f);
    const Matrix identity = Matrix_Identity();
    Matrix_Set(kMatrixWorld, identity);
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    const float right = static_cast<float>(int64_t{x} + width);
    const float bottom = static_cast<float>(int64_t{y} + height);
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    const float sw = static_cast<float>(source->width);
    const float sh = static_cast<float>(source->height);
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Quad_EmitCorners(source, xs, ys, static_cast<float>(sx) / sw, static_cast<float>(sy) / sh,
                     static_cast<float>(int64_t{sx} + width) / sw, static_cast<float>(int64_t{sy} + height) / sh, white);
    VertexBatch_Flush();
    Matrix_SetWorldViewProj(&world, &view, &projection);
    View_SetArea(area);
    View_SetCullBounds(area.x, area.y, area.width, area.height, area.angle);
    const DeviceViewport viewport = Display_GetDeviceViewport();
    Graphics_SetDeviceViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

bool Graphics_IsSurfaceFormatSupported(int32_t format)
{
    if (!Display_HasDevice()) {
        switch (format) {
        case kFormatRGBA8:
        case kFormatR16F:
        case kFormatR32F:
        case kFormatR8:
        case kFormatRG8:
        case kFormatRGBA16F:
        case kFormatRGBA32F: return true;
        default: return false;
        }
    }
    if (format < kFormatRGBA8 || format > kFormatRGBA32F || !Surface_FormatKnown(format))
        return false;
    int8_t& probe = g_formatProbe[static_cast<size_t>(format)];
    if (probe == 0)
        probe = ProbeRenderTarget(format) ? 1 : -1;
    return probe > 0;
}

void Graphics_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!Display_HasDevice())
        return;
    VertexBatch_Flush();
    glScissor(x, y, std::max(width, 0), std::max(height, 0));
}
