#include "engine/io/save_paths.h"

#include <cstring>
#include <string>

#include "engine/platform/host_state.h"
#include "os/os_files.h"

namespace {

bool HasParentComponent(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool LoadSave_MapSavePath(const char* name, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return false;
    out[0] = '\0';
    if (name == nullptr || name[0] == '\0')
        return false;
    const std::string& area = Win32_GetSavePrePend();
    if (area.empty())
        return false;
    std::string text(name);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    if (HasParentComponent(text))
        return false;
    std::string path;
    if (text[0] == '/') {
        if (text.compare(0, area.size(), area) != 0)
            return false;
        path = text;
    } else {
        path = area + text;
    }
    if (path.size() + 1 > outSize)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

bool LoadSave_CreateFoldersFor(const char* path)
{
    if (path == nullptr)
        return false;
    const std::string text(path);
    for (size_t slash = text.find('/', 1); slash != std::string::npos; slash = text.find('/', slash + 1))
        if (!OS_CreateDirectory(text.substr(0, slash).c_str()))
            return false;
    return true;
}
