#include "engine/datafile/code_load.h"

#include "engine/vm/compiled_game.h"
#include "engine/datafile/data_block.h"
#include "engine/datafile/unfilled_allocator.h"
#include "engine/datafile/game_header.h"
#include "engine/vm/code.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {
constexpr const char* kTag = "CODE";
constexpr uint8_t kCurrentLayoutVersion = 15;
constexpr size_t kRecordBytes = 20;       // version 15 on
constexpr size_t kOlderRecordBytes = 8;   // name, byte length, then the bytecode
constexpr uint32_t kOperandBit = 0x40000000u;
// Operand bytes by the instruction's first data type (bits 16-19).
constexpr uint32_t kOperandBytes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kOpcodeMask = 0x1F000000u;
constexpr uint32_t kCompareOpcode = 21;

std::vector<int32_t> g_Positions;  // code index -> position in the code table

uint32_t NewOpcode(uint32_t old)
{
    if (old == 0)
        return 0;
    if (old <= 16)
        return old + 4;
    if (old <= 22)
        return kCompareOpcode;
    if (old <= 30)
        return old - 1;
    return 31;
}

// Older bytecode numbers its opcodes differently: rewrite one word.
uint32_t Renumber(uint32_t word)
{
    const uint32_t old = (word & kOpcodeMask) >> 24;
    const uint32_t opcode = NewOpcode(old);
    uint32_t renumbered = (word & ~kOpcodeMask) | (opcode << 24);
    if (opcode == kCompareOpcode) {
        const uint32_t kind = ((word >> 24) - 16) & 0xFF;
        renumbered = (renumbered & ~0xFF00u) | (kind << 8);
    }
    return renumbered;
}

// Walks [begin, end) instruction by instruction; renumbers in place when asked.
bool WalkBytecode(const DataBlock& block, size_t record, size_t begin, size_t end, bool renumber)
{
    size_t at = begin;
    while (at < end) {
        uint32_t word = 0;
        if (end - at < 4 || !block.Read(at, &word)) {
            GameData_LoadError(kTag, record, "bytecode ends inside an instruction at offset " + std::to_string(at));
            return false;
        }
        const size_t length = 4 + ((word & kOperandBit) != 0 ? kOperandBytes[(word >> 16) & 0xF] : 0);
        if (end - at < length) {
            GameData_LoadError(kTag, record, "the instruction at offset " + std::to_string(at) + " runs past its code");
            return false;
        }
        if (renumber)
            block.Write(at, Renumber(word));
        at += length;
    }
    return true;
}

struct Record {
    size_t offset;
    size_t bytecodeBegin;
    size_t bytecodeEnd;
    bool walk;
};

// Reads and checks record `index` at `offset`; the chunk is [payload, end).
bool ReadRecord(const DataBlock& block, size_t payload, size_t end, uint32_t index, uint32_t offset, Record* out)
{
    const bool current = g_GameHeader.version >= kCurrentLayoutVersion;
    const size_t recordBytes = current ? kRecordBytes : kOlderRecordBytes;
    if (offset < payload || offset > end || end - offset < recordBytes) {
        GameData_LoadError(kTag, payload + 4 + 4 * static_cast<size_t>(index),
                           "record offset " + std::to_string(offset) + " lies outside the chunk");
        return false;
    }
    uint32_t nameOffset = 0;
    uint32_t byteLength = 0;
    block.Read(offset, &nameOffset);
    block.Read(offset + 4, &byteLength);
    const char* name = nullptr;
    uint32_t nameLength = 0;
    if (!block.ReadStringInPlace(nameOffset, &name, &nameLength)) {
        GameData_LoadError(kTag, offset, "string offset " + std::to_string(nameOffset) + " outside the file");
        return false;
    }
    const CompiledGameInfo* game = g_CompiledGame;
    const int32_t compiledCount = game != nullptr && game->codeTable != nullptr ? game->codeCount : 0;
    if (static_cast<int64_t>(index) >= compiledCount) {
        GameData_LoadError(kTag, offset,
                           "code index " + std::to_string(index) + " (\"" + std::string(name, nameLength) + "\") lies outside the compiled code table of " +
                               std::to_string(compiledCount) + " entries");
        return false;
    }
    const char* compiledName = game->codeTable[index].name;
    // Compared where the name lies in the file: no copy per record.
    if (compiledName == nullptr || std::string_view(name, nameLength) != compiledName) {
        GameData_LoadError(kTag, offset,
                           "code index " + std::to_string(index) + " is \"" + std::string(name, nameLength) + "\" in the file but \"" +
                               (compiledName != nullptr ? compiledName : "") + "\" in the compiled code table");
        return false;
    }
    Record record{offset, 0, 0, true};
    if (current) {
        int32_t relative = 0;
        uint32_t shared = 0;
        block.Read(offset + 12, &relative);
        block.Read(offset + 16, &shared);
        // A body shared with another record is walked with that record.
        record.walk = shared == 0;
        const int64_t begin = static_cast<int64_t>(offset) + 12 + relative;
        if (record.walk && (begin < static_cast<int64_t>(payload) || begin > static_cast<int64_t>(end) ||
                            byteLength > end - static_cast<size_t>(begin))) {
            GameData_LoadError(kTag, offset + 12,
                               "bytecode at offset " + std::to_string(begin) + " (" + std::to_string(byteLength) +
                                   " bytes) lies outside the chunk");
            return false;
        }
        if (record.walk) {
            record.bytecodeBegin = static_cast<size_t>(begin);
            record.bytecodeEnd = record.bytecodeBegin + byteLength;
        }
    } else {
        const size_t begin = offset + kOlderRecordBytes;
        if (byteLength > end - begin) {
            GameData_LoadError(kTag, offset + 4, "bytecode of " + std::to_string(byteLength) + " bytes runs past the chunk");
            return false;
        }
        record.bytecodeBegin = begin;
        record.bytecodeEnd = begin + byteLength;
    }
    *out = record;
    return true;
}
} // namespace

bool CODE_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    g_Positions.clear();
    uint32_t count = 0;
    if (!block.Contains(payload, size) || size < 4 || !block.Read(payload, &count) || count > (size - 4) / 4) {
        GameData_LoadError(kTag, payload, "code count " + std::to_string(count) + " runs past the chunk");
        return false;
    }
    const size_t end = payload + size;
    // Every record is written before it is read: no zero fill.
    std::vector<Record, UnfilledAllocator<Record>> records(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        block.Read(payload + 4 + 4 * static_cast<size_t>(i), &offset);
        if (!ReadRecord(block, payload, end, i, offset, &records[i]))
            return false;
    }
    const bool renumber = g_GameHeader.version < kCurrentLayoutVersion;
    // Walk everything before renumbering anything, so that a bad body leaves
    // the block as it was; a body two older records share is renumbered once.
    for (const Record& record : records) {
        if (record.walk && !WalkBytecode(block, record.offset, record.bytecodeBegin, record.bytecodeEnd, false))
            return false;
    }
    if (renumber) {
        std::unordered_set<size_t> done;
        for (const Record& record : records) {
            if (record.bytecodeBegin == record.bytecodeEnd || !done.insert(record.bytecodeBegin).second)
                continue;
            WalkBytecode(block, record.offset, record.bytecodeBegin, record.bytecodeEnd, true);
        }
    }
    g_Positions.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        g_Positions.push_back(Code_Add(static_cast<int32_t>(i), 0));
    return true;
}

CCode* GameCode_ForIndex(int32_t codeIndex)
{
    const uint32_t index = static_cast<uint32_t>(codeIndex) & 0x7FFFFFFFu;
    if (index >= g_Positions.size())
        return nullptr;
    return Code_GetByIndex(g_Positions[index]);
}

int32_t GameCode_Count() { return static_cast<int32_t>(g_Positions.size()); }

void GameCode_Reset() { g_Positions.clear(); }
