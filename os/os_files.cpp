#include "os/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

std::string OS_ExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

std::string OS_DirectoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash + 1);
}

std::string OS_AbsolutePath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    return absolute.lexically_normal().string();
}

bool OS_FileReadable(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0;
}

std::vector<OS_FolderEntry> OS_ListFolder(const char* folder)
{
    std::vector<OS_FolderEntry> entries;
    DIR* directory = opendir(folder);
    if (directory == nullptr)
        return entries;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string full = std::string(folder) + "/" + name;
        struct stat info {};
        if (lstat(full.c_str(), &info) != 0)
            continue;
        entries.push_back({name, S_ISREG(info.st_mode), name[0] == '.',
                           (info.st_mode & S_IWUSR) == 0});
    }
    closedir(directory);
    return entries;
}

bool OS_CreateDirectory(const char* path)
{
    if (mkdir(path, 0755) == 0)
        return true;
    struct stat info {};
    return errno == EEXIST && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool OS_MoveFileNoReplace(const char* from, const char* to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
}

std::string OS_UserDataFolder(bool roaming)
{
    const char* variable = std::getenv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (variable != nullptr && variable[0] == '/')
        return variable;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return std::string(home) + (roaming ? "/.config" : "/.local/share");
}
