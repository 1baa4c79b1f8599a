#include "engine/runner/game_file.h"

#include "engine/audio/audio.h"
#include "engine/corelib/math_family.h"
#include "engine/corelib/misc_family.h"
#include "engine/ds/ds_registrar.h"
#include "engine/io/ini_file.h"
#include "engine/runner/command_line.h"
#include "engine/runner/compiled_game.h"
#include "engine/runner/console.h"
#include "engine/runner/data_block.h"
#include "engine/runner/debug_info.h"
#include "engine/runner/frame_clock.h"
#include "engine/runner/game_header.h"
#include "engine/runner/host.h"
#include "engine/runner/options_ini.h"
#include "engine/runner/room_table.h"
#include "engine/runner/room_transitions.h"
#include "engine/runner/window.h"
#include "engine/runner/code_load.h"
#include "engine/runner/objects.h"
#include "engine/runner/objects_load.h"
#include "engine/runner/variable_refs.h"
#include "engine/vm/code.h"
#include "engine/vm/internal_builtins.h"
#include "engine/vm/script_table.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/global_object.h"
#include "engine/vm/runtime_error.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

GameDataFile g_GameData;

namespace {
constexpr size_t kChunkHeaderBytes = 8;

std::string TagAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    std::string tag(reinterpret_cast<const char*>(&bytes[offset]), 4);
    for (char& c : tag) {
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~')
            c = '?';
    }
    return tag;
}

void LoadFailure(const std::string& what, size_t offset)
{
    DebugConsole->Output("%s: %s at offset %zu\n", g_GameData.path.c_str(), what.c_str(), offset);
}

struct Chunk {
    std::string tag;
    size_t header;   // offset of the tag
    size_t payload;  // offset of the payload
    uint32_t size;
};

DataBlock GameBlock() { return DataBlock(g_GameData.bytes.data(), g_GameData.bytes.size()); }

// Checks the container and lists its chunks in file order; false at the
// first fault of the container (nothing is listed then).
bool ListChunks(std::vector<Chunk>* chunks)
{
    chunks->clear();
    const std::vector<uint8_t>& bytes = g_GameData.bytes;
    const DataBlock block = GameBlock();
    if (bytes.size() < kChunkHeaderBytes || std::memcmp(bytes.data(), "FORM", 4) != 0) {
        LoadFailure("not a game data file (no \"FORM\" container)", 0);
        return false;
    }
    uint32_t formLength = 0;
    block.Read(4, &formLength);
    if (bytes.size() != static_cast<size_t>(formLength) + kChunkHeaderBytes) {
        ReportRuntimeError("Error attempting to load wad file with unexpected size %d szFORM %d\n",
                           static_cast<int>(bytes.size()), static_cast<int>(formLength));
        LoadFailure("the container's length does not match the file's size", 4);
        return false;
    }
    size_t offset = kChunkHeaderBytes;
    std::vector<Chunk> found;
    while (offset < bytes.size()) {
        if (!block.Contains(offset, kChunkHeaderBytes)) {
            LoadFailure("truncated chunk header", offset);
            return false;
        }
        Chunk chunk{TagAt(bytes, offset), offset, offset + kChunkHeaderBytes, 0};
        block.Read(offset + 4, &chunk.size);
        if (!block.Contains(chunk.payload, chunk.size)) {
            LoadFailure("chunk \"" + chunk.tag + "\" runs past the end of the file", offset);
            return false;
        }
        found.push_back(chunk);
        offset = chunk.payload + chunk.size;
    }
    *chunks = std::move(found);
    return true;
}

int32_t CompiledCodeCount()
{
    const CompiledGameInfo* game = g_CompiledGame;
    return game != nullptr && game->codeTable != nullptr ? game->codeCount : 0;
}

// A chunk that holds a count and that many 32-bit words.
bool ReadWordList(const DataBlock& block, const Chunk& chunk, std::vector<uint32_t>* words)
{
    uint32_t count = 0;
    if (!block.Read(chunk.payload, &count) || count > (chunk.size - 4) / 4) {
        GameData_LoadError(chunk.tag.c_str(), chunk.payload, "count " + std::to_string(count) + " runs past the chunk");
        return false;
    }
    words->resize(count);
    for (uint32_t i = 0; i < count; ++i)
        block.Read(chunk.payload + 4 + 4 * static_cast<size_t>(i), &(*words)[i]);
    return true;
}

bool LoadFeatures(const DataBlock& block, const Chunk& chunk)
{
    std::vector<uint32_t> offsets;
    if (!ReadWordList(block, chunk, &offsets))
        return false;
    g_GameData.features.clear();
    for (size_t i = 0; i < offsets.size(); ++i) {
        std::string name;
        if (!block.ReadString(offsets[i], &name)) {
            GameData_LoadError(chunk.tag.c_str(), chunk.payload + 4 + 4 * i,
                               "string offset " + std::to_string(offsets[i]) + " outside the file");
            return false;
        }
        g_GameData.features.push_back(name);
    }
    return true;
}

// A list of code indices (GLOB, VNEN): each must name an entry of the
// compiled code table.
bool ReadCodeList(const DataBlock& block, const Chunk& chunk, std::vector<uint32_t>* indices)
{
    if (!ReadWordList(block, chunk, indices))
        return false;
    const int64_t compiled = CompiledCodeCount();
    for (size_t i = 0; i < indices->size(); ++i) {
        if ((*indices)[i] >= compiled) {
            GameData_LoadError(chunk.tag.c_str(), chunk.payload + 4 + 4 * i,
                               "code index " + std::to_string(static_cast<int32_t>((*indices)[i])) +
                                   " lies outside the compiled code table of " + std::to_string(compiled) + " entries");
            indices->clear();
            return false;
        }
    }
    return true;
}

bool LoadGlobalScripts(const DataBlock& block, const Chunk& chunk)
{
    if (!ReadCodeList(block, chunk, &g_GameData.globalScriptCode))
        return false;
    const std::vector<int32_t> indices(g_GameData.globalScriptCode.begin(), g_GameData.globalScriptCode.end());
    Script_SetGlobalScripts(indices.data(), static_cast<int32_t>(indices.size()));
    return true;
}

bool LoadScripts(const DataBlock& block, const Chunk& chunk)
{
    Script_Init();
    if (!SCPT_Load(block.Bytes(), block.Size(), chunk.payload, chunk.size))
        return false;
    // The record of every script names a code index of the compiled table;
    // one outside it would only be found when the script is first called.
    const int64_t compiled = CompiledCodeCount();
    for (int32_t i = 0; i < Script_GetCount(); ++i) {
        const CScript* script = Script_Get(i);
        if (script == nullptr)
            continue;
        const uint32_t index = static_cast<uint32_t>(script->m_codeIndex) & ~kCodeIndexConstructorBit;
        if (index < compiled)
            continue;
        uint32_t record = 0;
        block.Read(chunk.payload + 4 + 4 * static_cast<size_t>(i), &record);
        GameData_LoadError(chunk.tag.c_str(), static_cast<size_t>(record) + 4,
                           "script \"" + std::string(script->m_name) + "\" has code index " + std::to_string(index) +
                               " outside the compiled code table of " + std::to_string(compiled) + " entries");
        Script_Init();
        return false;
    }
    return true;
}

enum class ChunkAction {
    Header,      // GEN8_Load
    Skip,        // read by the pre-scan, or not used by the runner
    Owned,       // read by its subsystem's reader (skipped until that subsystem exists)
    Scripts,     // SCPT: the script table
    GlobalCode,  // GLOB: code indices of the global-script bodies
    GameEndCode, // VNEN: code indices run at game end
    Objects,     // OBJT: objects and their events
    Features,    // FEAT: the feature flags
    Code,        // CODE: code records bound to the compiled table
    Functions,   // FUNC: function references
    NineSlice,   // NINE: not handled
    Rooms,       // ROOM: the room definitions
};

struct ChunkHandler {
    const char* tag;
    ChunkAction action;
};

// Every tag the walk knows, in the order of the file layout.
constexpr ChunkHandler kChunkHandlers[] = {
    {"GEN8", ChunkAction::Header},    {"OPTN", ChunkAction::Owned},       {"LANG", ChunkAction::Owned},
    {"EXTN", ChunkAction::Skip},      {"STRG", ChunkAction::Skip},        {"VARI", ChunkAction::Skip},
    {"DAFL", ChunkAction::Skip},      {"HELP", ChunkAction::Skip},        {"RASP", ChunkAction::Skip},
    {"PSPS", ChunkAction::Skip},      {"STAT", ChunkAction::Skip},        {"SOND", ChunkAction::Owned},
    {"AGRP", ChunkAction::Owned},     {"SPRT", ChunkAction::Owned},       {"BGND", ChunkAction::Owned},
    {"PATH", ChunkAction::Owned},     {"SCPT", ChunkAction::Scripts},     {"GLOB", ChunkAction::GlobalCode},
    {"VNEN", ChunkAction::GameEndCode}, {"SHDR", ChunkAction::Owned},     {"FONT", ChunkAction::Owned},
    {"TMLN", ChunkAction::Owned},     {"OBJT", ChunkAction::Objects},     {"FEAT", ChunkAction::Features},
    {"ACRV", ChunkAction::Owned},     {"SEQN", ChunkAction::Owned},       {"TAGS", ChunkAction::Owned},
    {"ROOM", ChunkAction::Rooms},     {"TPAG", ChunkAction::Owned},       {"TGIN", ChunkAction::Owned},
    {"CODE", ChunkAction::Code},      {"FUNC", ChunkAction::Functions},   {"TXTR", ChunkAction::Owned},
    {"AUDO", ChunkAction::Owned},     {"EMBI", ChunkAction::Owned},       {"PSEM", ChunkAction::Owned},
    {"PSYS", ChunkAction::Owned},     {"FEDS", ChunkAction::Owned},       {"NINE", ChunkAction::NineSlice},
};

const ChunkHandler* FindHandler(const std::string& tag)
{
    for (const ChunkHandler& handler : kChunkHandlers) {
        if (tag == handler.tag)
            return &handler;
    }
    return nullptr;
}

enum class ChunkResult { Loaded, Unknown, Failed };

ChunkResult DispatchChunk(const DataBlock& block, const Chunk& chunk)
{
    const ChunkHandler* handler = FindHandler(chunk.tag);
    if (handler == nullptr) {
        uint32_t asNumber = 0;
        std::memcpy(&asNumber, chunk.tag.data(), 4);
        DebugConsole->Output("unknown Chunk %s:%d\n", chunk.tag.c_str(), static_cast<int>(asNumber));
        GameData_LoadError(chunk.tag.c_str(), chunk.header, "unknown chunk");
        return ChunkResult::Unknown;
    }
    bool ok = true;
    switch (handler->action) {
    case ChunkAction::Header:
        ok = GEN8_Load(block, chunk.payload, chunk.size);
        break;
    case ChunkAction::Scripts:
        ok = LoadScripts(block, chunk);
        break;
    case ChunkAction::GlobalCode:
        ok = LoadGlobalScripts(block, chunk);
        break;
    case ChunkAction::GameEndCode:
        ok = ReadCodeList(block, chunk, &g_GameData.gameEndCode);
        break;
    case ChunkAction::Objects:
        ok = OBJT_Load(block, chunk.payload, chunk.size);
        break;
    case ChunkAction::Features:
        ok = LoadFeatures(block, chunk);
        break;
    case ChunkAction::Code:
        ok = CODE_Load(block, chunk.payload, chunk.size);
        break;
    case ChunkAction::Functions:
        ok = FUNC_Load(block, chunk.payload, chunk.size);
        break;
    case ChunkAction::Rooms:
        ok = ROOM_Load(block, chunk.payload, chunk.size);
        break;
    case ChunkAction::NineSlice:
        DebugConsole->Output("Nine-slice resource type not handled yet\n");
        break;
    case ChunkAction::Skip:
    case ChunkAction::Owned:
        break;
    }
    return ok ? ChunkResult::Loaded : ChunkResult::Failed;
}

// PrepareGame's failure: the message box, or the debug console when there is
// no one to click it.
bool PrepareFailed(const char* message)
{
    if (g_Options.headless)
        DebugConsole->Output("%s\n", message);
    else
        Win32_ShowMessageBox(message);
    return false;
}

struct BuiltinFamily {
    const char* label;
    void (*registrar)();  // null until the family's built-ins exist
};

// The order fixes the built-ins' ids.
constexpr BuiltinFamily kBuiltinFamilies[] = {
    {"HighScore..", nullptr}, {"Game..", nullptr},     {"Math..", Math_RegisterBuiltins},        {"Graphic..", nullptr},
    {"File..", nullptr},      {"Resource..", nullptr}, {"Interaction..", nullptr}, {"3D..", nullptr},
    {"Particle..", nullptr},  {"Misc..", Misc_RegisterBuiltins},     {"Time..", nullptr},        {"DS..", DataStructures_RegisterBuiltins},
    {"Sound..", nullptr},     {"Physics..", nullptr},  {"Gamepad..", nullptr},     {"Buffers..", nullptr},
    {"Networking..", nullptr}, {"Shaders..", nullptr}, {"Ruxo..", nullptr},        {"Multiplayer..", nullptr},
};
} // namespace

void InitVSLFunctions()
{
    for (const BuiltinFamily& family : kBuiltinFamilies) {
        g_SilentConsole->Output("%s", family.label);
        if (family.registrar != nullptr)
            family.registrar();
    }
    // The internal built-ins come last: they join the platform family's
    // registration once that family exists.
    InternalBuiltins_Register();
    g_SilentConsole->Output("Fini\n");
}

bool RunnerLoadGame()
{
    RunnerConsole->Output("RunnerLoadGame: %s\n", GameFilePath.c_str());
    if (GameFilePath.empty()) {
        // There is no open-file dialog on this platform: a game file must be
        // named by "-game" or lie beside the executable as "data.win".
        DebugConsole->Output("No game file: give one with -game FILE or put data.win beside %s\n",
                             Win32_GetExePath().c_str());
        return false;
    }
    RunnerConsole->Output("RunnerLoadGame() - %s\n", GameFilePath.c_str());
    const std::string& directory = Win32_GetGameDirectory();
    RunnerConsole->Output("#########################################################\n");
    RunnerConsole->Output("####!!!!$$$$$$ pwd - %s\n", directory.c_str());
    RunnerConsole->Output("#########################################################\n");
    WorkingDirectory_Init(GameFilePath.c_str());
    RunnerConsole->Output("KZG Game launching. Game file: %s\n", GameFilePath.c_str());
    const std::string iniPath = Options_IniPathFor(GameFilePath);
    RunnerConsole->Output("Checking if INIFile exists at %s\n", iniPath.c_str());
    std::unique_ptr<IniFile> ini = IniFile::Load(iniPath);
    if (ini != nullptr)
        RunnerConsole->Output("INIFile %s Exists, loading....\n", iniPath.c_str());
    Options_LoadIni(ini.get());
    DebugInfo_Load(GameFilePath);

    g_GameData.path = GameFilePath;
    RunnerConsole->Output("Reading File %s\n", GameFilePath.c_str());
    std::ifstream file(GameFilePath, std::ios::binary);
    if (file) {
        g_GameData.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (!file.good() && !file.eof()) {
        g_GameData.bytes.clear();
    }
    if (!file || g_GameData.bytes.empty()) {
        RunnerConsole->Output("FAILED to load File %s\n", GameFilePath.c_str());
        char text[4200];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", GameFilePath.c_str());
        if (g_Options.headless)
            DebugConsole->Output("%s\n", text);
        else
            Win32_ShowMessageBox(text);
        return false;
    }
    RunnerConsole->Output("Loaded File %s(%d)\n", GameFilePath.c_str(), static_cast<int>(g_GameData.bytes.size()));
    return true;
}

bool Code_Load()
{
    std::vector<Chunk> chunks;
    if (!ListChunks(&chunks))
        return false;
    // Occurrence chains of VARI may only patch the bytecode.
    VariableRefs_SetCodeRange(0, 0);
    for (const Chunk& chunk : chunks) {
        if (chunk.tag == "CODE") {
            VariableRefs_SetCodeRange(chunk.payload, chunk.payload + chunk.size);
            break;
        }
    }
    const DataBlock block = GameBlock();
    for (const Chunk& chunk : chunks) {
        bool ok = true;
        if (chunk.tag == "STRG") {
            g_SilentConsole->Output("ID_STRG\n");
            ok = ReadWordList(block, chunk, &g_GameData.stringOffsets);
        } else if (chunk.tag == "CODE") {
            g_SilentConsole->Output("Code_Load()\n");
            g_GameData.hasCode = true;
        } else if (chunk.tag == "VARI") {
            g_SilentConsole->Output("VARI_Load()\n");
            ok = VARI_Load(block, chunk.payload, chunk.size);
        } else if (chunk.tag == "GEN8" || chunk.tag == "GEN7" || chunk.tag == "GENL") {
            g_SilentConsole->Output("Get Header Information\n");
            ok = GEN8_Load(block, chunk.payload, chunk.size);
            if (ok) {
                g_SilentConsole->Output("InitVSLFunctions\n");
                InitVSLFunctions();
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

bool GameData_LoadChunks()
{
    g_SilentConsole->Output("initialise everything! %p, %u\n", static_cast<const void*>(g_GameData.bytes.data()),
                            static_cast<unsigned>(g_GameData.bytes.size()));
    Script_Init();
    ObjectTable_Free();
    GameCode_Reset();
    g_GameData.globalScriptCode.clear();
    g_GameData.gameEndCode.clear();
    g_GameData.features.clear();

    // The variable tables and the global object are sized for the compiled
    // game, whose globals live in the global object's first slots.
    CompiledGame_RegisterGlobals();
    const int32_t globals = g_CompiledGame != nullptr ? g_CompiledGame->globalCount : 0;
    const int32_t instances = g_CompiledGame != nullptr ? g_CompiledGame->instanceCount : 0;
    GlobalObject_Create(std::max(globals, instances));

    std::vector<Chunk> chunks;
    if (!ListChunks(&chunks))
        return false;
    const DataBlock block = GameBlock();
    bool ok = true;
    for (const Chunk& chunk : chunks) {
        g_SilentConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", chunk.tag.c_str(), chunk.size,
                                chunk.size / 1048576.0);
        if (chunk.size == 0)
            continue;
        const ChunkResult result = DispatchChunk(block, chunk);
        // An unknown chunk fails the load but the walk goes on; a chunk
        // whose data is bad stops it, since later chunks may refer to it.
        if (result == ChunkResult::Failed)
            return false;
        if (result == ChunkResult::Unknown)
            ok = false;
    }
    CompiledGame_BindReferences();
    return ok;
}

bool LoadGameData()
{
    RunnerConsole->Output("LoadGameData()\n");
    return GameData_LoadChunks();
}

bool PrepareGame()
{
    RunnerConsole->Output("Audio_Init()\n");
    Audio_Init();
    RunnerConsole->Output("Game_Prepare()\n");
    Run_ResetGameState();
    RunnerConsole->Output("Script_Prepare() \n");
    if (!Script_Prepare())
        return PrepareFailed("Failed to compile the scripts.");
    // Timelines come with their own subsystem; none are loaded yet.
    RunnerConsole->Output("TimeLine_Prepare() \n");
    RunnerConsole->Output("Object_Prepare() \n");
    if (!Object_Prepare())
        return PrepareFailed("Failed to compile the actions in the objects.");
    RunnerConsole->Output("Room_Prepare() \n");
    RunnerConsole->Output("Finished PrepareGame() \n");
    return true;
}

void GameData_Free()
{
    g_GameData = GameDataFile{};
    GameCode_Reset();
    VariableRefs_SetCodeRange(0, 0);
    DebugInfo_Free();
}
