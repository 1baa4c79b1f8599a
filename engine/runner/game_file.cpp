#include "engine/runner/game_file.h"

#include "engine/audio/audio.h"
#include "engine/runner/command_line.h"
#include "engine/runner/compiled_game.h"
#include "engine/runner/console.h"
#include "engine/runner/frame_clock.h"
#include "engine/runner/game_header.h"
#include "engine/runner/host.h"
#include "engine/runner/window.h"
#include "engine/runtime/global_object.h"
#include "engine/vm/runtime_error.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

GameDataFile g_GameData;

namespace {
constexpr size_t kChunkHeaderBytes = 8;

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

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

// Checks the container and calls visit(tag, payload offset, size) for every
// chunk in file order; false at the first fault.
template <typename Visit>
bool WalkChunks(Visit visit)
{
    const std::vector<uint8_t>& bytes = g_GameData.bytes;
    if (bytes.size() < kChunkHeaderBytes || std::memcmp(bytes.data(), "FORM", 4) != 0) {
        LoadFailure("not a game data file (no \"FORM\" container)", 0);
        return false;
    }
    const uint32_t formLength = ReadU32(bytes, 4);
    if (bytes.size() != static_cast<size_t>(formLength) + kChunkHeaderBytes) {
        ReportRuntimeError("Error attempting to load wad file with unexpected size %d szFORM %d\n",
                           static_cast<int>(bytes.size()), static_cast<int>(formLength));
        LoadFailure("the container's length does not match the file's size", 4);
        return false;
    }
    size_t offset = kChunkHeaderBytes;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < kChunkHeaderBytes) {
            LoadFailure("truncated chunk header", offset);
            return false;
        }
        const std::string tag = TagAt(bytes, offset);
        const uint32_t size = ReadU32(bytes, offset + 4);
        const size_t payload = offset + kChunkHeaderBytes;
        if (size > bytes.size() - payload) {
            LoadFailure("chunk \"" + tag + "\" runs past the end of the file", offset);
            return false;
        }
        if (!visit(tag, payload, size))
            return false;
        offset = payload + size;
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
    return WalkChunks([](const std::string& tag, size_t, uint32_t) {
        if (tag == "GEN8" || tag == "GEN7" || tag == "GENL") {
            g_SilentConsole->Output("Get Header Information\n");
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
    return WalkChunks([](const std::string& tag, size_t, uint32_t size) {
        g_SilentConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", tag.c_str(), size, size / 1048576.0);
        return true;
    });
}

void Variable_Global_Init() {}

bool PrepareGame()
{
    Audio_Init();
    GameClock.SetFixedFPS(g_GameHeader.gameSpeed);
    return true;
}

void GameData_Free()
{
    g_GameData.bytes.clear();
    g_GameData.bytes.shrink_to_fit();
    g_GameData.path.clear();
}
