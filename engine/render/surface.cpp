// The surface registry, surface records and the application surface's size.
#include "engine/render/surface.h"

#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/surface_stack.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/runtime_error.h"

#include <unordered_map>

ApplicationSurface g_ApplicationSurface;

namespace {

struct SurfaceRegistry {
    std::unordered_map<int32_t, std::unique_ptr<SurfaceRecord>> records;
    int32_t nextId = 0;
    bool depth = true;
};

SurfaceRegistry& SurfaceRegistryState()
{
    static SurfaceRegistry registry;
    return registry;
}

bool IsTheApplicationSurface(int32_t id) { return id >= 0 && id == g_ApplicationSurface.surfaceId; }

int32_t NextFreeSurfaceId()
{
    SurfaceRegistry& registry = SurfaceRegistryState();
    while (Surface_Exists(registry.nextId))
        ++registry.nextId;
    return registry.nextId++;
}

void ForgetSurfaceRecord(int32_t id) { SurfaceRegistryState().records.erase(id); }

// A texture entry for a surface the device can render to, or -1.
int32_t MakeSurfaceTexture(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0 || !Surface_IsValidFormat(format))
        return -1;
    if (Display_HasDevice() && (width > GPUTexture_MaxSize() || height > GPUTexture_MaxSize()))
        return -1;
    Texture_SetSurfaceDepth(SurfaceRegistryState().depth);
    const int32_t textureId = Texture_CreateBlank(width, height, true, false, format);
    if (textureId < 0)
        return -1;
    if (Display_HasDevice() && !GPUTexture_MakeTarget(Texture_GetResource(textureId))) {
        Texture_Free(textureId);
        return -1;
    }
    return textureId;
}

} // namespace

int32_t Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format)
{
    SurfaceRecord* record = nullptr;
    if (id < 0) {
        id = NextFreeSurfaceId();
        auto made = std::make_unique<SurfaceRecord>();
        record = made.get();
        SurfaceRegistry_Insert(id, std::move(made));
    } else {
        record = Surface_Get(id);
        if (record == nullptr)
            return -1;
    }
    record->id = id;
    const int32_t textureId = MakeSurfaceTexture(width, height, format);
    if (textureId >= 0) {
        record->textureId = textureId;
        record->width = width;
        record->height = height;
        if (IsTheApplicationSurface(id)) {
            g_ApplicationSurface.width = width;
            g_ApplicationSurface.height = height;
        }
        return id;
    }
    if (IsTheApplicationSurface(id)) {
        g_ApplicationSurface.width = 1;
        g_ApplicationSurface.height = 1;
    }
    ForgetSurfaceRecord(id);
    return -1;
}

bool Surface_Exists(int32_t id) { return Surface_Get(id) != nullptr; }

SurfaceRecord* Surface_Get(int32_t id)
{
    const auto& records = SurfaceRegistryState().records;
    const auto found = records.find(id);
    return found != records.end() ? found->second.get() : nullptr;
}

int32_t Surface_GetWidth(int32_t id)
{
    if (IsTheApplicationSurface(id))
        return g_ApplicationSurface.width;
    const SurfaceRecord* record = Surface_Get(id);
    return record != nullptr ? record->width : -1;
}

int32_t Surface_GetHeight(int32_t id)
{
    if (IsTheApplicationSurface(id))
        return g_ApplicationSurface.height;
    const SurfaceRecord* record = Surface_Get(id);
    return record != nullptr ? record->height : -1;
}

int32_t Surface_GetTexture(int32_t id)
{
    const SurfaceRecord* record = Surface_Get(id);
    return record != nullptr ? record->textureId : -1;
}

GPUTexture* Surface_GetGPUTexture(int32_t id)
{
    const SurfaceRecord* record = Surface_Get(id);
    return record != nullptr && record->textureId >= 0 ? Texture_GetResource(record->textureId) : nullptr;
}

int32_t Surface_GetFormat(int32_t id)
{
    const GPUTexture* texture = Surface_GetGPUTexture(id);
    return texture != nullptr ? texture->format : 0;
}

bool Surface_IsValidFormat(int32_t format) { return format == kFormatRGBA8 || (format >= 9 && format <= 15); }

const char* Surface_FormatName(int32_t format)
{
    switch (format) {
    case kFormatRGBA8: return "surface_rgba8unorm";
    case kFormatR16F: return "surface_r16float";
    case kFormatR32F: return "surface_r32float";
    case kFormatRGBA4: return "surface_rgba4unorm";
    case kFormatR8: return "surface_r8unorm";
    case kFormatRG8: return "surface_rg8unorm";
    case kFormatRGBA16F: return "surface_rgba16float";
    case kFormatRGBA32F: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}

bool Surface_IsTarget(int32_t id)
{
    for (int32_t slot = 0; slot < kSurfaceTargetSlots; ++slot) {
        if (Surface_GetTargetSlot(slot) == id)
            return true;
    }
    for (int32_t i = 0; i < SurfaceStack_Depth(); ++i) {
        for (const int32_t saved : SurfaceStack_Entry(i)->targets) {
            if (saved == id)
                return true;
        }
    }
    return false;
}

SurfaceRecord* Surface_ReleaseTexture(int32_t id)
{
    SurfaceRecord* record = Surface_Get(id);
    if (record == nullptr)
        return nullptr;
    for (int32_t slot = 0; slot < kSurfaceTargetSlots; ++slot) {
        if (Surface_GetTargetSlot(slot) == id) {
            Surface_ResetTarget();
            break;
        }
    }
    Texture_Free(record->textureId);
    return record;
}

void Surface_Free(int32_t id, bool forced)
{
    if (IsTheApplicationSurface(id) && !forced)
        return;
    VertexBatch_Flush();
    if (Surface_ReleaseTexture(id) == nullptr)
        return;
    ForgetSurfaceRecord(id);
}

void Surface_FreeAll()
{
    // Textures still bound as targets could not be freed and would be left
    // on the render-target stack: every surface is about to go, so the stack
    // goes first.
    SurfaceStack_Unwind();
    VertexBatch_Flush();
    for (auto& [id, record] : SurfaceRegistryState().records) {
        if (record != nullptr)
            Texture_Free(record->textureId);
    }
    SurfaceRegistryState().records.clear();
    g_ApplicationSurface.surfaceId = kNoApplicationSurface;
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    if (Surface_IsTarget(id)) {
        ReportRuntimeErrorText("Surface in use via surface_set_target(). It can not be resized until it has been "
                               "removed from the surface stack.");
        return false;
    }
    VertexBatch_Flush();
    SurfaceRecord* record = Surface_ReleaseTexture(id);
    if (record == nullptr)
        return false;
    record->textureId = -1;
    record->width = 0;
    record->height = 0;
    if (IsTheApplicationSurface(id)) {
        g_ApplicationSurface.width = 1;
        g_ApplicationSurface.height = 1;
    }
    return Surface_Create(width, height, id, kFormatRGBA8) == id;
}

void SurfaceRegistry_Insert(int32_t id, std::unique_ptr<SurfaceRecord> record)
{
    SurfaceRegistryState().records[id] = std::move(record);
}

int32_t SurfaceRegistry_Count() { return static_cast<int32_t>(SurfaceRegistryState().records.size()); }

void Surface_SetDepthEnabled(bool enabled) { SurfaceRegistryState().depth = enabled; }

bool Surface_GetDepthEnabled() { return SurfaceRegistryState().depth; }

void Surface_ResetState()
{
    SurfaceRegistryState() = SurfaceRegistry{};
    SurfaceStack_Reset();
}
