// file_text_*: text files in slots 1-31 (state 0 closed, 1 reading, 2
// writing), held in memory; a file open for writing is written on close with
// CR LF line ends.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/buffers/load_save_file.h"
#include "engine/files/file_builtins.h"
#include "engine/io/whole_files.h"
#include "engine/platform/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"

namespace {

constexpr int32_t kTextFileSlots = 32;
constexpr int32_t kClosed = 0;
constexpr int32_t kReading = 1;
constexpr int32_t kWriting = 2;

struct TextFile {
    std::string path;
    std::unique_ptr<LoadSaveFile> file;
    int32_t state = kClosed;
};

TextFile g_TextFiles[kTextFileSlots];

void TextResultReal(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

void TextResultString(RValue* result, const std::string& text) { RValue_SetStringCopy(result, text.c_str()); }

// The first free id; -1 (reported) when all are in use.
int32_t FreeId()
{
    for (int32_t id = 1; id < kTextFileSlots; ++id)
        if (g_TextFiles[id].state == kClosed) {
            g_TextFiles[id] = TextFile{};
            return id;
        }
    ReportRuntimeError("Cannot open another file (maximum exceeded).");
    return -1;
}

void F_FileTextOpenRead(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    TextResultReal(result, -1.0);
    const char* name = KZGS(args, 0);
    const int32_t id = FreeId();
    if (id < 0)
        return;
    const std::string path = File_ReadResolution(name);
    if (path.empty()) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    std::unique_ptr<LoadSaveFile> file = LoadSave_FOpenResolved(path.c_str(), "rt");
    if (!file) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    g_TextFiles[id] = TextFile{path, std::move(file), kReading};
    TextResultReal(result, id);
}

void OpenForWriting(RValue* result, const std::string& path, const char* mode)
{
    const int32_t id = FreeId();
    if (id < 0 || path.empty())
        return;
    File_MakeFoldersOf(path);
    std::unique_ptr<LoadSaveFile> file = LoadSave_FOpenResolved(path.c_str(), mode);
    if (!file)
        return;
    g_TextFiles[id] = TextFile{path, std::move(file), kWriting};
    TextResultReal(result, id);
}

void F_FileTextOpenWrite(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    TextResultReal(result, -1.0);
    OpenForWriting(result, File_WriteResolution(KZGS(args, 0)), "w");
}

void F_FileTextOpenAppend(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    TextResultReal(result, -1.0);
    const char* name = KZGS(args, 0);
    const std::string path = File_WriteResolution(name);
    if (path.empty())
        return;
    // A file shipped in the game's folder is copied into the save area
    // first; the game's folder is never written.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        int32_t size = 0;
        char* block = LoadSave_ReadBundleFile(name, &size);
        if (block != nullptr)
            LoadSave_WriteWholeFile(path.c_str(), block, size);
        LoadSave_Free(block);
    }
    OpenForWriting(result, path, "a+");
}

void F_FileTextOpenFromString(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    TextResultReal(result, -1.0);
    if (RValue_GetKind(&args[0]) != VALUE_STRING) {
        DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const std::string text = RValue_StringTextOrEmpty(&args[0]);
    const int32_t id = FreeId();
    if (id < 0)
        return;
    g_TextFiles[id] =
        TextFile{"FileFromString", LoadSave_FOpenMemory(text.data(), static_cast<int32_t>(text.size())), kReading};
    TextResultReal(result, id);
}

void F_FileTextClose(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = KZGI32(args, 0);
    if (id < 1 || id >= kTextFileSlots) {
        ReportRuntimeError("Trying to close text file that has not been opened.");
        return;
    }
    TextFile& entry = g_TextFiles[id];
    if (entry.state == kClosed)
        return;
    if (entry.file && !LoadSave_FClose(std::move(entry.file)))
        DebugConsole->Output("Unable to write text file %s\n", entry.path.c_str());
    entry = TextFile{};
}

LoadSaveFile* FileIn(const RValue* args, int32_t state, const char* message)
{
    const int32_t id = KZGI32(args, 0);
    if (id < 1 || id >= kTextFileSlots || g_TextFiles[id].state != state || !g_TextFiles[id].file) {
        ReportRuntimeError("%s", message);
        return nullptr;
    }
    return g_TextFiles[id].file.get();
}

LoadSaveFile* Reading(const RValue* args) { return FileIn(args, kReading, "File is not opened for reading."); }
LoadSaveFile* Writing(const RValue* args) { return FileIn(args, kWriting, "File not opened for writing."); }

void F_FileTextReadString(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    LoadSaveFile* file = Reading(args);
    if (file == nullptr)
        return;
    std::string text;
    for (;;) {
        const int32_t c = LoadSave_FGetC(file);
        if (c < 0)
            break;
        if (c == '\r' || c == '\n') {
            LoadSave_FSeek(file, -1, 1);
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    TextResultString(result, text);
}

void F_FileTextReadln(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    LoadSaveFile* file = Reading(args);
    if (file == nullptr)
        return;
    std::string text;
    for (;;) {
        const int32_t c = LoadSave_FGetC(file);
        if (c < 0)
            break;
        text.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    TextResultString(result, text);
}

void F_FileTextReadReal(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    LoadSaveFile* file = Reading(args);
    if (file == nullptr)
        return;
    double value = 0.0;
    LoadSave_FReadReal(file, &value);
    TextResultReal(result, value);
}

void F_FileTextEof(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (LoadSaveFile* file = Reading(args))
        TextResultReal(result, LoadSave_FEof(file));
}

void F_FileTextEoln(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (LoadSaveFile* file = Reading(args))
        TextResultReal(result, LoadSave_FEoln(file));
}

void F_FileTextWriteString(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    LoadSaveFile* file = Writing(args);
    const char* text = KZGS(args, 1);
    if (file != nullptr)
        LoadSave_FPutS(file, text);
}

void F_FileTextWriteReal(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    LoadSaveFile* file = Writing(args);
    const double value = KZGR(args, 1);
    if (file == nullptr)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%g ", value);
    LoadSave_FPutS(file, text);
}

void F_FileTextWriteln(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (LoadSaveFile* file = Writing(args))
        LoadSave_FPutS(file, "\n");
}

constexpr BuiltinBinding kFileTextBindings[] = {
    {"file_text_open_from_string", &F_FileTextOpenFromString},
    {"file_text_open_read", &F_FileTextOpenRead},
    {"file_text_open_write", &F_FileTextOpenWrite},
    {"file_text_open_append", &F_FileTextOpenAppend},
    {"file_text_close", &F_FileTextClose},
    {"file_text_read_string", &F_FileTextReadString},
    {"file_text_read_real", &F_FileTextReadReal},
    {"file_text_readln", &F_FileTextReadln},
    {"file_text_eof", &F_FileTextEof},
    {"file_text_eoln", &F_FileTextEoln},
    {"file_text_write_string", &F_FileTextWriteString},
    {"file_text_write_real", &F_FileTextWriteReal},
    {"file_text_writeln", &F_FileTextWriteln},
};

} // namespace

BuiltinBindings FileText_Bindings() { return kFileTextBindings; }

void FileText_ClearTable()
{
    for (TextFile& entry : g_TextFiles)
        entry = TextFile{};
}

void FileText_CloseAll() { FileText_ClearTable(); }
