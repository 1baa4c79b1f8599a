#include "os/os_file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<uint32_t> g_TempSerial{0};

bool WriteAll(int fd, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

} // namespace

bool OS_WriteFileAtomic(const char* path, const void* data, size_t length)
{
    if (path == nullptr || path[0] == '\0' || (data == nullptr && length > 0))
        return false;
    const std::string target(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(g_TempSerial++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), length) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

char* OS_ReadWholeFile(const char* path, int32_t* outSize)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size >= INT32_MAX) {
        close(fd);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    char* block = static_cast<char*>(std::malloc(size + 1));
    size_t done = 0;
    while (block != nullptr && done < size) {
        const ssize_t got = read(fd, block + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    if (block == nullptr)
        return nullptr;
    // A file that shrank meanwhile gives what was there.
    block[done] = '\0';
    if (outSize != nullptr)
        *outSize = static_cast<int32_t>(done);
    return block;
}

int32_t OS_FileAttributes(const char* path)
{
    struct stat info {};
    if (path == nullptr || stat(path, &info) != 0)
        return 0;
    int32_t bits = 0;
    if ((info.st_mode & S_IWUSR) == 0)
        bits |= kAttrReadOnly;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        bits |= kAttrHidden;
    if (S_ISDIR(info.st_mode))
        bits |= kAttrDirectory;
    if (S_ISREG(info.st_mode))
        bits |= kAttrRegular;
    return bits;
}

bool OS_IsDirectory(const char* path)
{
    struct stat info {};
    return path != nullptr && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool OS_IsRegularFile(const char* path)
{
    struct stat info {};
    return path != nullptr && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool OS_DeleteTree(const char* path)
{
    struct stat info {};
    if (path == nullptr || lstat(path, &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlink(path) == 0;
    if ((info.st_mode & S_IWUSR) == 0)
        chmod(path, info.st_mode | S_IWUSR | S_IXUSR);
    DIR* folder = opendir(path);
    if (folder == nullptr)
        return false;
    bool ok = true;
    while (ok) {
        errno = 0;
        dirent* entry = readdir(folder);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string child = std::string(path) + "/" + entry->d_name;
        ok = OS_DeleteTree(child.c_str());
    }
    closedir(folder);
    return ok && rmdir(path) == 0;
}

bool OS_WildcardMatch(const char* pattern, const char* name)
{
    if (pattern == nullptr || name == nullptr)
        return false;
    const size_t patternLength = std::strlen(pattern);
    if (patternLength >= 2 && std::strcmp(pattern + patternLength - 2, ".*") == 0 && std::strchr(name, '.') == nullptr) {
        const std::string stem(pattern, patternLength - 2);
        return OS_WildcardMatch(stem.c_str(), name);
    }
    // Greedy match with one back-tracking point per star.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::string OS_TempRoot()
{
    const char* variable = std::getenv("TMPDIR");
    std::string root = variable != nullptr && variable[0] != '\0' ? variable : P_tmpdir;
    if (root.empty() || root.back() != '/')
        root += '/';
    return root;
}

std::string OS_CacheRoot()
{
    const char* variable = std::getenv("XDG_CACHE_HOME");
    std::string root;
    if (variable != nullptr && variable[0] == '/') {
        root = variable;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            const passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] == '\0')
            return std::string();
        root = std::string(home) + "/.cache";
    }
    if (root.back() != '/')
        root += '/';
    return root;
}

int OS_MakePrivateDirectory(const char* path)
{
    return mkdir(path, 0700) == 0 ? 0 : errno;
}

std::string OS_CurrentDirectory()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return std::string();
    std::string path(buffer);
    if (path.back() != '/')
        path += '/';
    return path;
}
