// The save area and the mapping of game paths. A game names files relative
// to its save area or its own folder, or by absolute paths under the game's
// folder, the current directory or the save area; before any file is opened
// the name is mapped lexically ('\' and '/' both separate, "." and ".."
// folded, no chdir) into the save area (LoadSave_MapSavePath: every write,
// and saved files read back) or the game's folder (LoadSave_MapBundlePath:
// shipped files). Paths elsewhere are refused unless the sandbox is off or a
// grant covers them (a file-dialog answer, the temporary or cache folder, an
// extension's grant). Also: the directory helpers of the file layer, the
// pieces of a file name, and the per-run temporary and per-game cache
// folders.
// Invariant: a non-empty mapped path lies in the save area, the game's
// folder or a grant (or the sandbox is off). Folder prefixes match only at a
// separator, so "/x/game" never claims "/x/game2/f". With no game name, or a
// name that could leave the user's data folder ('/', '\', "..", control
// characters), there is no save area and every save-area mapping is refused.
// May call: the host's paths, working_directory, the consoles, os/ files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Maps name into the save area, writing the path into out (outSize bytes
// with the zero byte). False, with out holding "", for a missing name, a
// refused path or one too long for out.
bool LoadSave_MapSavePath(const char* name, char* out, size_t outSize);
// Maps name into the game's folder (shipped files), as above.
bool LoadSave_MapBundlePath(const char* name, char* out, size_t outSize);
// Creates every folder on the way to the file path (not the file itself).
bool LoadSave_CreateFoldersFor(const char* path);

// The save area's folder with a trailing '/', or "" when there is none.
std::string SaveArea_Directory();
// The sandbox-off flag (the game's options; never in wallpaper mode).
void LoadSave_SetSandboxOff(bool off);
bool LoadSave_SandboxOff();
// The lexical full path of name against base (a folder path): separators
// made '/', "." and ".." folded (never above the root), no trailing '/'
// except for the root itself.
std::string Path_Full(const std::string& name, const std::string& base);
// Whether path is folder itself or lies inside it (folder may end in '/').
bool Path_IsUnder(const std::string& path, const std::string& folder);

// Grant lists: reads (the game-folder mapping) and writes (the save area).
enum PathGrantList : int32_t { kGrantRead = 0, kGrantWrite = 1 };
// Puts a copy of the (folded) path at the front of the list.
void PathGrant_Add(PathGrantList list, const char* path, bool isPrefix);
// A prefix entry grants the folder and everything under it; an exact entry
// grants that path compared without regard to ASCII letter case.
bool PathGrant_Matches(PathGrantList list, const char* path);
bool PathGrant_CoveredByPrefix(PathGrantList list, const char* path);
// Forgets every grant (a new run of the engine in one process, tests).
void PathGrant_Reset();

bool Directory_Exists(const char* path);
bool Directory_CreateOne(const char* path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool Directory_CreatePath(const char* path);
// Deletes the folder with everything in it; symbolic links are unlinked,
// never followed.
bool Directory_Delete(const char* path);
// A regular file (not a folder or device).
bool File_Exists(const char* path);
// Moves a file; 0 on success. An existing target is not replaced.
int32_t File_Rename(const char* oldPath, const char* newPath);
std::string Directory_GetCurrent();
// "" on Linux: paths have no drive part unless they begin "X:".
std::string Filename_Drive(const std::string& path);
// From the last '.' on, dot included; "" without a dot.
std::string Filename_Ext(const std::string& path);
// After the last '\' or '/', else the whole path.
std::string Filename_Name(const std::string& path);

// The per-run temporary folder "<tmp>/<game name or Vantor>.<n>/" (n the
// time in seconds, n + 1 while the name is taken), made private (0700).
void TempDirectory_Create();
// The folder with a trailing '/', or null.
const char* TempDirectory_Get();
void TempDirectory_Delete();
// The per-game cache folder "$XDG_CACHE_HOME/<game>/", made on first call;
// null without a game name or when it cannot be made.
const char* CacheDirectory_Get();
// The clock the temporary folder's number comes from (tests set one).
using SecondsClock = int64_t (*)();
void TempDirectory_SetClock(SecondsClock clock);
// Forgets the folders (a relaunch, tests); nothing is deleted.
void SaveFolders_Reset();
