#include "engine/render/texture_page_entry.h"

#include <unordered_set>

namespace {

std::unordered_set<const void*>& Registered()
{
    static std::unordered_set<const void*> s_registered;
    return s_registered;
}

} // namespace

void TexturePageEntry_Register(const TexturePageEntry* entry)
{
    if (entry != nullptr)
        Registered().insert(entry);
}

void TexturePageEntry_Unregister(const TexturePageEntry* entry) { Registered().erase(entry); }

bool TexturePageEntry_IsRegistered(const void* address)
{
    return address != nullptr && Registered().count(address) != 0;
}

int32_t TexturePageEntry_RegisteredCount() { return static_cast<int32_t>(Registered().size()); }
