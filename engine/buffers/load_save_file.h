// LoadSaveFile: a FILE-like handle over a whole file held in a grow buffer
// of alignment 1 (its cursor is the file position, its used size the file's
// length). Opening reads the file whole (the game's folder first, then the
// save area); nothing reaches the disk before the close, which writes the
// bytes back whole into the save area when the handle was opened for
// writing, appending or update.
// Invariant: a handle owns its buffer and path; a failed write-back prints
// a line and answers false from LoadSave_FClose.
// May call: the buffers, whole files, the consoles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/ibuffer.h"

struct LoadSaveFile {
    Buffer_Standard buffer;
    bool textMode = false;
    std::string writeBackPath;
    bool writeBack = false;
};

// Mode letters anywhere in the string: 't', 'r', 'w', 'a', '+'. Null when
// only reading and the file exists nowhere.
std::unique_ptr<LoadSaveFile> LoadSave_FOpen(const char* name, const char* mode);
// The same for a path already resolved by the caller: read as it stands
// (never mapped twice), written back through the save-area mapping.
std::unique_ptr<LoadSaveFile> LoadSave_FOpenResolved(const char* path, const char* mode);
// A handle over a copy of bytes (no file behind it, never written).
std::unique_ptr<LoadSaveFile> LoadSave_FOpenMemory(const void* bytes, int32_t length);
// Writes back when needed; true unless that write failed.
bool LoadSave_FClose(std::unique_ptr<LoadSaveFile> file);
int32_t LoadSave_FRead(void* destination, int32_t elementSize, int32_t count, LoadSaveFile* file);
int32_t LoadSave_FWrite(const void* source, int32_t elementSize, int32_t count, LoadSaveFile* file);
int32_t LoadSave_FSeek(LoadSaveFile* file, int32_t offset, int32_t origin);
int32_t LoadSave_FTell(const LoadSaveFile* file);
int32_t LoadSave_FEof(const LoadSaveFile* file);
int32_t LoadSave_FEoln(const LoadSaveFile* file);
// The next byte, or a value whose low byte is 0xFF at the end (the position
// still moves on).
int32_t LoadSave_FGetC(LoadSaveFile* file);
// Writes text with each bare line feed made CR LF; the bytes written.
int32_t LoadSave_FPutS(LoadSaveFile* file, const char* text);
// Skips white space and reads a decimal number; the characters consumed.
int32_t LoadSave_FReadReal(LoadSaveFile* file, double* value);
