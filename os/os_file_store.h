// Whole files and folders as the save area needs them on Linux: a
// crash-safe replacement of a file, a tree delete that never leaves the tree
// through a symbolic link, the Windows-style attribute bits and wildcard
// searches, private temporary folders and the user's cache folder.
// Invariant: a whole-file write either leaves the new contents under the
// name or the old file untouched; its temporary file never outlives a
// failed call.
// May call: POSIX and the C++ standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes to a new file beside path (opened O_EXCL), syncs it,
// renames it over path and syncs the folder. False (the temporary removed,
// the old file as it was) on any error, including a file-size limit.
bool OS_WriteFileAtomic(const char* path, const void* data, size_t length);
// Reads a whole regular file into a new block from malloc with a 0 byte
// after the contents; null when it cannot be opened or read, or when it
// holds 2 GiB or more.
char* OS_ReadWholeFile(const char* path, int32_t* outSize);

// Attribute bits: 1 no owner write permission, 2 the name starts with '.',
// 16 folder, 32 regular file; 0 when the path does not exist.
enum : int32_t { kAttrReadOnly = 1, kAttrHidden = 2, kAttrDirectory = 16, kAttrRegular = 32 };
int32_t OS_FileAttributes(const char* path);
bool OS_IsDirectory(const char* path);
// A regular file (devices, pipes and folders are not files).
bool OS_IsRegularFile(const char* path);
// Deletes a folder and everything in it, depth first. A symbolic link is
// unlinked, never followed; read-only entries are made writable first. The
// first failure stops the walk (false).
bool OS_DeleteTree(const char* path);
// Windows wildcard match of one name: '*' any run, '?' one byte, and a
// pattern ending in ".*" also matches a name without a dot ("*.*" matches
// every name).
bool OS_WildcardMatch(const char* pattern, const char* name);

// "$TMPDIR/" (P_tmpdir when unset or empty), always ending in '/'.
std::string OS_TempRoot();
// "$XDG_CACHE_HOME/" (default "~/.cache/"); "" when neither is known.
std::string OS_CacheRoot();
// mkdir with mode 0700; the errno of a failure (0 on success).
int OS_MakePrivateDirectory(const char* path);
// The process's current directory with a trailing '/' ("" when unknown).
std::string OS_CurrentDirectory();
