#include "engine/datafile/code_chunks.h"

#include "engine/datafile/data_block.h"
#include "engine/datafile/game_file.h"
#include "engine/platform/console.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_game.h"
#include "engine/vm/script_table.h"

#include <cstring>
#include <vector>

namespace {

// A chunk that holds a count and that many 32-bit words.
template <typename Words>
bool ReadWordList(const char* tag, const DataBlock& block, size_t payload, uint32_t size, Words* words)
{
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count) || count > (size - 4) / 4) {
        GameData_LoadError(tag, payload, "count " + std::to_string(count) + " runs past the chunk");
        return false;
    }
    words->resize(count);
    // A chunk of the walk lies in the block: one check covers every word.
    // (A word outside it reads as 0.)
    const size_t first = payload + 4;
    if (block.Contains(first, 4 * static_cast<size_t>(count))) {
        for (uint32_t i = 0; i < count; ++i)
            (*words)[i] = block.At<uint32_t>(first + 4 * static_cast<size_t>(i));
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        block.Read(first + 4 * static_cast<size_t>(i), &word);
        (*words)[i] = word;
    }
    return true;
}

// A list of code indices (GLOB, VNEN), each an entry of the compiled code
// table fit for its use.
bool ReadCodeList(const char* tag, const DataBlock& block, size_t payload, uint32_t size, CodeUse use,
                  std::vector<uint32_t>* indices)
{
    if (!ReadWordList(tag, block, payload, size, indices))
        return false;
    for (size_t i = 0; i < indices->size(); ++i) {
        const std::string fault = CompiledCode_ShapeFault(static_cast<int32_t>((*indices)[i]), use);
        if (!fault.empty()) {
            GameData_LoadError(tag, payload + 4 + 4 * i, fault);
            indices->clear();
            return false;
        }
    }
    return true;
}

} // namespace

int32_t CompiledCode_Count()
{
    const CompiledGameInfo* game = g_CompiledGame;
    return game != nullptr && game->codeTable != nullptr ? game->codeCount : 0;
}

std::string CompiledCode_ShapeFault(int64_t index, CodeUse use)
{
    const int32_t count = CompiledCode_Count();
    if (index < 0 || index >= count) {
        return "code index " + std::to_string(index) + " lies outside the compiled code table of " +
               std::to_string(count) + " entries";
    }
    const char* name = g_CompiledGame->codeTable[index].name;
    const bool scriptShaped = Code_NameIsScriptShaped(name);
    const bool objectEvent = name != nullptr && std::strncmp(name, "vsl_Object_", 11) == 0;
    const char* fault = nullptr;
    switch (use) {
    case CodeUse::Script:
        fault = scriptShaped ? nullptr : "an event where a script is needed";
        break;
    case CodeUse::Event:
        fault = scriptShaped ? "a script where an event is needed" : nullptr;
        break;
    case CodeUse::GameEnd:
    case CodeUse::CreationCode:
        fault = objectEvent ? "an object's event where game-end or creation code is needed" : nullptr;
        break;
    }
    if (fault == nullptr)
        return "";
    return "code index " + std::to_string(index) + " names \"" + (name != nullptr ? name : "") + "\", " + fault;
}

bool STRG_LoadChunk(const DataBlock& block, size_t payload, uint32_t size)
{
    return ReadWordList("STRG", block, payload, size, &g_GameData.stringOffsets);
}

bool SCPT_LoadChunk(const DataBlock& block, size_t payload, uint32_t size)
{
    Script_Init();
    if (!SCPT_Load(block.Bytes(), block.Size(), payload, size))
        return false;
    // A record naming a code index outside the compiled table, or an event,
    // would only be found when the script is first called.
    for (int32_t i = 0; i < Script_GetCount(); ++i) {
        const CScript* script = Script_Get(i);
        if (script == nullptr)
            continue;
        const uint32_t index = static_cast<uint32_t>(script->m_codeIndex) & ~kCodeIndexConstructorBit;
        const std::string fault = CompiledCode_ShapeFault(index, CodeUse::Script);
        if (fault.empty())
            continue;
        uint32_t record = 0;
        block.Read(payload + 4 + 4 * static_cast<size_t>(i), &record);
        GameData_LoadError("SCPT", static_cast<size_t>(record) + 4,
                           "script \"" + std::string(script->m_name) + "\": " + fault);
        Script_Init();
        return false;
    }
    return true;
}

bool GLOB_LoadChunk(const DataBlock& block, size_t payload, uint32_t size)
{
    if (!ReadCodeList("GLOB", block, payload, size, CodeUse::Script, &g_GameData.globalScriptCode))
        return false;
    const std::vector<int32_t> indices(g_GameData.globalScriptCode.begin(), g_GameData.globalScriptCode.end());
    Script_SetGlobalScripts(indices.data(), static_cast<int32_t>(indices.size()));
    return true;
}

bool VNEN_LoadChunk(const DataBlock& block, size_t payload, uint32_t size)
{
    return ReadCodeList("VNEN", block, payload, size, CodeUse::GameEnd, &g_GameData.gameEndCode);
}

bool FEAT_LoadChunk(const DataBlock& block, size_t payload, uint32_t size)
{
    std::vector<uint32_t> offsets;
    if (!ReadWordList("FEAT", block, payload, size, &offsets))
        return false;
    g_GameData.features.clear();
    for (size_t i = 0; i < offsets.size(); ++i) {
        std::string name;
        if (!block.ReadString(offsets[i], &name)) {
            GameData_LoadError("FEAT", payload + 4 + 4 * i,
                               "string offset " + std::to_string(offsets[i]) + " outside the file");
            return false;
        }
        g_GameData.features.push_back(name);
    }
    return true;
}

bool NINE_LoadChunk(const DataBlock&, size_t, uint32_t)
{
    DebugConsole->Output("Nine-slice resource type not handled yet\n");
    return true;
}
