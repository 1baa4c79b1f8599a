#include "engine/render/input_layout.h"

#include "engine/platform/console.h"
#include "engine/render/display.h"
#include "engine/render/vertex_format.h"

#include <epoxy/gl.h>

#include <strings.h>

namespace {

constexpr const char* kUsageNames[] = {"INVALID",  "POSITION",  "COLOR",     "NORMAL", "TEXCOORD",
                                       "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                       "TESSFACTOR", "POSITIONT", "FOG", "DEPTH", "SAMPLE"};
constexpr int32_t kUsageCount = 15;
// Semantic names read from a stage block stop at 12; depth and sample only
// name layout elements.
constexpr int32_t kLastReadUsage = 12;

// The element-format codes of the vertex format's type table.
constexpr uint32_t kFormatFloat1 = 41;
constexpr uint32_t kFormatFloat2 = 16;
constexpr uint32_t kFormatFloat3 = 6;
constexpr uint32_t kFormatFloat4 = 2;
constexpr uint32_t kFormatColour = 28;
constexpr uint32_t kFormatUByte4 = 30;

InputAttribute AttributeOf(uint32_t location, uint32_t elementFormat, uint32_t offset)
{
    InputAttribute attribute;
    attribute.location = location;
    attribute.offset = offset;
    attribute.glType = GL_FLOAT;
    switch (elementFormat) {
    case kFormatFloat1: attribute.components = 1; break;
    case kFormatFloat2: attribute.components = 2; break;
    case kFormatFloat3: attribute.components = 3; break;
    case kFormatColour:
        attribute.components = 4;
        attribute.glType = GL_UNSIGNED_BYTE;
        attribute.normalised = true;
        break;
    case kFormatUByte4:
        attribute.components = 4;
        attribute.glType = GL_UNSIGNED_BYTE;
        attribute.integer = true;
        break;
    case kFormatFloat4:
    default: attribute.components = 4; break;
    }
    return attribute;
}

// The built-in layout of a batch stride: where each usage sits, -1 when absent.
bool StrideSource(uint32_t key, int32_t usage, uint32_t* format, uint32_t* offset)
{
    struct Slot {
        int32_t usage;
        uint32_t format;
        uint32_t offset;
    };
    static constexpr Slot k16[] = {{1, kFormatFloat3, 0}, {2, kFormatColour, 12}};
    static constexpr Slot k24[] = {{4, kFormatFloat2, 0}, {2, kFormatColour, 8}, {1, kFormatFloat3, 12}};
    static constexpr Slot k36[] = {{1, kFormatFloat3, 0}, {3, kFormatFloat3, 12}, {2, kFormatColour, 24},
                                   {4, kFormatFloat2, 28}};
    const Slot* begin = nullptr;
    const Slot* end = nullptr;
    switch (key) {
    case 16: begin = std::begin(k16); end = std::end(k16); break;
    case 24: begin = std::begin(k24); end = std::end(k24); break;
    case 36: begin = std::begin(k36); end = std::end(k36); break;
    default: return false;
    }
    for (const Slot* slot = begin; slot != end; ++slot) {
        if (slot->usage == usage) {
            *format = slot->format;
            *offset = slot->offset;
            return true;
        }
    }
    return false;
}

// Builds the layout; false when the key cannot feed some input.
bool BuildLayout(uint32_t key, const std::vector<ShaderInput>& inputs, InputLayout* layout, bool* anyElement)
{
    *anyElement = false;
    bool all = true;
    const VertexFormat* format = VertexFormat_IsHandle(key) ? VertexFormat_Get(key) : nullptr;
    layout->stride = format != nullptr ? format->stride : static_cast<int32_t>(key);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const ShaderInput& input = inputs[i];
        uint32_t elementFormat = 0;
        uint32_t offset = 0;
        bool found = false;
        if (format != nullptr) {
            for (const VertexInputElement& element : format->inputElements) {
                if (static_cast<int32_t>(element.usage) == input.usage &&
                    static_cast<int32_t>(element.semanticIndex) == input.semanticIndex) {
                    elementFormat = element.elementFormat;
                    offset = element.offset;
                    found = true;
                    break;
                }
            }
        } else if (!VertexFormat_IsHandle(key)) {
            found = StrideSource(key, input.usage, &elementFormat, &offset);
        }
        if (!found) {
            all = false;
            continue;
        }
        *anyElement = true;
        layout->attributes.push_back(AttributeOf(static_cast<uint32_t>(i), elementFormat, offset));
    }
    return all;
}

} // namespace

int32_t ShaderInput_UsageFromName(const char* name)
{
    if (name == nullptr)
        return 4;
    for (int32_t usage = 1; usage <= kLastReadUsage; ++usage) {
        if (strcasecmp(name, kUsageNames[usage]) == 0)
            return usage;
    }
    return 4;
}

const char* ShaderInput_UsageName(int32_t usage)
{
    return usage >= 0 && usage < kUsageCount ? kUsageNames[usage] : "";
}

const InputLayout* InputLayout_FindOrCreate(uint32_t key, InputLayoutCache* cache, const std::vector<ShaderInput>& inputs)
{
    if (cache == nullptr)
        return nullptr;
    if (cache->lastHit >= 0 && cache->lastHit < static_cast<int32_t>(cache->entries.size())) {
        const InputLayoutCacheEntry& entry = cache->entries[static_cast<size_t>(cache->lastHit)];
        if (entry.key == key)
            return entry.made ? &entry.layout : nullptr;
    }
    for (size_t i = 0; i < cache->entries.size(); ++i) {
        if (cache->entries[i].key == key) {
            cache->lastHit = static_cast<int32_t>(i);
            return cache->entries[i].made ? &cache->entries[i].layout : nullptr;
        }
    }
    InputLayoutCacheEntry entry;
    entry.key = key;
    bool anyElement = false;
    const bool all = BuildLayout(key, inputs, &entry.layout, &anyElement);
    if (anyElement && all) {
        entry.made = true;
    } else if (anyElement) {
        // The program reads an input that this vertex layout does not have.
        DebugConsole->Output("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
        entry.layout = InputLayout{};
    }
    cache->entries.push_back(std::move(entry));
    return cache->entries.back().made ? &cache->entries.back().layout : nullptr;
}

void InputLayout_Bind(const InputLayout* layout, unsigned buffer)
{
    if (layout == nullptr)
        return;
    auto* mutableLayout = const_cast<InputLayout*>(layout);
    if (mutableLayout->vao == 0)
        glGenVertexArrays(1, &mutableLayout->vao);
    glBindVertexArray(mutableLayout->vao);
    // Pointed again every time: a GL buffer name can come back for a new
    // buffer after the old one was deleted.
    mutableLayout->boundBuffer = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = layout->stride;
    for (const InputAttribute& attribute : layout->attributes) {
        glEnableVertexAttribArray(attribute.location);
        const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(attribute.offset));
        if (attribute.integer)
            glVertexAttribIPointer(attribute.location, attribute.components, attribute.glType, stride, pointer);
        else
            glVertexAttribPointer(attribute.location, attribute.components, attribute.glType,
                                  attribute.normalised ? GL_TRUE : GL_FALSE, stride, pointer);
    }
}

void InputLayoutCache_Release(InputLayoutCache* cache)
{
    if (cache == nullptr)
        return;
    if (Display_HasDevice()) {
        for (InputLayoutCacheEntry& entry : cache->entries) {
            if (entry.layout.vao != 0)
                glDeleteVertexArrays(1, &entry.layout.vao);
        }
    }
    InputLayoutCache_Forget(cache);
}

void InputLayoutCache_Forget(InputLayoutCache* cache)
{
    if (cache == nullptr)
        return;
    cache->entries.clear();
    cache->lastHit = -1;
}
