// file_bin_*: binary files in slots 1-31, held in memory and written back
// whole on close when their mode writes.
#include <memory>
#include <string>

#include "engine/buffers/load_save_file.h"
#include "engine/files/file_builtins.h"
#include "engine/platform/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"

namespace {

constexpr int32_t kBinaryFileSlots = 32;

struct BinaryFile {
    std::string path;
    int32_t mode = 0;
    std::unique_ptr<LoadSaveFile> file;
    bool open = false;
};

BinaryFile g_BinaryFiles[kBinaryFileSlots];

void BinResultReal(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

// The open entry of an id, or null.
BinaryFile* OpenEntry(int32_t id)
{
    if (id < 1 || id >= kBinaryFileSlots || !g_BinaryFiles[id].open || !g_BinaryFiles[id].file)
        return nullptr;
    return &g_BinaryFiles[id];
}

void CloseEntry(BinaryFile* entry)
{
    if (entry->file && !LoadSave_FClose(std::move(entry->file)))
        DebugConsole->Output("Unable to write binary file %s\n", entry->path.c_str());
    *entry = BinaryFile{};
}

void F_FileBinOpen(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinResultReal(result, -1.0);
    const char* name = KZGS(args, 0);
    const int32_t mode = KZGI32(args, 1);
    int32_t id = 1;
    while (id < kBinaryFileSlots && g_BinaryFiles[id].open)
        ++id;
    if (id == kBinaryFileSlots) {
        ReportRuntimeError("Cannot open another file (maximum exceeded).");
        return;
    }
    BinaryFile& entry = g_BinaryFiles[id];
    if (entry.file)
        CloseEntry(&entry);
    entry.path = File_ReadOrWriteResolution(name);
    const char* openMode = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
    if (mode != 0)
        File_MakeFoldersOf(entry.path);
    entry.file = entry.path.empty() ? nullptr : LoadSave_FOpenResolved(entry.path.c_str(), openMode);
    if (!entry.file) {
        DebugConsole->Output("Error opening binary file %s\n", name);
        entry = BinaryFile{};
        return;
    }
    entry.mode = mode;
    entry.open = true;
    BinResultReal(result, id);
}

void F_FileBinClose(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinaryFile* entry = OpenEntry(KZGI32(args, 0));
    if (entry == nullptr) {
        ReportRuntimeError("Trying to close unopened file.");
        return;
    }
    CloseEntry(entry);
}

void F_FileBinRewrite(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinaryFile* entry = OpenEntry(KZGI32(args, 0));
    if (entry == nullptr) {
        ReportRuntimeError("Trying to rewrite unopened file.");
        return;
    }
    if (!LoadSave_FClose(std::move(entry->file)))
        DebugConsole->Output("Unable to write binary file %s\n", entry->path.c_str());
    entry->file = LoadSave_FOpenResolved(entry->path.c_str(), "wb+");
    entry->file->buffer.m_cursor = 0;
    entry->mode = 1;
}

BinaryFile* OpenOrReport(const RValue* args)
{
    BinaryFile* entry = OpenEntry(KZGI32(args, 0));
    if (entry == nullptr)
        ReportRuntimeError("File is not opened.");
    return entry;
}

void F_FileBinPosition(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (BinaryFile* entry = OpenOrReport(args))
        BinResultReal(result, LoadSave_FTell(entry->file.get()));
}

void F_FileBinSize(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinaryFile* entry = OpenOrReport(args);
    if (entry == nullptr)
        return;
    LoadSaveFile* file = entry->file.get();
    const int32_t position = LoadSave_FTell(file);
    LoadSave_FSeek(file, 0, 2);
    const int32_t size = LoadSave_FTell(file);
    LoadSave_FSeek(file, position, 0);
    BinResultReal(result, size);
}

void F_FileBinSeek(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinaryFile* entry = OpenOrReport(args);
    const int32_t position = KZGI32(args, 1);
    if (entry != nullptr)
        entry->file->buffer.Seek(0, position);
}

void F_FileBinReadByte(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinaryFile* entry = OpenOrReport(args);
    if (entry == nullptr)
        return;
    uint8_t byte = 0;
    if ((entry->mode == 0 || entry->mode == 2) && LoadSave_FRead(&byte, 1, 1, entry->file.get()) == 1) {
        BinResultReal(result, byte);
        return;
    }
    ReportRuntimeError("Error reading byte.");
    BinResultReal(result, 0.0);
}

void F_FileBinWriteByte(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinaryFile* entry = OpenOrReport(args);
    const int32_t value = KZGI32(args, 1);
    if (entry == nullptr || (entry->mode != 1 && entry->mode != 2))
        return;
    const uint8_t byte = static_cast<uint8_t>(value);
    LoadSave_FWrite(&byte, 1, 1, entry->file.get());
}

constexpr BuiltinBinding kFileBinBindings[] = {
    {"file_bin_open", &F_FileBinOpen},
    {"file_bin_rewrite", &F_FileBinRewrite},
    {"file_bin_close", &F_FileBinClose},
    {"file_bin_position", &F_FileBinPosition},
    {"file_bin_size", &F_FileBinSize},
    {"file_bin_seek", &F_FileBinSeek},
    {"file_bin_read_byte", &F_FileBinReadByte},
    {"file_bin_write_byte", &F_FileBinWriteByte},
};

} // namespace

BuiltinBindings FileBin_Bindings() { return kFileBinBindings; }

void FileBin_CloseAll()
{
    for (BinaryFile& entry : g_BinaryFiles)
        if (entry.open || entry.file)
            CloseEntry(&entry);
}

void FileBin_ClearTable()
{
    for (BinaryFile& entry : g_BinaryFiles)
        entry = BinaryFile{};
}
