#include "engine/datafile/code_chunks.h"

#include "engine/platform/console.h"
#include "engine/vm/code.h"
#include "engine/vm/script_table.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

void LoadError(size_t offset, const char* what)
{
    DebugConsole->Output("Bad game data: %s in chunk \"SCPT\" at offset %zu\n", what, offset);
}

bool ReadU32(const uint8_t* file, size_t fileSize, size_t offset, uint32_t* out)
{
    if (offset > fileSize || fileSize - offset < sizeof(uint32_t))
        return false;
    std::memcpy(out, file + offset, sizeof(uint32_t));
    return true;
}

// A text reference: the offset of its first character, preceded by its
// 32-bit length and followed by a zero byte; 0 is the empty text.
bool ReadText(const uint8_t* file, size_t fileSize, uint32_t offset, const char** out)
{
    if (offset == 0) {
        *out = "";
        return true;
    }
    uint32_t length = 0;
    if (offset < sizeof(uint32_t) || !ReadU32(file, fileSize, offset - sizeof(uint32_t), &length))
        return false;
    if (static_cast<uint64_t>(offset) + length >= fileSize || file[offset + length] != 0)
        return false;
    *out = reinterpret_cast<const char*>(file + offset);
    return true;
}
} // namespace

bool SCPT_Load(const uint8_t* file, size_t fileSize, size_t payloadOffset, size_t payloadSize)
{
    Script_SetLoaded({});
    if (file == nullptr || payloadOffset > fileSize || payloadSize > fileSize - payloadOffset) {
        LoadError(payloadOffset, "the chunk lies outside the file");
        return false;
    }
    const size_t payloadEnd = payloadOffset + payloadSize;
    uint32_t count = 0;
    if (!ReadU32(file, payloadEnd, payloadOffset, &count) ||
        (payloadSize - sizeof(uint32_t)) / sizeof(uint32_t) < count) {
        LoadError(payloadOffset, "the script count runs past the end of the chunk");
        return false;
    }
    std::vector<std::unique_ptr<CScript>> scripts(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t slotOffset = payloadOffset + sizeof(uint32_t) * (1 + static_cast<size_t>(i));
        uint32_t recordOffset = 0;
        ReadU32(file, payloadEnd, slotOffset, &recordOffset);
        if (recordOffset == 0)
            continue;
        uint32_t nameOffset = 0;
        uint32_t codeIndex = 0;
        const char* name = nullptr;
        if (!ReadU32(file, fileSize, recordOffset, &nameOffset) ||
            !ReadU32(file, fileSize, static_cast<size_t>(recordOffset) + sizeof(uint32_t), &codeIndex)) {
            LoadError(slotOffset, "a script record runs past the end of the file");
            return false;
        }
        if (!ReadText(file, fileSize, nameOffset, &name)) {
            LoadError(recordOffset, "a script name is not a text of the file");
            return false;
        }
        auto script = std::make_unique<CScript>();
        script->LoadRecord(name, codeIndex);
        scripts[i] = std::move(script);
    }
    Script_SetLoaded(std::move(scripts));
    return true;
}
