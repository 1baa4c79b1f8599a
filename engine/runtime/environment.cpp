#include "engine/runtime/environment.h"

#include "engine/runtime/memory_manager.h"

#include <cstdlib>
#include <cstring>

char* Win32_GetEnvironmentVariable(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* value = std::getenv(name);
    if (value == nullptr)
        return nullptr;
    const size_t size = std::strlen(value) + 1;
    auto* copy = static_cast<char*>(Mem_Alloc(size, __FILE__, __LINE__, false));
    if (copy != nullptr)
        std::memcpy(copy, value, size);
    return copy;
}
