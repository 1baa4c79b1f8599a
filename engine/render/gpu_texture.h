// GPU textures: the GPUTexture object (surface format, size, optional CPU
// copy of its pixels, optional encoded source image) whose OpenGL texture is
// made lazily on first use, CPU mipmaps, multisampled render targets with a
// depth-stencil buffer, the eight sampler stages, the render-target stack,
// and the two textures the renderer makes for itself (the 16 x 16 white
// stage default and the window-sized ScreenTexture).
// Rows are stored top row first and drawn that way: the context's clip
// origin is the upper left (os_gl.h), so row 0 is the top everywhere except
// in the window's own framebuffer, which presentation flips.
// Invariant: flag kTexDeviceMade follows whether the device texture exists;
// a render target on the stack is never also bound for sampling.
// Main thread only.
// May call: the display (device, AA level, max size), the render state
// manager, the vertex batch, the debug console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Surface formats.
enum SurfaceFormat : int32_t {
    kFormatRGBA8 = 6,
    kFormatR16F = 9,
    kFormatR32F = 10,
    kFormatRGBA4 = 11,
    kFormatR8 = 12,
    kFormatRG8 = 13,
    kFormatRGBA16F = 14,
    kFormatRGBA32F = 15,
};

// GPUTexture flags.
enum : uint32_t {
    kTexKeepFullSize = 0x2,
    kTexWantsMipmaps = 0x10,
    kTexDeviceMade = 0x80,
    kTexKeptByFlush = 0x100,
    kTexHasDepth = 0x200,
};
// GPUTexture_Create flags.
enum : uint32_t {
    kCreateRenderTarget = 0x2,
    kCreateDepth = 0x4,
    kCreateMipmaps = 0x20,
    kCreateKept = 0x40,
};
// GPUTextureDevice::deviceFlags.
enum : uint32_t {
    kDevUnresolved = 1,
    kDevMultisampled = 2,
    kDevCanMip = 4,
    kDevMipsMade = 8,
};

struct FreeDeleter {
    void operator()(void* p) const;
};

// A block of pixels from the C allocator (read-back results).
using PixelBlock = std::unique_ptr<uint8_t[], FreeDeleter>;

struct GPUTextureDevice {
    unsigned texture = 0;      // sampled texture (the resolve target when multisampled)
    unsigned msaaColour = 0;   // multisampled colour renderbuffer, render targets only
    unsigned depth = 0;        // depth-stencil renderbuffer
    unsigned msaaFbo = 0;      // framebuffers used to resolve msaaColour into texture
    unsigned resolveFbo = 0;
    int32_t levels = 1;
    int32_t samples = 0;
    uint32_t deviceFlags = 0;
};

struct GPUTexture {
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLimit = 0;
    int32_t ownerId = -1;
    uint32_t flags = 0;
    bool renderTarget = false;
    std::unique_ptr<GPUTextureDevice> device;
    std::unique_ptr<uint8_t[], FreeDeleter> cpuPixels;
    const uint8_t* sourceImage = nullptr;
    size_t sourceSize = 0;
    bool ownsSource = false;
    GPUTexture* next = nullptr;

    // The pixels of a rectangle, top row first, rows packed, in the
    // texture's format; the parts off the texture are 0. Null when nothing
    // of it lies on the texture, without a device texture, or when the
    // block cannot be had (read_back.cpp).
    PixelBlock ReadPixelsEx(int32_t x, int32_t y, int32_t width, int32_t height);
    PixelBlock ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height);
};

struct TextureDescriptor {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t format = 0;
};

// Bytes per pixel of a surface format (1 for an unknown one).
int32_t Surface_FormatPixelSize(int32_t format);
bool Surface_FormatKnown(int32_t format);
// The GL pixel format and type a surface format's pixels travel in (the
// internal format when wanted); false for a format without one.
bool Surface_FormatGL(int32_t format, unsigned* internalFormat, unsigned* pixelFormat, unsigned* pixelType);

GPUTexture* GPUTexture_Create(int32_t width, int32_t height, int32_t mipLimit, uint32_t createFlags, int32_t format);
GPUTexture* GPUTexture_CreateFromPixels(const void* pixels, size_t byteCount, int32_t width, int32_t height,
                                        TextureDescriptor* descriptor, int32_t format);
// An object for an encoded image: "RAW " blocks here; the other formats'
// size readers come with the image decoders. Null for an unknown or a
// truncated image. The bytes must outlive the object unless copied.
GPUTexture* GPUTexture_CreateFromImage(const void* bytes, size_t byteCount, TextureDescriptor* descriptor,
                                       bool scalable);
bool Graphics_CopySurface(GPUTexture* texture, int32_t width, int32_t height, const void* pixels, size_t byteCount,
                          int32_t format);
// Mip mode: 0 off, 1 on, 2 textures wanting mipmaps, -1 keep what was made.
void GPUTexture_EnsureDeviceTexture(GPUTexture* texture, bool resolve, int32_t mipMode);
void GPUTexture_Prepare(GPUTexture* texture);
void SetupD3DTexture(GPUTexture* texture, int32_t mipMode);
void GPUTexture_FreeDeviceTexture(GPUTexture* texture);
void GPUTexture_ReleaseResources(GPUTexture* texture);
void GPUTexture_FlushAll(bool force);
// Makes a render target's device objects now; false when the device made
// none or cannot render to them (an incomplete framebuffer).
bool GPUTexture_MakeTarget(GPUTexture* texture);
// False (and the texture kept) while it is a colour target.
bool GPUTexture_Delete(GPUTexture* texture);
int32_t GPUTexture_LiveCount();

void Graphics_SetTexture(int32_t stage, GPUTexture* texture);
void Graphics_BindTexture(int32_t stage, GPUTexture* texture, bool force);
void Graphics_ResetTextureStages();
GPUTexture* Graphics_StageTexture(int32_t stage);
// Binds texture to the GL texture unit of the stage without touching the
// stage records (for the batch's own use when presenting).
int32_t GPUTexture_SwapsThisFrame();

bool RenderTarget_Push();
bool RenderTarget_Pop();
bool RenderTarget_Set(int32_t slot, GPUTexture* texture);
void RenderTarget_Apply();
int32_t RenderTarget_Level();
GPUTexture* RenderTarget_Get(int32_t slot);
// The size of the current target level (the window's drawable without one).
void RenderTarget_Size(int32_t* width, int32_t* height);

void GPUTexture_SetMaxSize();
int32_t GPUTexture_MaxSize();
void GPUTexture_CreateDefaults();
void GPUTexture_FreeDefaults();
void GPUTexture_RecreateScreenTexture();
GPUTexture* GPUTexture_White();
GPUTexture* GPUTexture_Screen();
// Frees every GL object of every texture without GL calls (a lost context).
void GPUTexture_ForgetAllDeviceObjects();
// Framebuffer object the render-target stack draws through.
unsigned RenderTarget_Framebuffer();
void RenderTarget_ReleaseDeviceObjects();

// The debug level for texture messages (0: none).
extern int32_t TextureDebugLevel;
