#include "engine/runtime/path_utils.h"

#include "engine/runtime/memory_manager.h"

#include <cstring>

char* Path_GetDirectory(const char* path, bool keepSeparator)
{
    size_t length = 0;
    if (path != nullptr) {
        const char* lastSeparator = nullptr;
        for (const char* p = path; *p != '\0'; ++p)
            if (*p == '\\' || *p == '/')
                lastSeparator = p;
        if (lastSeparator != nullptr)
            length = static_cast<size_t>(lastSeparator - path) + (keepSeparator ? 1 : 0);
    }
    auto* result = static_cast<char*>(Mem_Alloc(length + 1, __FILE__, __LINE__, false));
    if (result == nullptr)
        return nullptr;
    if (length > 0)
        std::memcpy(result, path, length);
    result[length] = '\0';
    return result;
}
