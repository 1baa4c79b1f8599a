// Files and folders of the Linux layer: what stands in for the executable
// path, the folder listing, CreateDirectory, MoveFile, the full-path call and
// the known user folders. Paths use '/'.
// May call: POSIX and the C++ standard library only.
#pragma once

#include <string>
#include <vector>

// The running executable (/proc/self/exe).
std::string OS_ExecutablePath();
// The text up to and including the last '/' ("" when there is none).
std::string OS_DirectoryOf(const std::string& path);
std::string OS_AbsolutePath(const std::string& path);
bool OS_FileReadable(const char* path);

struct OS_FolderEntry {
    std::string name;
    bool isRegularFile;  // not a folder, link, device or pipe
    bool isHidden;     // the name starts with '.'
    bool isReadOnly;   // no owner write permission
};
// Entries of a folder, without "." and "..".
std::vector<OS_FolderEntry> OS_ListFolder(const char* folder);
// Creates one folder; an existing folder is fine.
bool OS_CreateDirectory(const char* path);
// Moves a file; fails (false) rather than replace an existing target.
bool OS_MoveFileNoReplace(const char* from, const char* to);

// The folder under which games keep their saves: $XDG_DATA_HOME (default
// ~/.local/share), or for the roaming area $XDG_CONFIG_HOME (default
// ~/.config). Empty when neither the variable nor a home folder is known.
std::string OS_UserDataFolder(bool roaming);
