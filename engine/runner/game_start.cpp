#include "engine/runner/game_start.h"

#include "engine/audio/audio.h"
#include "engine/datafile/debug_info.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/io/ini_file.h"
#include "engine/io/save_paths.h"
#include "engine/platform/host_state.h"
#include "os/os_files.h"
#include "engine/platform/console.h"
#include "engine/draw/font_sdf.h"
#include "engine/draw/font_table.h"
#include "engine/render/draw_state.h"
#include "engine/render/render_state.h"
#include "engine/render/surface.h"
#include "engine/render/texture_table.h"
#include "engine/runner/command_line.h"
#include "engine/runner/host.h"
#include "engine/runner/options_ini.h"
#include "engine/runner/window.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/sequences/sequences.h"
#include "engine/vm/script_table.h"
#include "engine/world/objects.h"
#include "engine/world/room_transitions.h"
#include "engine/world/timelines.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A failure of the load or of PrepareGame: the message box, or the debug
// console when there is no one to click it.
bool ShowFailure(const char* message)
{
    if (g_Options.headless)
        DebugConsole->Output("%s\n", message);
    else
        Win32_ShowMessageBox(message);
    return false;
}

} // namespace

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
    if (!OS_FileReadable(GameFilePath.c_str())) {
        // Not a file of the game's own: a game may have put it in its save
        // area (a downloaded data file handed over at a game change).
        RunnerConsole->Output("not in bundle\n");
        char saved[2048];
        if (LoadSave_MapSavePath(GameFilePath.c_str(), saved, sizeof saved)) {
            GameFilePath = saved;
            Host_ResetCachedPaths();
        }
    }
    RunnerConsole->Output("RunnerLoadGame() - %s\n", GameFilePath.c_str());
    WorkingDirectory_Init(GameFilePath.c_str());
    const std::string rule(57, '#');
    RunnerConsole->Output("%s\n", rule.c_str());
    RunnerConsole->Output("####!!!!$$$$$$ pwd - %s\n", WorkingDirectory_Get());
    RunnerConsole->Output("%s\n", rule.c_str());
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
    if (!GameFile_Read(GameFilePath)) {
        RunnerConsole->Output("FAILED to load File %s\n", GameFilePath.c_str());
        char text[4200];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", GameFilePath.c_str());
        return ShowFailure(text);
    }
    RunnerConsole->Output("Loaded File %s(%d)\n", GameFilePath.c_str(), static_cast<int>(g_GameData.bytes.size()));
    return true;
}

bool LoadGameData()
{
    RunnerConsole->Output("LoadGameData()\n");
    // The room is drawn into a surface of the game's window size until the
    // game resizes it.
    g_ApplicationSurface = ApplicationSurface{};
    g_ApplicationSurface.width = g_GameHeader.windowWidth;
    g_ApplicationSurface.height = g_GameHeader.windowHeight;
    Font_Init();
    const bool loaded = GameData_LoadChunks();
    Texture_ChooseFallback();
    Font_InitSDFShaders();
    return loaded;
}

bool PrepareGame()
{
    Draw_SetColourWord(Draw_GetStartColour());
    RunnerConsole->Output("Audio_Init()\n");
    Audio_Init();
    RunnerConsole->Output("Game_Prepare()\n");
    Run_ResetGameState();
    RunnerConsole->Output("Script_Prepare() \n");
    if (!Script_Prepare())
        return ShowFailure("Failed to compile the scripts.");
    RunnerConsole->Output("TimeLine_Prepare() \n");
    TimeLine_Prepare();
    RunnerConsole->Output("Object_Prepare() \n");
    if (!Object_Prepare())
        return ShowFailure("Failed to compile the actions in the objects.");
    RunnerConsole->Output("Room_Prepare() \n");
    if (!Sequence_PrepareAll())
        return ShowFailure("Failed to prepare Sequences");
    RenderState_Push();
    RunnerConsole->Output("Finished PrepareGame() \n");
    return true;
}
