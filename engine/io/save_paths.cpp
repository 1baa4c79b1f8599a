#include "engine/io/save_paths.h"

#include <cstring>
#include <ctime>
#include <forward_list>
#include <string>

#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/builtin_variables.h"
#include "os/os_file_store.h"
#include "os/os_files.h"

namespace {

struct PathGrant {
    std::string path;
    bool isPrefix;
};

struct SaveFolders {
    std::forward_list<PathGrant> grants[2];
    bool sandboxOff = false;
    std::string tempDirectory;
    bool tempMade = false;
    std::string cacheDirectory;
    bool cacheMade = false;
    std::string refusedGameName;  // the last invalid name reported
    SecondsClock clock = nullptr;
};

SaveFolders g_Folders;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// A name that would put the save area anywhere but one folder directly
// under the user's data folder.
bool GameNameIsSafe(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The part of path after folder (and the separator after it); path must
// lie under folder.
std::string RestAfter(const std::string& path, const std::string& folder)
{
    size_t length = folder.size();
    while (length > 1 && folder[length - 1] == '/')
        --length;
    if (path.size() <= length)
        return std::string();
    return path.substr(length == 1 ? 1 : length + 1);
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool Emit(const std::string& path, char* out, size_t outSize)
{
    if (path.empty() || path.size() + 1 > outSize)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// working_directory folded to a full path ("" when unknown); a relative one
// is taken against the current directory.
std::string WorkingFolder(const std::string& current)
{
    const std::string working = WorkingDirectory_Get();
    if (working.empty())
        return std::string();
    return Path_Full(working, current.empty() ? std::string("/") : current);
}

} // namespace

std::string Path_Full(const std::string& name, const std::string& base)
{
    std::string text = name;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    if (text.empty() || text[0] != '/')
        text = base + "/" + text;
    std::string folded;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            const size_t slash = folded.rfind('/');
            folded.erase(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            folded += '/';
            folded += part;
        }
        start = end + 1;
    }
    return folded.empty() ? std::string("/") : folded;
}

bool Path_IsUnder(const std::string& path, const std::string& folder)
{
    size_t length = folder.size();
    while (length > 1 && folder[length - 1] == '/')
        --length;
    if (length == 0 || path.compare(0, length, folder, 0, length) != 0)
        return false;
    if (length == 1)
        return path[0] == '/';
    return path.size() == length || path[length] == '/';
}

std::string SaveArea_Directory()
{
    const std::string& name = Host_GameName();
    if (name.empty())
        return std::string();
    if (!GameNameIsSafe(name)) {
        if (g_Folders.refusedGameName != name) {
            g_Folders.refusedGameName = name;
            DebugConsole->Output("Error! the game name '%s' names no save area: every file write is refused.\n",
                                 name.c_str());
        }
        return std::string();
    }
    return WithSlash(Win32_GetSavePrePend());
}

void LoadSave_SetSandboxOff(bool off) { g_Folders.sandboxOff = off; }
bool LoadSave_SandboxOff() { return g_Folders.sandboxOff; }

bool LoadSave_MapSavePath(const char* name, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return false;
    out[0] = '\0';
    if (name == nullptr || name[0] == '\0')
        return false;
    const std::string area = SaveArea_Directory();
    if (area.empty())
        return false;
    const std::string full = Path_Full(name, area);
    const bool granted = PathGrant_Matches(kGrantWrite, full.c_str());
    if (!g_Folders.sandboxOff) {
        // A path already in the save area stays; only then are the current
        // and working directories moved into it (the area may lie under
        // either).
        std::string result;
        bool matched = true;
        const std::string current = OS_CurrentDirectory();
        const std::string working = WorkingFolder(current);
        if (Path_IsUnder(full, area))
            result = full;
        else if (!current.empty() && Path_IsUnder(full, current))
            result = area + RestAfter(full, current);
        else if (!working.empty() && Path_IsUnder(full, working))
            result = area + RestAfter(full, working);
        else
            matched = false;
        if (matched) {
            if (granted)
                DebugConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
            return Emit(result, out, outSize);
        }
    }
    if (g_Folders.sandboxOff || granted)
        return Emit(full, out, outSize);
    DebugConsole->Output("Error! not allowing file operation with filename '%s'.\n", full.c_str());
    return false;
}

bool LoadSave_MapBundlePath(const char* name, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return false;
    out[0] = '\0';
    if (name == nullptr || name[0] == '\0')
        return false;
    const std::string current = OS_CurrentDirectory();
    const std::string full = Path_Full(name, current.empty() ? std::string("/") : current);
    const std::string game = WithSlash(Win32_GetGameDirectory());
    const std::string gameFull = Path_Full(game, current.empty() ? std::string("/") : current);
    const std::string gameFolder = WithSlash(gameFull);
    if (!current.empty() && Path_IsUnder(full, current)) {
        if (Path_IsUnder(full, gameFull))
            return Emit(full, out, outSize);
        return Emit(gameFolder + RestAfter(full, current), out, outSize);
    }
    const std::string working = WorkingFolder(current);
    if (!working.empty() && Path_IsUnder(full, working))
        return Emit(gameFolder + RestAfter(full, working), out, outSize);
    if (Path_IsUnder(full, gameFull))
        return Emit(full, out, outSize);
    if (g_Folders.sandboxOff || PathGrant_Matches(kGrantRead, full.c_str()))
        return Emit(full, out, outSize);
    return false;
}

bool LoadSave_CreateFoldersFor(const char* path)
{
    if (path == nullptr)
        return false;
    const std::string text(path);
    const size_t cut = text.find_last_of('/');
    if (cut == std::string::npos || cut == 0)
        return true;
    return Directory_CreatePath(text.substr(0, cut).c_str());
}

void PathGrant_Add(PathGrantList list, const char* path, bool isPrefix)
{
    if (path == nullptr || path[0] == '\0')
        return;
    g_Folders.grants[list].push_front({Path_Full(path, "/"), isPrefix});
}

bool PathGrant_Matches(PathGrantList list, const char* path)
{
    if (path == nullptr)
        return false;
    const std::string full = Path_Full(path, "/");
    for (const PathGrant& grant : g_Folders.grants[list]) {
        if (grant.isPrefix ? Path_IsUnder(full, grant.path) : EqualIgnoringCase(full, grant.path))
            return true;
    }
    return false;
}

bool PathGrant_CoveredByPrefix(PathGrantList list, const char* path)
{
    if (path == nullptr)
        return false;
    const std::string full = Path_Full(path, "/");
    for (const PathGrant& grant : g_Folders.grants[list])
        if (grant.isPrefix && Path_IsUnder(full, grant.path))
            return true;
    return false;
}

void PathGrant_Reset()
{
    g_Folders.grants[0].clear();
    g_Folders.grants[1].clear();
}

bool Directory_Exists(const char* path) { return path != nullptr && path[0] != '\0' && OS_IsDirectory(path); }

bool Directory_CreateOne(const char* path) { return path != nullptr && path[0] != '\0' && OS_CreateDirectory(path); }

bool Directory_CreatePath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    if (OS_IsDirectory(path))
        return true;
    std::string text(path);
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    const size_t cut = text.find_last_of("/\\");
    if (cut != std::string::npos && cut > 0 && !Directory_CreatePath(text.substr(0, cut).c_str()))
        return false;
    if (!OS_CreateDirectory(text.c_str()) && !OS_IsDirectory(text.c_str())) {
        DebugConsole->Output("Error creating directory %s\n", path);
        return false;
    }
    return true;
}

bool Directory_Delete(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    return OS_DeleteTree(path);
}

bool File_Exists(const char* path) { return path != nullptr && path[0] != '\0' && OS_IsRegularFile(path); }

int32_t File_Rename(const char* oldPath, const char* newPath)
{
    if (oldPath == nullptr || newPath == nullptr || oldPath[0] == '\0' || newPath[0] == '\0')
        return -1;
    return OS_MoveFileNoReplace(oldPath, newPath) ? 0 : -1;
}

std::string Directory_GetCurrent() { return OS_CurrentDirectory(); }

std::string Filename_Drive(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z'))
        return path.substr(0, 2);
    return std::string();
}

// Searching bytes from the end never splits a UTF-8 character: '.', '/'
// and '\' never occur inside a multi-byte sequence.
std::string Filename_Ext(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string Filename_Name(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void TempDirectory_SetClock(SecondsClock clock) { g_Folders.clock = clock; }

void TempDirectory_Create()
{
    if (g_Folders.tempMade)
        return;
    const std::string root = OS_TempRoot();
    if (root.size() >= 262) {
        DebugConsole->Output("Unable to create temporary directory - buffer too short for GetTempPath() path\n");
        return;
    }
    const std::string& gameName = Host_GameName();
    const std::string name = GameNameIsSafe(gameName) ? gameName : std::string("Vantor");
    int64_t n = (g_Folders.clock != nullptr ? g_Folders.clock : &SystemSeconds)();
    for (int attempt = 0; attempt < 1000; ++attempt, ++n) {
        const std::string path = root + name + "." + std::to_string(n) + "/";
        if (path.size() > 260) {
            DebugConsole->Output("Unable to create temporary directory %s (%u)\n", path.c_str(), 36u);
            return;
        }
        const int error = OS_MakePrivateDirectory(path.c_str());
        if (error == EEXIST)
            continue;
        if (error != 0) {
            DebugConsole->Output("Unable to create temporary directory %s (%u)\n", path.c_str(),
                                 static_cast<unsigned>(error));
            return;
        }
        g_Folders.tempDirectory = path;
        g_Folders.tempMade = true;
        PathGrant_Add(kGrantRead, path.c_str(), true);
        PathGrant_Add(kGrantWrite, path.c_str(), true);
        return;
    }
}

const char* TempDirectory_Get() { return g_Folders.tempMade ? g_Folders.tempDirectory.c_str() : nullptr; }

void TempDirectory_Delete()
{
    if (!g_Folders.tempMade)
        return;
    OS_DeleteTree(g_Folders.tempDirectory.c_str());
    g_Folders.tempMade = false;
    g_Folders.tempDirectory.clear();
}

const char* CacheDirectory_Get()
{
    if (g_Folders.cacheMade)
        return g_Folders.cacheDirectory.c_str();
    const std::string& gameName = Host_GameName();
    if (!GameNameIsSafe(gameName))
        return nullptr;
    const std::string root = OS_CacheRoot();
    if (root.empty()) {
        DebugConsole->Output("Unable to create cache directory - GetTempPath() failed with error %u\n", 2u);
        return nullptr;
    }
    const std::string path = root + gameName + "/";
    if (!Directory_CreatePath(path.c_str())) {
        DebugConsole->Output("Unable to create cache directory %s (%u)\n", path.c_str(), 5u);
        return nullptr;
    }
    g_Folders.cacheDirectory = path;
    g_Folders.cacheMade = true;
    PathGrant_Add(kGrantRead, path.c_str(), true);
    PathGrant_Add(kGrantWrite, path.c_str(), true);
    return g_Folders.cacheDirectory.c_str();
}

void SaveFolders_Reset()
{
    const SecondsClock clock = g_Folders.clock;
    g_Folders = SaveFolders{};
    g_Folders.clock = clock;
}
