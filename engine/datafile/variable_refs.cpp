#include "engine/datafile/variable_refs.h"

#include "engine/vm/compiled_game.h"
#include "engine/platform/console.h"
#include "engine/datafile/data_block.h"
#include "engine/datafile/game_header.h"
#include "engine/runtime/slot_names.h"
#include "engine/vm/builtin_registry.h"
#include "engine/runtime/runtime_error.h"

#include <string>

VariableChunkCounts g_VariableChunkCounts;

namespace {
constexpr uint8_t kCurrentLayoutVersion = 15;
constexpr uint32_t kVariableChunkMinimum = 32;
constexpr size_t kVariableHeaderBytes = 12;
constexpr size_t kVariableEntryBytes = 20;
constexpr size_t kOlderEntryBytes = 12;
constexpr size_t kFunctionEntryBytes = 12;
constexpr uint32_t kKeptTopBits = 0xF8000000u;  // the top 5 bits of a patched variable word
constexpr uint32_t kIdBits = 0x07FFFFFFu;
constexpr uint16_t kMethodCallMarker = 0xFFF5;
constexpr uint32_t kMethodCallIdBits = 0x6000000u;

size_t g_CodeBegin = 0;
size_t g_CodeEnd = 0;

enum class ChainKind { Variable, OlderVariable, Function, OlderFunction };

int64_t SignExtend(uint32_t word, int bits)
{
    const uint32_t mask = (bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
    const uint32_t value = word & mask;
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Writes id into every place of one chain. `entry` is the offset of the
// entry's first-occurrence field, named in errors.
bool PatchChain(const DataBlock& block, const char* tag, size_t entry, ChainKind kind, uint32_t count,
                uint32_t first, int32_t id)
{
    if (count == 0)
        return true;
    // Every occurrence is a different word of the bytecode.
    if (count > (g_CodeEnd - g_CodeBegin) / 4) {
        GameData_LoadError(tag, entry, "occurrence count " + std::to_string(count) + " exceeds the bytecode");
        return false;
    }
    int64_t occurrence = first;
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t at = (kind == ChainKind::Function) ? occurrence : occurrence + 4;
        if (occurrence < 4 || at < static_cast<int64_t>(g_CodeBegin) || at + 4 > static_cast<int64_t>(g_CodeEnd)) {
            GameData_LoadError(tag, entry,
                               "occurrence " + std::to_string(i) + " at offset " + std::to_string(occurrence) +
                                   " lies outside the bytecode");
            return false;
        }
        const size_t place = static_cast<size_t>(at);
        uint32_t word = 0;
        block.Read(place, &word);
        uint32_t patched = 0;
        int64_t distance = 0;
        switch (kind) {
        case ChainKind::Variable:
            distance = SignExtend(word, 28);
            patched = (word & kKeptTopBits) | (static_cast<uint32_t>(id) & kIdBits);
            break;
        case ChainKind::OlderVariable:
            distance = SignExtend(word, 29);
            patched = (word & kKeptTopBits) | (static_cast<uint32_t>(id) & kIdBits);
            break;
        case ChainKind::Function: {
            distance = static_cast<int32_t>(word);
            uint16_t before = 0;
            block.Read(place - 4, &before);
            patched = static_cast<uint32_t>(id);
            if (before == kMethodCallMarker)
                patched |= kMethodCallIdBits;
            break;
        }
        case ChainKind::OlderFunction:
            distance = static_cast<int32_t>(word);
            patched = static_cast<uint32_t>(id);
            break;
        }
        if (!block.Write(place, patched)) {
            GameData_LoadError(tag, place, "the bytecode cannot be patched");
            return false;
        }
        occurrence += distance;
    }
    return true;
}

bool ReadName(const DataBlock& block, const char* tag, size_t at, uint32_t nameOffset, std::string* name)
{
    if (!block.ReadString(nameOffset, name)) {
        GameData_LoadError(tag, at, "string offset " + std::to_string(nameOffset) + " outside the file");
        return false;
    }
    return true;
}

bool UnknownVariable(const char* tag, size_t at, const std::string& name)
{
    ReportRuntimeError("Error on load\nUnable to find variable %s\n", name.c_str());
    GameData_LoadError(tag, at, "unknown variable " + Quoted(name));
    return false;
}

bool LoadVariables(const DataBlock& block, size_t payload, uint32_t size)
{
    constexpr const char* kTag = "VARI";
    VariableChunkCounts counts;
    block.Read(payload, &counts.globalCount);
    block.Read(payload + 4, &counts.instanceCount);
    block.Read(payload + 8, &counts.maxLocals);
    const size_t entryRoom = (size - kVariableHeaderBytes) / kVariableEntryBytes;
    // Every global is named by an entry; a larger count is corrupt (and would
    // size the name list from garbage).
    if (counts.globalCount > entryRoom) {
        GameData_LoadError(kTag, payload, "global count " + std::to_string(counts.globalCount) + " exceeds the chunk's entries");
        return false;
    }
    if (counts.instanceCount == 0)
        counts.instanceCount = 2;
    g_VariableChunkCounts = counts;
    Variable_ResetNameTables(static_cast<int32_t>(counts.globalCount),
                             static_cast<int32_t>((static_cast<size_t>(size) + 7) / kVariableEntryBytes));
    for (size_t at = payload + kVariableHeaderBytes; at + kVariableEntryBytes <= payload + size;
         at += kVariableEntryBytes) {
        uint32_t nameOffset = 0;
        int32_t instanceType = 0;
        int32_t variableId = 0;
        uint32_t count = 0;
        uint32_t first = 0;
        block.Read(at, &nameOffset);
        if (nameOffset == 0)
            break;
        block.Read(at + 4, &instanceType);
        block.Read(at + 8, &variableId);
        block.Read(at + 12, &count);
        block.Read(at + 16, &first);
        std::string name;
        if (!ReadName(block, kTag, at, nameOffset, &name))
            return false;
        const int32_t id = name.empty() ? -1 : Variable_AddLoadedName(name.c_str());
        if (id < 0)
            return UnknownVariable(kTag, at, name);
        if (!PatchChain(block, kTag, at + 16, ChainKind::Variable, count, first, id))
            return false;
    }
    return true;
}

bool LoadOlderVariables(const DataBlock& block, size_t payload, uint32_t size)
{
    constexpr const char* kTag = "VARI";
    Variable_ResetNameTables(0, 0);
    for (size_t at = payload; at + kOlderEntryBytes <= payload + size; at += kOlderEntryBytes) {
        uint32_t nameOffset = 0;
        uint32_t count = 0;
        uint32_t first = 0;
        block.Read(at, &nameOffset);
        if (nameOffset == 0)
            break;
        block.Read(at + 4, &count);
        block.Read(at + 8, &first);
        std::string name;
        if (!ReadName(block, kTag, at, nameOffset, &name))
            return false;
        const int32_t id = name.empty() ? -1 : Variable_FindGlobalOrBuiltin(name.c_str());
        if (id < 0)
            return UnknownVariable(kTag, at, name);
        if (!PatchChain(block, kTag, at + 8, ChainKind::OlderVariable, count, first, id))
            return false;
    }
    return true;
}

// One FUNC entry at `at`.
bool LoadFunction(const DataBlock& block, size_t at, ChainKind kind)
{
    constexpr const char* kTag = "FUNC";
    uint32_t nameOffset = 0;
    uint32_t count = 0;
    uint32_t first = 0;
    block.Read(at, &nameOffset);
    block.Read(at + 4, &count);
    block.Read(at + 8, &first);
    std::string name;
    if (!ReadName(block, kTag, at, nameOffset, &name))
        return false;
    int32_t id = -1;
    if (!Function_IdFromName(name.c_str(), &id) || id < 0) {
        ReportRuntimeError("Error on load\nUnable to find function %s\n", name.c_str());
        GameData_LoadError(kTag, at, "unknown function " + Quoted(name));
        return false;
    }
    return PatchChain(block, kTag, at + 8, kind, count, first, id);
}
} // namespace

void VariableRefs_SetCodeRange(size_t begin, size_t end)
{
    g_CodeBegin = begin;
    g_CodeEnd = end < begin ? begin : end;
}

bool VARI_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    g_VariableChunkCounts = VariableChunkCounts{};
    if (!block.Contains(payload, size)) {
        GameData_LoadError("VARI", payload, "the chunk lies outside the file");
        return false;
    }
    if (size < kVariableChunkMinimum) {
        Variable_ResetNameTables(0, 0);
        return true;
    }
    if (g_GameHeader.version >= kCurrentLayoutVersion)
        return LoadVariables(block, payload, size);
    return LoadOlderVariables(block, payload, size);
}

bool FUNC_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    constexpr const char* kTag = "FUNC";
    if (!block.Contains(payload, size)) {
        GameData_LoadError(kTag, payload, "the chunk lies outside the file");
        return false;
    }
    const size_t end = payload + size;
    if (g_GameHeader.version < kCurrentLayoutVersion) {
        for (size_t at = payload; at + kFunctionEntryBytes <= end; at += kFunctionEntryBytes) {
            if (!LoadFunction(block, at, ChainKind::OlderFunction))
                return false;
        }
        return true;
    }
    uint32_t count = 0;
    if (!block.Read(payload, &count) || size < 4 || count > (size - 4) / kFunctionEntryBytes) {
        GameData_LoadError(kTag, payload, "function count " + std::to_string(count) + " runs past the chunk");
        return false;
    }
    size_t at = payload + 4;
    for (uint32_t i = 0; i < count; ++i, at += kFunctionEntryBytes) {
        if (!LoadFunction(block, at, ChainKind::Function))
            return false;
    }
    // The section's names lie in the string chunk, which may follow this
    // one: the reader bounds the section and its texts by the same end, so
    // it gets the block's.
    if (!Variable_LoadCodeLocals(block.Bytes(), block.Bytes() + at, block.Bytes() + block.Size())) {
        GameData_LoadError(kTag, at, "the code locals run past the chunk or name no text of the file");
        return false;
    }
    return true;
}

void CompiledGame_RegisterGlobals()
{
    const CompiledGameInfo* game = g_CompiledGame;
    const int32_t globals = game != nullptr && game->globalCount > 0 ? game->globalCount : 0;
    const int32_t instances = game != nullptr && game->instanceCount >= 1 ? game->instanceCount : 0;
    Variable_ResetNameTables(globals, instances);
    if (game == nullptr || game->variableRefs == nullptr)
        return;
    for (int32_t i = 0; i < globals && game->variableRefs[i] != nullptr; ++i) {
        CompiledNameRef* record = game->variableRefs[i];
        if (record->name == nullptr)
            continue;
        Variable_AddGlobalName(record->name);
        record->id = Variable_GlobalNameCount() - 1;
    }
}

int32_t CompiledGame_BindReferences()
{
    const CompiledGameInfo* game = g_CompiledGame;
    if (game == nullptr)
        return 0;
    if (game->variableRefs != nullptr) {
        // The ids the compiled game fixed are entered first, so that a slot id
        // handed to a name below continues after them instead of landing on one.
        for (CompiledNameRef** ref = game->variableRefs; *ref != nullptr; ++ref) {
            if ((*ref)->name != nullptr && (*ref)->id >= kSlotIdBase)
                Variable_AddSlotName((*ref)->name, (*ref)->id);
        }
        // Every other record takes the id its name has everywhere (the
        // variable chunk's rule, and Var's in compiled code): a record left
        // at -1 for an instance variable gets a slot id.
        for (CompiledNameRef** ref = game->variableRefs; *ref != nullptr; ++ref) {
            CompiledNameRef* record = *ref;
            if (record->name == nullptr || record->id >= kSlotIdBase)
                continue;
            const int32_t id = Variable_AddLoadedName(record->name);
            if (id >= 0)
                record->id = id;
        }
    }
    int32_t unbound = 0;
    if (game->functionRefs != nullptr) {
        for (CompiledNameRef** ref = game->functionRefs; *ref != nullptr; ++ref) {
            CompiledNameRef* record = *ref;
            int32_t id = -1;
            Function_IdFromName(record->name, &id);
            record->id = id;
            if (id < 0) {
                DebugConsole->Output("Compiled code calls the function \"%s\", which this runner does not have\n",
                                     record->name != nullptr ? record->name : "");
                ++unbound;
            }
        }
    }
    if (game->codeTable != nullptr) {
        for (int32_t i = 0; i < game->codeCount; ++i) {
            const CompiledCodeEntry& entry = game->codeTable[i];
            if (entry.functionRef == nullptr)
                continue;
            int32_t id = -1;
            if (Function_IdFromName(entry.name, &id) && id > 0)
                entry.functionRef->id = id;
        }
    }
    return unbound;
}
