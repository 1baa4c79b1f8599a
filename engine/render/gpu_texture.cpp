#include "engine/render/gpu_texture.h"

#include "engine/platform/console.h"
#include "engine/render/display.h"
#include "engine/render/image_decoders.h"
#include "engine/render/render_state.h"
#include "engine/render/vertex_batch.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

int32_t TextureDebugLevel = 0;

namespace {

constexpr int32_t kHardMaxSide = 16384;
constexpr int32_t kTargetLevels = 9;
constexpr int32_t kColourSlots = 4;

struct TargetLevel {
    GPUTexture* colour[kColourSlots] = {};
    GPUTexture* depth = nullptr;
};

struct TextureState {
    GPUTexture* list = nullptr;
    int32_t liveCount = 0;
    int32_t maxSide = 2048;
    GPUTexture* white = nullptr;
    GPUTexture* screen = nullptr;
    GPUTexture* stages[kTextureStageCount] = {};
    TargetLevel levels[kTargetLevels];
    int32_t top = 0;
    unsigned targetFbo = 0;
    int32_t swaps = 0;
};

TextureState g_tex;

struct GLFormat {
    GLenum internal;
    GLenum format;
    GLenum type;
};

// The block-compressed formats 1 to 5 (S3TC): bytes per 4 x 4 block, or 0.
int32_t CompressedBlockBytes(int32_t format)
{
    if (format < 1 || format > 5 || !epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"))
        return 0;
    return format <= 2 ? 8 : 16;
}

bool ToGL(int32_t format, GLFormat* out)
{
    switch (format) {
    case 1: case 2: *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE}; return CompressedBlockBytes(format) > 0;
    case 3: case 4: *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE}; return CompressedBlockBytes(format) > 0;
    case 5: *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE}; return CompressedBlockBytes(format) > 0;
    case kFormatRGBA8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
    case kFormatR16F: *out = {GL_R16F, GL_RED, GL_HALF_FLOAT}; return true;
    case kFormatR32F: *out = {GL_R32F, GL_RED, GL_FLOAT}; return true;
    case kFormatRGBA4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case kFormatR8: *out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE}; return true;
    case kFormatRG8: *out = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}; return true;
    case kFormatRGBA16F: *out = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}; return true;
    case kFormatRGBA32F: *out = {GL_RGBA32F, GL_RGBA, GL_FLOAT}; return true;
    default: return false;
    }
}

std::unique_ptr<uint8_t[], FreeDeleter> Allocate(size_t bytes)
{
    return std::unique_ptr<uint8_t[], FreeDeleter>(static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes)));
}

uint32_t RawHeaderWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void LinkTexture(GPUTexture* texture)
{
    texture->next = g_tex.list;
    g_tex.list = texture;
    ++g_tex.liveCount;
}

void UnlinkTexture(GPUTexture* texture)
{
    for (GPUTexture** link = &g_tex.list; *link != nullptr; link = &(*link)->next) {
        if (*link == texture) {
            *link = texture->next;
            --g_tex.liveCount;
            return;
        }
    }
}

bool IsRaw(const uint8_t* bytes, size_t size) { return size >= 4 && std::memcmp(bytes, "RAW ", 4) == 0; }

// The raw block's pixels when the block holds them all; null otherwise.
const uint8_t* RawPixels(const GPUTexture* texture)
{
    if (texture->sourceSize < 16)
        return nullptr;
    const uint64_t width = RawHeaderWord(texture->sourceImage + 4);
    const uint64_t height = RawHeaderWord(texture->sourceImage + 8);
    const uint64_t needed = 16 + width * height * static_cast<uint64_t>(Surface_FormatPixelSize(texture->format));
    return needed <= texture->sourceSize ? texture->sourceImage + 16 : nullptr;
}

// Pixels decoded from a texture's encoded source image, freed the way their
// decoder asks (the PNG reader keeps its own buffer).
struct DecodedPixels {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool fromPNGReader = false;

    bool Decode(const GPUTexture* texture)
    {
        const uint8_t* data = texture->sourceImage;
        const size_t size = texture->sourceSize;
        switch (Image_FormatOf(data, size)) {
        case ImageFormat::PNG:
            pixels = ReadPNG_Scaled(data, size, &width, &height, (texture->flags & kTexKeepFullSize) == 0);
            fromPNGReader = true;
            break;
        case ImageFormat::QOI: pixels = ReadQOI(data, size, &width, &height); break;
        case ImageFormat::GIF: pixels = ReadGIF(data, size, &width, &height, false, true); break;
        case ImageFormat::JPEG: pixels = ReadJPEG(data, size, &width, &height); break;
        default: break;
        }
        return pixels != nullptr;
    }
    ~DecodedPixels()
    {
        if (fromPNGReader)
            PNGReader_Free();
        else
            Image_FreePixels(pixels);
    }
};

// One halving step of an RGBA8 image (box filter; odd last row or column dropped).
void Halve(const uint8_t* source, int32_t width, int32_t height, uint8_t* out, int32_t* outWidth, int32_t* outHeight)
{
    const int32_t w = std::max(width / 2, 1);
    const int32_t h = std::max(height / 2, 1);
    if (width == 1 || height == 1) {
        const int32_t count = std::max(w, h);
        for (int32_t i = 0; i < count; ++i) {
            for (int c = 0; c < 4; ++c)
                out[i * 4 + c] = static_cast<uint8_t>((source[(2 * i) * 4 + c] + source[(2 * i + 1) * 4 + c]) >> 1);
        }
    } else {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* a = source + ((2 * y) * width + 2 * x) * 4;
                const uint8_t* b = a + 4;
                const uint8_t* c = a + width * 4;
                const uint8_t* d = c + 4;
                for (int k = 0; k < 4; ++k)
                    out[(y * w + x) * 4 + k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k]) >> 2);
            }
        }
    }
    *outWidth = w;
    *outHeight = h;
}

bool IsColourTarget(const GPUTexture* texture, int32_t upTo)
{
    for (int32_t level = 0; level <= upTo; ++level) {
        for (GPUTexture* slot : g_tex.levels[level].colour) {
            if (slot == texture)
                return true;
        }
    }
    return false;
}

void ForgetAsTarget(GPUTexture* texture)
{
    for (TargetLevel& level : g_tex.levels) {
        for (GPUTexture*& slot : level.colour) {
            if (slot == texture)
                slot = nullptr;
        }
        if (level.depth == texture)
            level.depth = nullptr;
    }
}

void Resolve(GPUTexture* texture)
{
    GPUTextureDevice* device = texture->device.get();
    if (device == nullptr || (device->deviceFlags & (kDevUnresolved | kDevMultisampled)) !=
                                 (kDevUnresolved | kDevMultisampled))
        return;
    GLint drawFbo = 0;
    GLint readFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device->msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device->resolveFbo);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, texture->width, texture->height, 0, 0, texture->width, texture->height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    device->deviceFlags &= ~kDevUnresolved;
}

void BindUnit(int32_t stage, GLuint texture)
{
    glActiveTexture(GL_TEXTURE0 + stage);
    glBindTexture(GL_TEXTURE_2D, texture);
    ++g_tex.swaps;
}

GLuint WhiteView()
{
    if (g_tex.white == nullptr)
        return 0;
    GPUTexture_EnsureDeviceTexture(g_tex.white, true, -1);
    return g_tex.white->device != nullptr ? g_tex.white->device->texture : 0;
}

GPUTexture* MakeScreenTexture()
{
    int32_t width = 0;
    int32_t height = 0;
    Display_GetBackBufferSize(&width, &height);
    GPUTexture* screen = GPUTexture_Create(std::max(width, 1), std::max(height, 1), 0,
                                           kCreateRenderTarget | kCreateDepth | kCreateKept, kFormatRGBA8);
    GPUTexture_EnsureDeviceTexture(screen, true, -1);
    return screen;
}

} // namespace

void FreeDeleter::operator()(void* p) const { std::free(p); }

int32_t Surface_FormatPixelSize(int32_t format)
{
    switch (format) {
    case kFormatRGBA8: case kFormatR32F: return 4;
    case kFormatR16F: case kFormatRGBA4: case kFormatRG8: return 2;
    case kFormatRGBA16F: return 8;
    case kFormatRGBA32F: return 16;
    default: return 1;
    }
}

bool Surface_FormatKnown(int32_t format)
{
    GLFormat unused;
    return ToGL(format, &unused);
}

GPUTexture* GPUTexture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t createFlags, int32_t format)
{
    auto texture = std::make_unique<GPUTexture>();
    texture->format = format;
    texture->mipLimit = mipLimit;
    texture->renderTarget = (createFlags & kCreateRenderTarget) != 0;
    if ((createFlags & kCreateMipmaps) != 0)
        texture->flags |= kTexWantsMipmaps;
    if ((createFlags & kCreateKept) != 0)
        texture->flags |= kTexKeptByFlush;
    if (texture->renderTarget && (createFlags & kCreateDepth) != 0)
        texture->flags |= kTexHasDepth;
    if (width > 0 && height > 0) {
        if (!texture->renderTarget) {
            width = std::min(width, g_tex.maxSide);
            height = std::min(height, g_tex.maxSide);
        }
        texture->width = width;
        texture->height = height;
        if (!texture->renderTarget) {
            const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) *
                                 static_cast<size_t>(Surface_FormatPixelSize(format));
            texture->cpuPixels = Allocate(bytes);
            if (texture->cpuPixels == nullptr)
                DebugConsole->Output("GPUTexture_Create - no memory for a %d x %d CPU copy\n", width, height);
        }
    }
    GPUTexture* raw = texture.release();
    LinkTexture(raw);
    return raw;
}

GPUTexture* GPUTexture_CreateFromPixels(const void* pixels, size_t byteCount, int32_t width, int32_t height,
                                        TextureDescriptor* descriptor, int32_t format)
{
    GPUTexture* texture = GPUTexture_Create(width, height, 0, 0, format);
    Graphics_CopySurface(texture, width, height, pixels, byteCount, format);
    if (descriptor != nullptr)
        *descriptor = TextureDescriptor{texture->width, texture->height, Surface_FormatPixelSize(format) * 8, format};
    return texture;
}

GPUTexture* GPUTexture_CreateFromImage(const void* bytes, size_t byteCount, TextureDescriptor* descriptor,
                                       bool scalable)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (data == nullptr || byteCount < 4)
        return nullptr;
    if (IsRaw(data, byteCount)) {
        if (byteCount < 16) {
            DebugConsole->Output("GPUTexture_CreateFromImage - RAW block of %zu bytes has no header\n", byteCount);
            return nullptr;
        }
        const uint32_t width = RawHeaderWord(data + 4);
        const uint32_t height = RawHeaderWord(data + 8);
        const uint32_t kind = RawHeaderWord(data + 12);
        const int32_t format = kind == 1 ? kFormatRGBA4 : kFormatRGBA8;
        const uint64_t needed = 16 + uint64_t{width} * height * static_cast<uint64_t>(Surface_FormatPixelSize(format));
        if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || needed > byteCount) {
            DebugConsole->Output("GPUTexture_CreateFromImage - RAW block of %u x %u needs %llu bytes, has %zu\n",
                                 width, height, static_cast<unsigned long long>(needed), byteCount);
            return nullptr;
        }
        auto texture = std::make_unique<GPUTexture>();
        texture->width = static_cast<int32_t>(width);
        texture->height = static_cast<int32_t>(height);
        texture->format = format;
        texture->sourceImage = data;
        texture->sourceSize = byteCount;
        if (descriptor != nullptr)
            *descriptor = TextureDescriptor{texture->width, texture->height, kind == 1 ? 16 : 32, format};
        GPUTexture* raw = texture.release();
        LinkTexture(raw);
        return raw;
    }
    if (Image_FormatOf(data, byteCount) == ImageFormat::Unknown)
        return nullptr;
    // Only the header is read here; the pixels are decoded when the device
    // texture is first made.
    auto texture = std::make_unique<GPUTexture>();
    texture->width = 1;
    texture->height = 1;
    texture->sourceImage = data;
    texture->sourceSize = byteCount;
    if (!scalable)
        texture->flags |= kTexKeepFullSize;
    int32_t width = 0;
    int32_t height = 0;
    if (Image_GetSize(data, byteCount, &width, &height) && width > 0 && height > 0) {
        texture->width = width;
        texture->height = height;
        texture->format = kFormatRGBA8;
    } else {
        DebugConsole->Output("an error occured\n");
    }
    if (descriptor != nullptr)
        *descriptor = TextureDescriptor{texture->width, texture->height, texture->format == kFormatRGBA8 ? 32 : 16,
                                        texture->format};
    GPUTexture* raw = texture.release();
    LinkTexture(raw);
    return raw;
}

bool Graphics_CopySurface(GPUTexture* texture, int32_t w, int32_t h, const void* pixels, size_t byteCount,
                          int32_t format)
{
    if (texture == nullptr)
        return false;
    const int32_t W = texture->width;
    const int32_t H = texture->height;
    if (W == 0 || H == 0 || w <= 0 || h <= 0)
        return true;
    if (format != texture->format) {
        DebugConsole->Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const size_t p = static_cast<size_t>(Surface_FormatPixelSize(format));
    const int32_t rows = std::min(H, h);
    if (pixels == nullptr || byteCount < p * static_cast<size_t>(rows) * static_cast<size_t>(w)) {
        DebugConsole->Output(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    if (texture->cpuPixels == nullptr)
        return false;
    const auto* source = static_cast<const uint8_t*>(pixels);
    uint8_t* dest = texture->cpuPixels.get();
    const size_t sourcePitch = static_cast<size_t>(w) * p;
    const size_t destPitch = static_cast<size_t>(W) * p;
    const size_t rowBytes = static_cast<size_t>(std::min(W, w)) * p;
    for (int32_t row = 0; row < rows; ++row) {
        std::memcpy(dest + row * destPitch, source + row * sourcePitch, rowBytes);
        if (w < W)
            std::memcpy(dest + row * destPitch + w * p, source + row * sourcePitch + (w - 1) * p, p);
    }
    if (h < H) {
        const size_t lastRowBytes = std::min(sourcePitch, destPitch);
        std::memcpy(dest + h * destPitch, source + (h - 1) * sourcePitch, lastRowBytes);
        if (w < W)
            std::memcpy(dest + h * destPitch + w * p, source + (h - 1) * sourcePitch + (w - 1) * p, p);
    }
    if (texture->device != nullptr && CompressedBlockBytes(format) > 0) {
        GPUTexture_FreeDeviceTexture(texture);  // made again from the CPU copy on its next use
    } else if (texture->device != nullptr && texture->device->texture != 0) {
        GLFormat gl;
        if (ToGL(format, &gl)) {
            glBindTexture(GL_TEXTURE_2D, texture->device->texture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, gl.format, gl.type, dest);
            // Unit 0's texture changed under the stage record: bind it again.
            Graphics_BindTexture(0, Graphics_StageTexture(0), true);
        }
    }
    return true;
}

void SetupD3DTexture(GPUTexture* texture, int32_t mipMode)
{
    const uint8_t* pixels = nullptr;
    int32_t width = texture->width;
    int32_t height = texture->height;
    const int32_t limit = std::min(kHardMaxSide, g_tex.maxSide);
    // An encoded image that no halving can bring within the limit is refused
    // before its pixels are decoded.
    const bool mayHalve = Image_FormatOf(texture->sourceImage, texture->sourceSize) == ImageFormat::PNG &&
                          (texture->flags & kTexKeepFullSize) == 0 && g_TextureGlobalScale > 1;
    DecodedPixels decoded;
    if (texture->sourceImage == nullptr) {
        pixels = texture->cpuPixels.get();
    } else if (IsRaw(texture->sourceImage, texture->sourceSize)) {
        pixels = RawPixels(texture);
    } else if ((mayHalve || (width <= limit && height <= limit)) && decoded.Decode(texture)) {
        pixels = decoded.pixels;
        width = decoded.width;
        height = decoded.height;
    }
    if (width > limit || height > limit) {
        Display_ShowMessage("Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger "
                            "than the maximum allowable dimension (%d)\n",
                            texture->width, texture->height, limit);
        return;
    }
    GLFormat gl;
    if (!ToGL(texture->format, &gl) || width <= 0 || height <= 0) {
        if (texture->format != 0 && !Surface_FormatKnown(texture->format))
            DebugConsole->Output("SetupD3DTexture - surface format %d is not supported\n", texture->format);
        return;
    }
    auto device = std::make_unique<GPUTextureDevice>();
    if (texture->format == kFormatRGBA8 && !texture->renderTarget)
        device->deviceFlags |= kDevCanMip;
    int32_t levels = 1;
    if ((device->deviceFlags & kDevCanMip) != 0 &&
        (mipMode == 1 || (mipMode == 2 && (texture->flags & kTexWantsMipmaps) != 0))) {
        int32_t side = std::max(width, height);
        levels = 1;
        while (side > 1) {
            side >>= 1;
            ++levels;
        }
        if (texture->mipLimit > 0 && levels >= texture->mipLimit + 1)
            levels = texture->mipLimit + 1;
    }
    device->levels = levels;
    glGenTextures(1, &device->texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, device->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (const int32_t blockBytes = CompressedBlockBytes(texture->format); blockBytes > 0) {
        // The CPU copy holds one byte a pixel: its blocks are uploaded when
        // it holds all of them, otherwise the texture starts empty.
        const size_t blocks = static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4);
        const size_t bytes = blocks * static_cast<size_t>(blockBytes);
        const bool whole = pixels != nullptr && bytes <= static_cast<size_t>(width) * static_cast<size_t>(height);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, gl.internal, width, height, 0, static_cast<GLsizei>(bytes),
                               whole ? pixels : nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internal), width, height, 0, gl.format, gl.type, pixels);
    }
    HResult_CheckGL("GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    if (levels > 1 && pixels != nullptr) {
        std::vector<uint8_t> a(static_cast<size_t>(std::max(width / 2, 1)) * std::max(height / 2, 1) * 4);
        std::vector<uint8_t> b(a.size());
        const uint8_t* previous = pixels;
        int32_t w = width;
        int32_t h = height;
        uint8_t* out = a.data();
        for (int32_t level = 1; level < levels && !(w == 1 && h == 1); ++level) {
            int32_t nw = 0;
            int32_t nh = 0;
            Halve(previous, w, h, out, &nw, &nh);
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(gl.internal), nw, nh, 0, gl.format, gl.type, out);
            previous = out;
            out = out == a.data() ? b.data() : a.data();
            w = nw;
            h = nh;
        }
        device->deviceFlags |= kDevMipsMade;
    }
    if (texture->renderTarget) {
        const int32_t aa = Display_GetAALevel();
        const bool multisampled = aa > 0;
        GLint previousFbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
        glGenFramebuffers(1, &device->resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, device->resolveFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, device->texture, 0);
        if (multisampled) {
            device->samples = aa;
            glGenRenderbuffers(1, &device->msaaColour);
            glBindRenderbuffer(GL_RENDERBUFFER, device->msaaColour);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, aa, gl.internal, width, height);
            glGenFramebuffers(1, &device->msaaFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, device->msaaFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, device->msaaColour);
            device->deviceFlags |= kDevMultisampled;
        }
        if ((texture->flags & kTexHasDepth) != 0) {
            glGenRenderbuffers(1, &device->depth);
            glBindRenderbuffer(GL_RENDERBUFFER, device->depth);
            if (multisampled)
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, aa, GL_DEPTH24_STENCIL8, width, height);
            else
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
        HResult_CheckGL("GR_D3D_Device->CreateRenderTargetView", __FILE__, __LINE__);
    }
    texture->device = std::move(device);
    if ((texture->flags & kTexDeviceMade) == 0) {
        texture->flags |= kTexDeviceMade;
        if (TextureDebugLevel > 0)
            DebugConsole->Output("Texture #%d unpacked (%d x %d)\n", texture->ownerId, width, height);
    }
    // The texture unit 0 binding was borrowed: give the stage its texture back.
    const GPUTexture* stage0 = g_tex.stages[0];
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, stage0 != nullptr && stage0->device != nullptr ? stage0->device->texture : 0);
}

void GPUTexture_EnsureDeviceTexture(GPUTexture* texture, bool resolve, int32_t mipMode)
{
    if (texture == nullptr || !Display_HasDevice())
        return;
    bool remake = false;
    if (texture->device != nullptr) {
        const uint32_t flags = texture->device->deviceFlags;
        const bool made = (flags & kDevMipsMade) != 0;
        if (mipMode == 1)
            remake = (flags & kDevCanMip) != 0 && !made;
        else if (mipMode == 0)
            remake = made;
        else if (mipMode == 2)
            remake = made != ((texture->flags & kTexWantsMipmaps) != 0) && (flags & kDevCanMip) != 0;
    }
    if (remake)
        GPUTexture_FreeDeviceTexture(texture);
    if (texture->device == nullptr)
        SetupD3DTexture(texture, mipMode);
    if (resolve)
        Resolve(texture);
}

void GPUTexture_Prepare(GPUTexture* texture)
{
    GPUTexture_EnsureDeviceTexture(texture, true, static_cast<int32_t>(g_RenderStates.GetSamplerState(0, kSsMipEnable)));
}

void GPUTexture_FreeDeviceTexture(GPUTexture* texture)
{
    if (texture == nullptr || texture->device == nullptr)
        return;
    if ((texture->flags & kTexDeviceMade) != 0) {
        texture->flags &= ~kTexDeviceMade;
        if (TextureDebugLevel > 0)
            DebugConsole->Output("Texture #%d flushed\n", texture->ownerId);
    }
    GPUTextureDevice* device = texture->device.get();
    if (Display_HasDevice()) {
        for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
            if (g_tex.stages[stage] == texture)
                g_tex.stages[stage] = nullptr;
        }
        const GLuint framebuffers[] = {device->msaaFbo, device->resolveFbo};
        glDeleteFramebuffers(2, framebuffers);
        const GLuint renderbuffers[] = {device->msaaColour, device->depth};
        glDeleteRenderbuffers(2, renderbuffers);
        glDeleteTextures(1, &device->texture);
    }
    texture->device.reset();
}

void GPUTexture_ReleaseResources(GPUTexture* texture)
{
    VertexBatch_ForgetTexture(texture);
    ForgetAsTarget(texture);
    GPUTexture_FreeDeviceTexture(texture);
}

void GPUTexture_FlushAll(bool force)
{
    for (GPUTexture* texture = g_tex.list; texture != nullptr; texture = texture->next) {
        if (force || (texture->flags & kTexKeptByFlush) == 0)
            GPUTexture_ReleaseResources(texture);
    }
}

bool GPUTexture_Delete(GPUTexture* texture)
{
    if (texture == nullptr)
        return false;
    g_RenderStates.ForgetTexture(texture);
    VertexBatch_ForgetTexture(texture);
    if (texture != g_tex.screen && IsColourTarget(texture, g_tex.top)) {
        Display_ReportRuntimeError("Cannot free this surface - call surface_reset_target before calling surface_free\n");
        return false;
    }
    ForgetAsTarget(texture);
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        if (g_tex.stages[stage] == texture) {
            g_RenderStates.SetBoundTexture(stage, nullptr);
            Graphics_BindTexture(stage, nullptr, true);
        }
    }
    GPUTexture_FreeDeviceTexture(texture);
    if (texture == g_tex.white)
        g_tex.white = nullptr;
    if (texture == g_tex.screen)
        g_tex.screen = nullptr;
    UnlinkTexture(texture);
    std::unique_ptr<GPUTexture> owned(texture);
    if (owned->ownsSource)
        std::free(const_cast<uint8_t*>(owned->sourceImage));
    return true;
}

int32_t GPUTexture_LiveCount() { return g_tex.liveCount; }

void Graphics_SetTexture(int32_t stage, GPUTexture* texture)
{
    g_RenderStates.SetBoundTexture(stage, texture);
    Graphics_BindTexture(stage, texture, false);
}

void Graphics_BindTexture(int32_t stage, GPUTexture* texture, bool force)
{
    if (stage < 0 || stage >= kTextureStageCount)
        return;
    if (!force) {
        if (g_tex.stages[stage] == texture && texture != nullptr)
            return;
        if (g_tex.top > 0 && texture != nullptr) {
            const TargetLevel& level = g_tex.levels[g_tex.top];
            if (level.depth == texture) {
                DebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (const GPUTexture* slot : level.colour) {
                if (slot == texture) {
                    DebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
            }
        }
    }
    if (!Display_HasDevice())
        return;
    if (texture == nullptr) {
        g_tex.stages[stage] = nullptr;
        BindUnit(stage, WhiteView());
        return;
    }
    if (g_tex.stages[stage] == nullptr)
        StateManager_MarkDirty(kGroupSampler0 << stage);
    g_tex.stages[stage] = texture;
    GPUTexture_EnsureDeviceTexture(texture, true,
                                   static_cast<int32_t>(g_RenderStates.GetAppliedSamplerState(stage, kSsMipEnable)));
    if (texture->device != nullptr) {
        BindUnit(stage, texture->device->texture);
    } else {
        g_tex.stages[stage] = nullptr;
        BindUnit(stage, WhiteView());
    }
}

void Graphics_ResetTextureStages()
{
    if (!Display_HasDevice())
        return;
    const GLuint white = WhiteView();
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        g_tex.stages[stage] = nullptr;
        BindUnit(stage, white);
    }
}

GPUTexture* Graphics_StageTexture(int32_t stage)
{
    return stage >= 0 && stage < kTextureStageCount ? g_tex.stages[stage] : nullptr;
}

int32_t GPUTexture_SwapsThisFrame() { return g_tex.swaps; }

bool RenderTarget_Push()
{
    if (g_tex.top >= kTargetLevels - 1)
        return false;
    g_tex.levels[g_tex.top + 1] = g_tex.levels[g_tex.top];
    ++g_tex.top;
    return true;
}

bool RenderTarget_Pop()
{
    VertexBatch_Flush();
    if (g_tex.top > 0)
        --g_tex.top;
    RenderTarget_Apply();
    return true;
}

bool RenderTarget_Set(int32_t slot, GPUTexture* texture)
{
    VertexBatch_Flush();
    if (slot < 0 || slot >= kColourSlots)
        return false;
    g_tex.levels[g_tex.top].colour[slot] = texture;
    if (slot == 0)
        g_tex.levels[g_tex.top].depth = texture;
    RenderTarget_Apply();
    return true;
}

void RenderTarget_Apply()
{
    if (!Display_HasDevice())
        return;
    const TargetLevel& level = g_tex.levels[g_tex.top];
    GLenum buffers[kColourSlots] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    bool any = false;
    if (g_tex.targetFbo == 0)
        glGenFramebuffers(1, &g_tex.targetFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g_tex.targetFbo);
    for (int32_t slot = 0; slot < kColourSlots; ++slot) {
        GPUTexture* texture = level.colour[slot];
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + slot;
        if (texture != nullptr && texture->device == nullptr)
            GPUTexture_EnsureDeviceTexture(texture, false, -1);
        if (texture == nullptr || texture->device == nullptr) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
            continue;
        }
        GPUTextureDevice* device = texture->device.get();
        if ((device->deviceFlags & kDevMultisampled) != 0) {
            device->deviceFlags |= kDevUnresolved;
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, device->msaaColour);
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, device->texture, 0);
        }
        buffers[slot] = attachment;
        any = true;
        for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
            if (g_tex.stages[stage] == texture)
                Graphics_BindTexture(stage, nullptr, true);
        }
    }
    GPUTexture* depthTexture = level.depth;
    if (depthTexture != nullptr && depthTexture->device == nullptr)
        GPUTexture_EnsureDeviceTexture(depthTexture, false, -1);
    const GLuint depth = depthTexture != nullptr && depthTexture->device != nullptr ? depthTexture->device->depth : 0;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (!any && depth == 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glDrawBuffers(kColourSlots, buffers);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        HResult_Check(status, "GR_D3D_Context->OMSetRenderTargets", __FILE__, __LINE__);
}

int32_t RenderTarget_Level() { return g_tex.top; }

GPUTexture* RenderTarget_Get(int32_t slot)
{
    return slot >= 0 && slot < kColourSlots ? g_tex.levels[g_tex.top].colour[slot] : nullptr;
}

void RenderTarget_Size(int32_t* width, int32_t* height)
{
    const GPUTexture* first = g_tex.levels[g_tex.top].colour[0];
    if (first != nullptr) {
        *width = first->width;
        *height = first->height;
        return;
    }
    Display_GetBackBufferSize(width, height);
}

void GPUTexture_SetMaxSize()
{
    GLint size = 2048;
    if (Display_HasDevice())
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    g_tex.maxSide = std::min<int32_t>(size, kHardMaxSide);
}

int32_t GPUTexture_MaxSize() { return g_tex.maxSide; }

void GPUTexture_CreateDefaults()
{
    GPUTexture_FreeDefaults();
    std::vector<uint8_t> white(16 * 16 * 4, 0xFF);
    g_tex.white = GPUTexture_Create(16, 16, 1, 0, kFormatRGBA8);
    Graphics_CopySurface(g_tex.white, 16, 16, white.data(), white.size(), kFormatRGBA8);
    g_tex.screen = MakeScreenTexture();
}

void GPUTexture_FreeDefaults()
{
    for (int32_t level = 0; level < kTargetLevels; ++level)
        ForgetAsTarget(g_tex.screen);
    if (g_tex.white != nullptr)
        GPUTexture_Delete(g_tex.white);
    if (g_tex.screen != nullptr)
        GPUTexture_Delete(g_tex.screen);
    g_tex.white = nullptr;
    g_tex.screen = nullptr;
}

void GPUTexture_RecreateScreenTexture()
{
    if (g_tex.screen != nullptr) {
        ForgetAsTarget(g_tex.screen);
        GPUTexture_Delete(g_tex.screen);
    }
    g_tex.screen = MakeScreenTexture();
}

GPUTexture* GPUTexture_White() { return g_tex.white; }
GPUTexture* GPUTexture_Screen() { return g_tex.screen; }

void GPUTexture_ForgetAllDeviceObjects()
{
    for (GPUTexture* texture = g_tex.list; texture != nullptr; texture = texture->next) {
        if (texture->device != nullptr) {
            texture->device.reset();
            texture->flags &= ~kTexDeviceMade;
        }
    }
    for (GPUTexture*& stage : g_tex.stages)
        stage = nullptr;
    g_tex.targetFbo = 0;
}

unsigned RenderTarget_Framebuffer() { return g_tex.targetFbo; }

void RenderTarget_ReleaseDeviceObjects()
{
    if (g_tex.targetFbo != 0 && Display_HasDevice())
        glDeleteFramebuffers(1, &g_tex.targetFbo);
    g_tex.targetFbo = 0;
    for (TargetLevel& level : g_tex.levels)
        level = TargetLevel{};
    g_tex.top = 0;
}
