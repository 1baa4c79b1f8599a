#include "engine/render/vertex_format.h"

#include <algorithm>
#include <list>
#include <memory>

namespace {

constexpr size_t kBucketCount = 128;

struct TypeInfo {
    uint32_t size;
    uint32_t components;
    uint32_t elementFormat;
};

constexpr TypeInfo kTypes[7] = {
    {0, 0, 2}, {4, 1, 41}, {8, 2, 16}, {12, 3, 6}, {16, 4, 2}, {4, 1, 28}, {4, 1, 30},
};

struct FormatNode {
    uint32_t key = 0;
    std::unique_ptr<VertexFormat> format;
};

struct FormatRegistry {
    std::list<FormatNode> buckets[kBucketCount];
    int32_t count = 0;
    const VertexFormat* cache = nullptr;
    uint32_t idCounter = 0;
    VertexFormatBuilder builder;
    std::unique_ptr<VertexFormat> building;
    VertexFormatDeleteHook deleteHook = nullptr;
};
FormatRegistry g_formats;

const TypeInfo& TypeRow(uint32_t type) { return type >= 1 && type <= 6 ? kTypes[type] : kTypes[0]; }

} // namespace

const VertexFormat* VertexFormat_Get(uint32_t handle)
{
    FormatRegistry& r = g_formats;
    if (r.cache != nullptr && r.cache->handle == handle)
        return r.cache;
    for (const FormatNode& node : r.buckets[handle & (kBucketCount - 1)]) {
        if (node.key == handle) {
            r.cache = node.format.get();
            return r.cache;
        }
    }
    r.cache = nullptr;
    return nullptr;
}

uint32_t VertexFormat_TypeSize(uint32_t type) { return TypeRow(type).size; }
uint32_t VertexFormat_TypeComponents(uint32_t type) { return TypeRow(type).components; }
uint32_t VertexFormat_TypeComponentSize(uint32_t type) { return type >= 1 && type <= 6 ? 4 : 0; }
uint32_t VertexFormat_TypeElementFormat(uint32_t type) { return TypeRow(type).elementFormat; }

void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit)
{
    if (format == nullptr)
        return;
    VertexFormatElement element;
    element.offset = static_cast<uint32_t>(format->stride);
    element.type = type;
    element.usage = usage;
    element.bit = bit;
    format->elements.push_back(element);
    format->elementMask |= bit;
    format->stride = static_cast<int32_t>(element.offset + VertexFormat_TypeSize(type));
    format->usageMask |= usage < 32 ? 1u << usage : 0;
}

void VertexFormat_BuildInputElements(VertexFormat* format)
{
    if (format == nullptr)
        return;
    format->inputElements.clear();
    for (size_t i = 0; i < format->elements.size(); ++i) {
        const VertexFormatElement& element = format->elements[i];
        VertexInputElement input;
        input.usage = element.usage;
        input.semanticIndex = static_cast<uint32_t>(
            std::count_if(format->elements.begin(), format->elements.begin() + static_cast<ptrdiff_t>(i),
                          [&](const VertexFormatElement& earlier) { return earlier.usage == element.usage; }));
        input.elementFormat = VertexFormat_TypeElementFormat(element.type);
        input.offset = element.offset;
        format->inputElements.push_back(input);
    }
}

void VertexFormat_FreeInputElements(VertexFormat* format)
{
    if (format != nullptr)
        format->inputElements.clear();
}

bool VertexFormat_Equals(const VertexFormat& a, const VertexFormat& b)
{
    if (a.elements.size() != b.elements.size())
        return false;
    for (size_t i = 0; i < a.elements.size(); ++i) {
        const VertexFormatElement& x = a.elements[i];
        const VertexFormatElement& y = b.elements[i];
        if (x.offset != y.offset || x.type != y.type || x.usage != y.usage || x.bit != y.bit)
            return false;
    }
    return true;
}

void VertexFormat_SwapEndian(const VertexFormat& format, uint8_t* data, int64_t count, int64_t offset, int64_t size,
                             bool wrap)
{
    const int64_t stride = format.stride;
    if (data == nullptr || (size < 0 && wrap) || stride <= 0 || count <= 0 || offset < 0)
        return;
    bool wrapping = false;
    if (size >= 0) {
        if (!wrap) {
            if (offset + count * stride > size)
                count = size > offset ? (size - offset) / stride : 0;
        } else {
            if (count * stride > size)
                count = size / stride;
            wrapping = offset + count * stride > size;
        }
    }
    if (wrapping && size == 0)
        return;
    int64_t vertex = wrapping ? offset % size : offset;
    for (int64_t v = 0; v < count; ++v, vertex += stride) {
        for (const VertexFormatElement& element : format.elements) {
            const uint32_t components = VertexFormat_TypeComponents(element.type);
            for (uint32_t c = 0; c < components; ++c) {
                const int64_t at = vertex + element.offset + 4 * int64_t{c};
                uint8_t* bytes[4];
                for (int b = 0; b < 4; ++b)
                    bytes[b] = wrapping ? &data[(at + b) % size] : &data[at + b];
                std::swap(*bytes[0], *bytes[3]);
                std::swap(*bytes[1], *bytes[2]);
            }
        }
    }
}

VertexFormatBuilder& VertexFormat_Builder() { return g_formats.builder; }

bool VertexFormat_Begin()
{
    FormatRegistry& r = g_formats;
    if (r.building != nullptr)
        return false;
    r.building = std::make_unique<VertexFormat>();
    r.builder.format = r.building.get();
    r.builder.nextBit = 1;
    return true;
}

uint32_t VertexFormat_End()
{
    FormatRegistry& r = g_formats;
    if (r.building == nullptr)
        return 0;
    std::unique_ptr<VertexFormat> format = std::move(r.building);
    format->handle = r.idCounter | kVertexFormatHandleBit;
    ++r.idCounter;
    VertexFormat_BuildInputElements(format.get());
    const uint32_t handle = format->handle;
    r.buckets[handle & (kBucketCount - 1)].push_back(FormatNode{handle, std::move(format)});
    ++r.count;
    r.builder = VertexFormatBuilder{};
    return handle;
}

bool VertexFormat_BuilderAdd(uint32_t type, uint32_t usage)
{
    FormatRegistry& r = g_formats;
    if (r.building == nullptr || r.builder.nextBit == 0)
        return false;
    if (usage == 5 || usage == 6)
        usage = kUsageTexcoord;
    VertexFormat_AddElement(r.building.get(), type, usage, r.builder.nextBit);
    r.builder.nextBit <<= 1;
    return true;
}

bool VertexFormat_Delete(uint32_t handle)
{
    FormatRegistry& r = g_formats;
    std::list<FormatNode>& bucket = r.buckets[handle & (kBucketCount - 1)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->key != handle || it->format == nullptr)
            continue;
        if (r.deleteHook != nullptr)
            r.deleteHook(handle);
        if (r.cache == it->format.get())
            r.cache = nullptr;
        bucket.erase(it);
        --r.count;
        return true;
    }
    return false;
}

void VertexFormat_SetDeleteHook(VertexFormatDeleteHook hook) { g_formats.deleteHook = hook; }
int32_t VertexFormat_RegisteredCount() { return g_formats.count; }

void VertexFormat_FreeAll()
{
    const VertexFormatDeleteHook hook = g_formats.deleteHook;
    g_formats = FormatRegistry{};
    g_formats.deleteHook = hook;
}
