// Whole files, folders, the file search, attributes, file names, the command
// line, the environment and load_csv.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ds/csv_grid.h"
#include "engine/files/file_builtins.h"
#include "engine/io/save_paths.h"
#include "engine/io/whole_files.h"
#include "engine/platform/console.h"
#include "engine/platform/run_options.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"

namespace {

constexpr size_t kFsPathBytes = 2048;

struct FindState {
    bool active = false;
    std::vector<std::string> names;
    size_t index = 0;
};

FindState g_Find;

void FsResultReal(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

void FsResultString(RValue* result, const std::string& text) { RValue_SetStringCopy(result, text.c_str()); }

std::string SavePath(const char* name)
{
    char path[kFsPathBytes];
    LoadSave_MapSavePath(name, path, sizeof path);
    return path;
}

std::string BundlePath(const char* name)
{
    char path[kFsPathBytes];
    LoadSave_MapBundlePath(name, path, sizeof path);
    return path;
}

void F_FileExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = KZGS(args, 0);
    FsResultReal(result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1.0 : 0.0);
}

void F_FileDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = KZGS(args, 0);
    FsResultReal(result, LoadSave_SaveFileExists(name) && LoadSave_DeleteSaveFile(name) ? 1.0 : 0.0);
}

void F_FileRename(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* from = KZGS(args, 0);
    const char* to = KZGS(args, 1);
    bool moved = false;
    if (LoadSave_SaveFileExists(from)) {
        const std::string fromPath = SavePath(from);
        const std::string toPath = SavePath(to);
        moved = !toPath.empty() && File_Rename(fromPath.c_str(), toPath.c_str()) == 0;
    }
    FsResultReal(result, moved ? 1.0 : 0.0);
}

void F_FileCopy(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FsResultReal(result, -1.0);
    const char* from = KZGS(args, 0);
    const char* to = KZGS(args, 1);
    const std::string source = File_ReadResolution(from);
    const std::string destination = File_WriteResolution(to);
    File_MakeFoldersOf(destination);
    int32_t size = 0;
    char* block = source.empty() ? nullptr : LoadSave_ReadWholeFile(source.c_str(), &size);
    if (block == nullptr)
        block = LoadSave_ReadBundleFile(from, &size);
    if (block == nullptr) {
        DebugConsole->Output("Unable to open source file %s\n", from);
        return;
    }
    const bool written = !destination.empty() && LoadSave_WriteWholeFile(destination.c_str(), block, size);
    LoadSave_Free(block);
    if (!written) {
        DebugConsole->Output("Unable to open destination file %s\n", to);
        return;
    }
    FsResultReal(result, 0.0);
}

void F_DirectoryExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = KZGS(args, 0);
    const bool exists = Directory_Exists(SavePath(name).c_str()) || Directory_Exists(BundlePath(name).c_str());
    FsResultReal(result, exists ? 1.0 : 0.0);
}

void F_DirectoryCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string path = SavePath(KZGS(args, 0));
    FsResultReal(result, !path.empty() && Directory_CreatePath(path.c_str()) ? 1.0 : 0.0);
}

void F_DirectoryDestroy(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string path = SavePath(KZGS(args, 0));
    // The save area itself is the game's, not a folder it made.
    if (!path.empty() && Path_Full(path, "/") != Path_Full(SaveArea_Directory(), "/"))
        Directory_Delete(path.c_str());
}

void F_FileFindFirst(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* mask = KZGS(args, 0);
    const int32_t attributes = KZGI32(args, 1);
    g_Find = FindState{};
    char savePattern[1024];
    char bundlePattern[1024];
    LoadSave_MapSavePath(mask, savePattern, sizeof savePattern);
    LoadSave_MapBundlePath(mask, bundlePattern, sizeof bundlePattern);
    File_FindAll(&g_Find.names, savePattern, bundlePattern, attributes);
    if (g_Find.names.empty()) {
        FsResultString(result, "");
        return;
    }
    g_Find.active = true;
    FsResultString(result, g_Find.names[0]);
}

void F_FileFindNext(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (!g_Find.active || g_Find.index + 1 >= g_Find.names.size()) {
        if (g_Find.active)
            g_Find.index = g_Find.names.size();
        FsResultString(result, "");
        return;
    }
    FsResultString(result, g_Find.names[++g_Find.index]);
}

void F_FileFindClose(RValue*, CInstance*, CInstance*, int32_t, RValue*) { g_Find = FindState{}; }

void F_FileAttributes(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = KZGS(args, 0);
    const int32_t attributes = KZGI32(args, 1);
    FsResultReal(result, File_GetAttributes(name) & attributes);
}

void F_FilenameName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FsResultString(result, Filename_Name(KZGS(args, 0)));
}

void F_FilenameExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FsResultString(result, Filename_Ext(KZGS(args, 0)));
}

void F_FilenameDrive(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FsResultString(result, Filename_Drive(KZGS(args, 0)));
}

// The folder of a name's resolved path, with its separator; "" when the
// file exists nowhere.
std::string ResolvedFolder(const char* name)
{
    const std::string path = File_ReadResolution(name);
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash + 1);
}

void F_FilenamePath(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string name = KZGS(args, 0);
    if (name.empty()) {
        FsResultString(result, "");
        return;
    }
    const size_t slash = name.find_last_of("/\\");
    FsResultString(result, slash != std::string::npos ? name.substr(0, slash + 1) : ResolvedFolder(name.c_str()));
}

void F_FilenameDir(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string name = KZGS(args, 0);
    std::string dir;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        dir = name.substr(0, slash);
    else if (!name.empty())
        dir = ResolvedFolder(name.c_str());
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    FsResultString(result, dir);
}

void F_FilenameChangeExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string name = KZGS(args, 0);
    const std::string extension = KZGS(args, 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        FsResultString(result, name.substr(0, dot) + extension);
    else if (!extension.empty() && extension[0] != '.')
        FsResultString(result, name + "." + extension);
    else
        FsResultString(result, name + extension);
}

void F_ParameterCount(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    FsResultReal(result, static_cast<double>(g_Parameters.size()));
}

void F_ParameterString(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = KZGI32(args, 0);
    const bool inside = index >= 0 && static_cast<size_t>(index) < g_Parameters.size();
    FsResultString(result, inside ? g_Parameters[index] : std::string());
}

void F_EnvironmentGetVariable(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* value = std::getenv(KZGS(args, 0));
    FsResultString(result, value != nullptr ? value : "");
}

void F_LoadCsv(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FsResultReal(result, -1.0);
    if (RValue_GetKind(&args[0]) != VALUE_STRING) {
        ReportRuntimeError("load_csv - parameter should be a filename");
        return;
    }
    FsResultReal(result, Csv_LoadToGrid(RValue_StringTextOrEmpty(&args[0])));
}

constexpr BuiltinBinding kFileSystemBindings[] = {
    {"file_exists", &F_FileExists},
    {"file_delete", &F_FileDelete},
    {"file_rename", &F_FileRename},
    {"file_copy", &F_FileCopy},
    {"directory_exists", &F_DirectoryExists},
    {"directory_create", &F_DirectoryCreate},
    {"directory_destroy", &F_DirectoryDestroy},
    {"file_find_first", &F_FileFindFirst},
    {"file_find_next", &F_FileFindNext},
    {"file_find_close", &F_FileFindClose},
    {"file_attributes", &F_FileAttributes},
    {"filename_name", &F_FilenameName},
    {"filename_path", &F_FilenamePath},
    {"filename_dir", &F_FilenameDir},
    {"filename_drive", &F_FilenameDrive},
    {"filename_ext", &F_FilenameExt},
    {"filename_change_ext", &F_FilenameChangeExt},
    {"parameter_count", &F_ParameterCount},
    {"parameter_string", &F_ParameterString},
    {"environment_get_variable", &F_EnvironmentGetVariable},
    {"load_csv", &F_LoadCsv},
};

} // namespace

BuiltinBindings FileSystem_Bindings() { return kFileSystemBindings; }
