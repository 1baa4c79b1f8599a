#include "engine/render/texture_page_entry.h"

#include <unordered_map>

namespace {

std::unordered_map<const void*, int32_t>& Registered()
{
    static std::unordered_map<const void*, int32_t> s_registered;
    return s_registered;
}

} // namespace

void TexturePageEntry_Register(const TexturePageEntry* entry)
{
    if (entry != nullptr)
        ++Registered()[entry];
}

void TexturePageEntry_Unregister(const TexturePageEntry* entry)
{
    const auto found = Registered().find(entry);
    if (found != Registered().end() && --found->second <= 0)
        Registered().erase(found);
}

bool TexturePageEntry_IsRegistered(const void* address)
{
    return address != nullptr && Registered().count(address) != 0;
}

int32_t TexturePageEntry_RegisteredCount() { return static_cast<int32_t>(Registered().size()); }
