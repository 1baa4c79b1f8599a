#include "engine/render/texture_value.h"

#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"

#include <cstdint>

TextureValue TextureValue_Resolve(int64_t value)
{
    TextureValue result;
    const auto address = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
    if (value > 0 && TexturePageEntry_IsRegistered(address)) {
        result.kind = TextureValueKind::PageEntry;
        result.pageEntry = static_cast<const TexturePageEntry*>(address);
        return result;
    }
    if (value >= 0 && value <= INT32_MAX && Texture_Find(static_cast<int32_t>(value)) != nullptr) {
        result.kind = TextureValueKind::TextureId;
        result.textureId = static_cast<int32_t>(value);
    }
    return result;
}

int64_t TextureValue_FromPageEntry(const TexturePageEntry* entry)
{
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(entry));
}
