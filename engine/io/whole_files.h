// Whole files in the save area and the game's folder: existence tests,
// reads, crash-safe writes and deletes by game path, an asynchronous read on
// a job worker, the folder search behind the file search built-ins and the
// attribute query. Files are never kept open: they are read whole and
// written whole.
// Invariant: a write either replaces the file completely or leaves the old
// one; a failure prints one line on the debug console and answers false.
// Blocks come from malloc with a 0 byte after the contents (LoadSave_Free).
// Files of 2 GiB or more are refused (their size does not fit the count).
// May call: the save-area mapping, the job manager, the consoles, os/ files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
char* LoadSave_ReadSaveFile(const char* name, int32_t* outSize);
char* LoadSave_ReadBundleFile(const char* name, int32_t* outSize);
// The read itself, of a real path (no mapping).
char* LoadSave_ReadWholeFile(const char* path, int32_t* outSize);
void LoadSave_Free(void* block);
// Maps name into the save area, creates its folders and replaces the file.
bool LoadSave_WriteSaveFile(const char* name, const void* data, int32_t length);
// The crash-safe write of a real path (folders created).
bool LoadSave_WriteWholeFile(const char* path, const void* data, int64_t length);
bool LoadSave_DeleteSaveFile(const char* name);

// callback(block or null, size, user) runs on a job worker and owns the block.
using LoadSaveReadCallback = void (*)(char* data, int32_t size, void* user);
bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* user);

// Appends the names matching both mapped patterns (save area first, then the
// game's folder), without "." and "..", each once. Folders only with mask bit
// 16; files when the mask has no bit but 16, or shares one with the file's.
void File_FindAll(std::vector<std::string>* names, const char* savePattern, const char* bundlePattern, int32_t mask);
// Attribute bits (masked 0x37) of the save-area file, else of the
// game-folder file; 0 when it is in neither.
int32_t File_GetAttributes(const char* name);
// Creates the folders on the way to path (cut at its last '\', else '/').
bool File_CreateParentDirs(const char* path);
