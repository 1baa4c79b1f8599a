#include "engine/buffers/load_save_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/io/whole_files.h"

namespace {

bool HasLetter(const char* mode, char letter) { return mode != nullptr && std::strchr(mode, letter) != nullptr; }

void FillFrom(LoadSaveFile* file, const void* bytes, int32_t length)
{
    file->buffer.Init(length, BUFFER_GROW, 1);
    if (length > 0)
        std::memcpy(file->buffer.m_data, bytes, static_cast<size_t>(length));
    file->buffer.m_usedSize = length;
}

bool IsNumberWhite(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

namespace {

std::unique_ptr<LoadSaveFile> OpenWith(const char* name, const char* mode, bool resolved)
{
    const bool text = HasLetter(mode, 't');
    const bool reads = HasLetter(mode, 'r') || HasLetter(mode, 'a');
    const bool writes = HasLetter(mode, 'w') || HasLetter(mode, 'a') || HasLetter(mode, '+');
    std::unique_ptr<LoadSaveFile> file;
    if (reads) {
        int32_t size = 0;
        char* block = nullptr;
        if (resolved) {
            block = LoadSave_ReadWholeFile(name, &size);
        } else {
            block = LoadSave_ReadBundleFile(name, &size);
            if (block == nullptr)
                block = LoadSave_ReadSaveFile(name, &size);
        }
        if (block != nullptr) {
            file = std::make_unique<LoadSaveFile>();
            FillFrom(file.get(), block, size);
            if (text && size > 2 && static_cast<uint8_t>(block[0]) == 0xEF &&
                static_cast<uint8_t>(block[1]) == 0xBB && static_cast<uint8_t>(block[2]) == 0xBF)
                file->buffer.m_cursor = 3;
            LoadSave_Free(block);
        }
    }
    if (writes) {
        if (!file) {
            file = std::make_unique<LoadSaveFile>();
            file->buffer.Init(0, BUFFER_GROW, 1);
        }
        if (HasLetter(mode, 'a'))
            file->buffer.m_cursor = file->buffer.m_usedSize;
        IBuffer& buffer = file->buffer;
        buffer.m_usedSize = std::min(std::max(buffer.m_usedSize, buffer.m_cursor), buffer.m_size);
        file->writeBackPath = name != nullptr ? name : "";
        file->writeBack = true;
    }
    if (file)
        file->textMode = text;
    return file;
}

} // namespace

std::unique_ptr<LoadSaveFile> LoadSave_FOpen(const char* name, const char* mode) { return OpenWith(name, mode, false); }

std::unique_ptr<LoadSaveFile> LoadSave_FOpenResolved(const char* path, const char* mode)
{
    return OpenWith(path, mode, true);
}

std::unique_ptr<LoadSaveFile> LoadSave_FOpenMemory(const void* bytes, int32_t length)
{
    auto file = std::make_unique<LoadSaveFile>();
    FillFrom(file.get(), bytes, std::max(length, 0));
    return file;
}

bool LoadSave_FClose(std::unique_ptr<LoadSaveFile> file)
{
    if (!file || !file->writeBack || file->writeBackPath.empty())
        return true;
    return file->buffer.SaveRegion(file->writeBackPath.c_str(), 0, file->buffer.m_usedSize);
}

int32_t LoadSave_FRead(void* destination, int32_t elementSize, int32_t count, LoadSaveFile* file)
{
    return file != nullptr ? file->buffer.ReadBytes(destination, elementSize, count) : 0;
}

int32_t LoadSave_FWrite(const void* source, int32_t elementSize, int32_t count, LoadSaveFile* file)
{
    return file != nullptr ? file->buffer.WriteBytes(source, elementSize, count) : 0;
}

int32_t LoadSave_FSeek(LoadSaveFile* file, int32_t offset, int32_t origin)
{
    if (file == nullptr)
        return 0;
    IBuffer& buffer = file->buffer;
    switch (origin) {
    case 0:
        buffer.m_cursor = std::max(0, offset);
        break;
    case 1:
        buffer.m_cursor = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(buffer.m_cursor) + offset, 0, INT32_MAX));
        break;
    case 2:
        buffer.m_cursor = buffer.m_size - std::clamp(offset, 0, buffer.m_size);
        break;
    default:
        break;
    }
    return buffer.m_cursor;
}

int32_t LoadSave_FTell(const LoadSaveFile* file) { return file != nullptr ? file->buffer.m_cursor : 0; }

int32_t LoadSave_FEof(const LoadSaveFile* file)
{
    return file == nullptr || file->buffer.m_cursor >= file->buffer.m_size ? 1 : 0;
}

int32_t LoadSave_FEoln(const LoadSaveFile* file)
{
    if (LoadSave_FEof(file) != 0)
        return 1;
    const uint8_t next = file->buffer.m_data[file->buffer.m_cursor];
    return next == '\r' || next == '\n' ? 1 : 0;
}

int32_t LoadSave_FGetC(LoadSaveFile* file)
{
    if (file == nullptr)
        return -1;
    IBuffer& buffer = file->buffer;
    if (buffer.m_cursor >= buffer.m_size) {
        if (buffer.m_cursor < INT32_MAX)
            ++buffer.m_cursor;
        return -1;
    }
    return buffer.m_data[buffer.m_cursor++];
}

int32_t LoadSave_FPutS(LoadSaveFile* file, const char* text)
{
    if (file == nullptr || text == nullptr || text[0] == '\0')
        return 0;
    std::string converted;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            converted += '\r';
        converted += text[i];
    }
    return file->buffer.WriteBytes(converted.data(), 1, static_cast<int32_t>(converted.size()));
}

int32_t LoadSave_FReadReal(LoadSaveFile* file, double* value)
{
    if (value != nullptr)
        *value = 0.0;
    if (file == nullptr)
        return 0;
    IBuffer& buffer = file->buffer;
    while (buffer.m_cursor < buffer.m_size && IsNumberWhite(buffer.m_data[buffer.m_cursor]))
        ++buffer.m_cursor;
    if (buffer.m_cursor >= buffer.m_size)
        return 0;
    // Copy a bounded run so the parse never reads past the buffer's end.
    const int32_t available = std::min(buffer.m_size - buffer.m_cursor, 512);
    std::string run(reinterpret_cast<const char*>(buffer.m_data + buffer.m_cursor), static_cast<size_t>(available));
    const char* start = run.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    const int32_t consumed = static_cast<int32_t>(end - start);
    // strtod also reads "inf", "nan" and hexadecimal numbers: only decimals count.
    if (consumed <= 0 || run.find_first_of("xXnNiI") < static_cast<size_t>(consumed))
        return 0;
    buffer.m_cursor += consumed;
    if (value != nullptr)
        *value = number;
    return consumed;
}
