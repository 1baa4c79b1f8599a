#include "engine/runtime/wide_text.h"

#include "engine/runtime/memory_manager.h"

char* WideToNarrow(const uint16_t* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    auto* narrow = static_cast<char*>(KAVO_ALLOC(length + 1, false));
    if (narrow == nullptr)
        return nullptr;
    for (size_t i = 0; i < length; ++i)
        narrow[i] = static_cast<char>(text[i] & 0xFFu);
    narrow[length] = '\0';
    return narrow;
}
