// Name resolution of the file built-ins over the two mappings.
#include "engine/files/file_builtins.h"

#include "engine/io/save_paths.h"
#include "engine/io/whole_files.h"

namespace {
constexpr size_t kResolvedPathBytes = 1024;
}

std::string File_WriteResolution(const char* name)
{
    char path[kResolvedPathBytes];
    LoadSave_MapSavePath(name, path, sizeof path);
    return path;
}

std::string File_ReadResolution(const char* name)
{
    char path[kResolvedPathBytes];
    if (LoadSave_SaveFileExists(name) && LoadSave_MapSavePath(name, path, sizeof path))
        return path;
    if (LoadSave_BundleFileExists(name) && LoadSave_MapBundlePath(name, path, sizeof path))
        return path;
    return std::string();
}

std::string File_ReadOrWriteResolution(const char* name)
{
    std::string path = File_ReadResolution(name);
    return path.empty() ? File_WriteResolution(name) : path;
}

void File_MakeFoldersOf(const std::string& path)
{
    if (!path.empty())
        File_CreateParentDirs(path.c_str());
}
