#include "engine/runner/game_file.h"

#include "engine/audio/audio.h"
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
#include "engine/runner/room_transitions.h"
#include "engine/runner/window.h"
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

// Checks the container and calls visit(chunk) for every chunk in file
// order; false at the first fault of the container or when visit fails.
template <typename Visit>
bool WalkChunks(Visit visit)
{
    const std::vector<uint8_t>& bytes = g_GameData.bytes;
    const DataBlock block(bytes.data(), bytes.size());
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
    bool ok = true;
    size_t offset = kChunkHeaderBytes;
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
        if (!visit(block, chunk))
            ok = false;
        offset = chunk.payload + chunk.size;
    }
    return ok;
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

enum class ChunkAction {
    Header,      // GEN8_Load
    Skip,        // read by the pre-scan, or not used by the runner
    Owned,       // read by its subsystem's reader (skipped until that subsystem exists)
    GlobalCode,  // GLOB: code indices of the global-script bodies
    GameEndCode, // VNEN: code indices run at game end
    Features,    // FEAT: the feature flags
    NineSlice,   // NINE: not handled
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
    {"PATH", ChunkAction::Owned},     {"SCPT", ChunkAction::Owned},       {"GLOB", ChunkAction::GlobalCode},
    {"VNEN", ChunkAction::GameEndCode}, {"SHDR", ChunkAction::Owned},     {"FONT", ChunkAction::Owned},
    {"TMLN", ChunkAction::Owned},     {"OBJT", ChunkAction::Owned},       {"FEAT", ChunkAction::Features},
    {"ACRV", ChunkAction::Owned},     {"SEQN", ChunkAction::Owned},       {"TAGS", ChunkAction::Owned},
    {"ROOM", ChunkAction::Owned},     {"TPAG", ChunkAction::Owned},       {"TGIN", ChunkAction::Owned},
    {"CODE", ChunkAction::Owned},     {"FUNC", ChunkAction::Owned},       {"TXTR", ChunkAction::Owned},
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

bool DispatchChunk(const DataBlock& block, const Chunk& chunk)
{
    const ChunkHandler* handler = FindHandler(chunk.tag);
    if (handler == nullptr) {
        uint32_t asNumber = 0;
        std::memcpy(&asNumber, chunk.tag.data(), 4);
        DebugConsole->Output("unknown Chunk %s:%d\n", chunk.tag.c_str(), static_cast<int>(asNumber));
        GameData_LoadError(chunk.tag.c_str(), chunk.header, "unknown chunk");
        return false;
    }
    switch (handler->action) {
    case ChunkAction::Header:
        return GEN8_Load(block, chunk.payload, chunk.size);
    case ChunkAction::GlobalCode:
        return ReadWordList(block, chunk, &g_GameData.globalScriptCode);
    case ChunkAction::GameEndCode:
        return ReadWordList(block, chunk, &g_GameData.gameEndCode);
    case ChunkAction::Features:
        return LoadFeatures(block, chunk);
    case ChunkAction::NineSlice:
        DebugConsole->Output("Nine-slice resource type not handled yet\n");
        return true;
    case ChunkAction::Skip:
    case ChunkAction::Owned:
        return true;
    }
    return true;
}

struct BuiltinFamily {
    const char* label;
    void (*registrar)();  // null until the family's built-ins exist
};

// The order fixes the built-ins' ids.
constexpr BuiltinFamily kBuiltinFamilies[] = {
    {"HighScore..", nullptr}, {"Game..", nullptr},     {"Math..", nullptr},        {"Graphic..", nullptr},
    {"File..", nullptr},      {"Resource..", nullptr}, {"Interaction..", nullptr}, {"3D..", nullptr},
    {"Particle..", nullptr},  {"Misc..", nullptr},     {"Time..", nullptr},        {"DS..", nullptr},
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
    return WalkChunks([](const DataBlock& block, const Chunk& chunk) {
        if (chunk.tag == "STRG") {
            g_SilentConsole->Output("ID_STRG\n");
            return ReadWordList(block, chunk, &g_GameData.stringOffsets);
        }
        if (chunk.tag == "CODE") {
            g_SilentConsole->Output("Code_Load()\n");
            g_GameData.hasCode = true;
            return true;
        }
        if (chunk.tag == "VARI") {
            g_SilentConsole->Output("VARI_Load()\n");
            return true;
        }
        if (chunk.tag == "GEN8" || chunk.tag == "GEN7" || chunk.tag == "GENL") {
            g_SilentConsole->Output("Get Header Information\n");
            if (!GEN8_Load(block, chunk.payload, chunk.size))
                return false;
            g_SilentConsole->Output("InitVSLFunctions\n");
            InitVSLFunctions();
        }
        return true;
    });
}

bool LoadGameData()
{
    RunnerConsole->Output("LoadGameData()\n");
    g_SilentConsole->Output("initialise everything! %p, %u\n", static_cast<const void*>(g_GameData.bytes.data()),
                            static_cast<unsigned>(g_GameData.bytes.size()));
    // The global object and the collector's root container; the slot counts
    // come from the compiled game's descriptor.
    const int32_t globals = g_CompiledGame != nullptr ? g_CompiledGame->globalCount : 0;
    const int32_t instances = g_CompiledGame != nullptr ? g_CompiledGame->instanceCount : 0;
    GlobalObject_Create(std::max(globals, instances));
    return WalkChunks([](const DataBlock& block, const Chunk& chunk) {
        g_SilentConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", chunk.tag.c_str(), chunk.size,
                                chunk.size / 1048576.0);
        if (chunk.size == 0)
            return true;
        return DispatchChunk(block, chunk);
    });
}

bool PrepareGame()
{
    RunnerConsole->Output("Audio_Init()\n");
    Audio_Init();
    RunnerConsole->Output("Game_Prepare()\n");
    Run_ResetGameState();
    RunnerConsole->Output("Script_Prepare() \n");
    RunnerConsole->Output("TimeLine_Prepare() \n");
    RunnerConsole->Output("Object_Prepare() \n");
    RunnerConsole->Output("Room_Prepare() \n");
    RunnerConsole->Output("Finished PrepareGame() \n");
    return true;
}

void GameData_Free()
{
    g_GameData = GameDataFile{};
    DebugInfo_Free();
}
