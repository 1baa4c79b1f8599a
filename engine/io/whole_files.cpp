#include "engine/io/whole_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/io/job_manager.h"
#include "engine/io/save_paths.h"
#include "engine/platform/console.h"
#include "os/os_file_store.h"
#include "os/os_files.h"

namespace {

constexpr size_t kWholeFilePathBytes = 2048;

struct AsyncRead {
    std::string path;
    LoadSaveReadCallback callback;
    void* user;
};

void RunAsyncRead(void* data)
{
    std::unique_ptr<AsyncRead> job(static_cast<AsyncRead*>(data));
    int32_t size = 0;
    char* block = LoadSave_ReadWholeFile(job->path.c_str(), &size);
    job->callback(block, block != nullptr ? size : 0, job->user);
}

void FindIn(std::vector<std::string>* names, const char* pattern, int32_t mask)
{
    if (pattern == nullptr || pattern[0] == '\0')
        return;
    const std::string text(pattern);
    const size_t slash = text.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : text.substr(0, slash + 1);
    const std::string wildcard = slash == std::string::npos ? text : text.substr(slash + 1);
    for (const OS_FolderEntry& entry : OS_ListFolder(folder.c_str())) {
        if (!OS_WildcardMatch(wildcard.c_str(), entry.name.c_str()))
            continue;
        const int32_t bits = OS_FileAttributes((folder + entry.name).c_str());
        bool listed;
        if ((bits & kAttrDirectory) != 0)
            listed = (mask & kAttrDirectory) != 0;
        else
            listed = (mask & ~kAttrDirectory) == 0 || (mask & bits) != 0;
        if (!listed)
            continue;
        std::string name = entry.name.substr(0, 8191);
        if (std::find(names->begin(), names->end(), name) == names->end())
            names->push_back(std::move(name));
    }
}

} // namespace

bool LoadSave_SaveFileExists(const char* name)
{
    char path[kWholeFilePathBytes];
    return LoadSave_MapSavePath(name, path, sizeof path) && OS_FileReadable(path);
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[kWholeFilePathBytes];
    return LoadSave_MapBundlePath(name, path, sizeof path) && OS_FileReadable(path);
}

char* LoadSave_ReadWholeFile(const char* path, int32_t* outSize) { return OS_ReadWholeFile(path, outSize); }

void LoadSave_Free(void* block) { std::free(block); }

char* LoadSave_ReadSaveFile(const char* name, int32_t* outSize)
{
    char path[kWholeFilePathBytes];
    if (!LoadSave_MapSavePath(name, path, sizeof path))
        return nullptr;
    return LoadSave_ReadWholeFile(path, outSize);
}

char* LoadSave_ReadBundleFile(const char* name, int32_t* outSize)
{
    char path[kWholeFilePathBytes];
    if (!LoadSave_MapBundlePath(name, path, sizeof path))
        return nullptr;
    return LoadSave_ReadWholeFile(path, outSize);
}

bool LoadSave_WriteWholeFile(const char* path, const void* data, int64_t length)
{
    if (path == nullptr || path[0] == '\0' || length < 0)
        return false;
    if (!File_CreateParentDirs(path) || !OS_WriteFileAtomic(path, data, static_cast<size_t>(length))) {
        DebugConsole->Output("Unable to write file %s\n", path);
        return false;
    }
    return true;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, int32_t length)
{
    char path[kWholeFilePathBytes];
    if (!LoadSave_MapSavePath(name, path, sizeof path))
        return false;
    return LoadSave_WriteWholeFile(path, data, length);
}

bool LoadSave_DeleteSaveFile(const char* name)
{
    char path[kWholeFilePathBytes];
    return LoadSave_MapSavePath(name, path, sizeof path) && File_Exists(path) && std::remove(path) == 0;
}

bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* user)
{
    JobManager* jobs = JobManager::Get();
    if (name == nullptr || callback == nullptr || jobs == nullptr)
        return false;
    char path[kWholeFilePathBytes];
    LoadSave_MapBundlePath(name, path, sizeof path);
    auto job = std::make_unique<AsyncRead>(AsyncRead{path, callback, user});
    if (jobs->AddJob(&RunAsyncRead, nullptr, job.get(), -1, nullptr, 0, false) < 0)
        return false;
    job.release();
    return true;
}

void File_FindAll(std::vector<std::string>* names, const char* savePattern, const char* bundlePattern, int32_t mask)
{
    if (names == nullptr)
        return;
    FindIn(names, savePattern, mask);
    FindIn(names, bundlePattern, mask);
}

int32_t File_GetAttributes(const char* name)
{
    char path[1024];
    if (LoadSave_MapSavePath(name, path, sizeof path)) {
        const int32_t bits = OS_FileAttributes(path);
        if (bits != 0)
            return bits & 0x37;
    }
    if (LoadSave_MapBundlePath(name, path, sizeof path))
        return OS_FileAttributes(path) & 0x37;
    return 0;
}

bool File_CreateParentDirs(const char* path)
{
    if (path == nullptr)
        return false;
    std::string text(path);
    if (text.size() >= kWholeFilePathBytes)
        return false;
    size_t cut = text.find_last_of('\\');
    if (cut == std::string::npos)
        cut = text.find_last_of('/');
    if (cut == std::string::npos || cut == 0)
        return true;
    return Directory_CreatePath(text.substr(0, cut).c_str());
}
