#include "engine/runner/startup.h"

#include "engine/ds/ds_destroy_all.h"
#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_grid_builtins.h"
#include "engine/paths/mp_grid.h"
#include "engine/sprites/background_table.h"
#include "engine/world/async_events.h"
#include "engine/corelib/math_methods.h"
#include "engine/world/debug_value_refs.h"

#include "engine/audio/audio.h"
#include "engine/input/dialogs.h"
#include "engine/input/input_events.h"
#include "engine/input/joystick_events.h"
#include "engine/io/input.h"
#include "engine/io/job_manager.h"
#include "engine/buffers/buffer_table.h"
#include "engine/files/file_builtins.h"
#include "engine/io/high_scores.h"
#include "engine/io/save_paths.h"
#include "engine/platform/timing.h"
#include "engine/draw/circle_tables.h"
#include "engine/draw/room_draw_state.h"
#include "engine/draw/view_cameras.h"
#include "engine/render/surface.h"
#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
#include "engine/render/display.h"
#include "engine/render/draw_state.h"
#include "engine/render/graphics.h"
#include "engine/render/window_state.h"
#include "engine/render/shader_table.h"
#include "engine/render/vertex_batch.h"
#include "engine/render/vertex_buffer.h"
#include "engine/render/vertex_format.h"
#include "engine/draw/shader_family.h"
#include "engine/platform/frame_clock.h"
#include "engine/render/render_state.h"
#include "engine/runner/command_line.h"
#include "engine/platform/console.h"
#include "engine/runner/frame_loop.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/slot_names.h"
#include "engine/datafile/game_file.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/crash_report.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/game_start.h"
#include "engine/runner/profiler.h"
#include "engine/datafile/game_header.h"
#include "engine/runner/host.h"
#include "engine/world/room.h"
#include "engine/world/room_transitions.h"
#include "engine/runner/step.h"
#include "engine/runner/window.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/world/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/slot_names.h"
#include "engine/world/collision_tree.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room_table.h"
#include "engine/world/deferred_calls.h"
#include "engine/world/time_sources.h"
#include "engine/world/timelines.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/error_report.h"
#include "engine/vm/exceptions.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"
#include "engine/runner/builtin_variable_order.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

std::string g_RelaunchCommandLine;
bool g_ReleaseMode = false;

namespace {
constexpr int kSplashFrames = 5;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr size_t kRelaunchBytes = 4096;
int64_t g_StartTime = 0;

// What the display's vertical-blank pacing reads from the frame loop.
const DisplayPacingSource kFramePacing{
    [] { return TimingMethod; },
    [] { return GameClock.HasFixedRate() ? static_cast<float>(GameClock.GetFPS()) : 60.0f; },
    [] { return VBlanksPerFrame; },
    [] { return Window_GetChangeCountdown(); },
};

void ShowSplash()
{
    for (int frame = 0; frame < kSplashFrames; ++frame) {
        Start_Frame();
        Graphics_Clear(kOpaqueBlack, 1.0f, 3);
        Splash_Draw(frame);
        End_Frame(true);
        Win32_PumpMessages();
    }
}
} // namespace

void Run_Start()
{
    if (!Running) {
        Running = true;
        Run_InitGame();
    }
    WaitingForDebugger = false;
    const int64_t now = Timing_GetMicroseconds();
    WaitEndTime = now;
    SecondStart = now;
    FramesThisSecond = 0;
    FramesLastSecond = 0;
    Win32_PumpMessages();
    RunnerConsole->Output("**********************************.\n");
    RunnerConsole->Output("Entering main loop.\n");
    RunnerConsole->Output("**********************************.\n");
    RunnerConsole->Output("Current Memory Stats\n");
    Mem_ReportStats(nullptr, nullptr, false);
    Step_SetPreviousStepTime(now);
}

void Runner_ResetRunState() { g_RunState = RunState{}; }

bool Runner_InitSubsystems()
{
    Engine_InstallHooks();
    // The touch slots and the rest of the input state start empty.
    IO_ResetState();
    InputEvents_Reset();
    Joystick_Reset();
    Dialogs_Reset();
    Timing_Init();
    Runner_ResetRunState();
    BuiltinVariable_Init();
    Step_Reset();
    FrameLoop_Reset();
    RoomTransitions_Reset();
    RoomDraw_Reset();
    Win32_PumpMessages();
    return true;
}

StartupResult Runner_Startup()
{
    g_SilentConsole->Output("Create Error Form\n");
    JobManager::Create();
    TextureLoadManager_Create();
    DrawState_Reset();
    Draw_InitCircleTables();
    TempDirectory_Create();
    HighScore_Clear();
    AsyncEvent_SetBufferRelease(&Buffer_Free);
    Mem_EnablePools();

    g_SilentConsole->Output("\n***************************************\n"
                            "*     Ruxo Games Runner v%d.%d(%d)[r%d]    *\n"
                            "***************************************\t \n",
                            2024, 2, 0, 163);
    if (!RunnerLoadGame())
        return StartupResult::LoadFailed;
    g_StartTime = Timing_GetMicroseconds();

    g_SilentConsole->Output("Get Resolution\n");
    if (!Code_Load(InitVSLFunctions)) {
        DebugConsole->Output("Failed to load the game\n");
        return StartupResult::LoadFailed;
    }

    CrashReport_SetSaveFolder(Win32_GetSavePrePend().c_str());

    g_SilentConsole->Output("Create Window\n");
    Window_SetHeadless(g_Options.headless);
    Window_SetGameFlags(g_GameHeader.infoFlags);
    if (!Win32_CreateMainWindow(g_GameHeader.windowWidth, g_GameHeader.windowHeight))
        return StartupResult::GraphicsFailed;

    g_SilentConsole->Output("Init Graphics\n");
    Display_SetPacingSource(&kFramePacing);
    if (!Runner_InitGraphics(g_GameHeader.infoFlags))
        return StartupResult::GraphicsFailed;

    g_SilentConsole->Output("IO Init\n");
    IO_Init();
    g_SilentConsole->Output("Process Messages\n");
    Win32_PumpMessages();

    g_SilentConsole->Output("Splash!\n");
    if (!g_Options.headless && Splash_Available())
        ShowSplash();
    Splash_Draw(-1);

    g_SilentConsole->Output("Start Frame\n");
    Start_Frame();
    g_SilentConsole->Output("Part Create Textures\n");
    g_SilentConsole->Output("Debug Init Remote Interface\n");
    g_SilentConsole->Output("VM Init\n");

    g_SilentConsole->Output("Create Load Form\n");
    g_SilentConsole->Output("Do The Work\n");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!LoadGameData()) {
        DebugConsole->Output("Failed to load the game\n");
        return StartupResult::LoadFailed;
    }
    // Records made from bitmaps get their textures; the data file's keep
    // their page entries.
    Background_CreateTextures();
    RunnerConsole->Output("Variable_Global_Init()\n");
    Variable_Global_Init();
    try {
        RunnerConsole->Output("PrepareGame()\n");
        if (!PrepareGame())
            return StartupResult::LoadFailed;
        // From the first game code on, error reports are thrown (the load's
        // own checks above keep their plain failure messages).
        Error_SetVariableNamesLoaded(true);
        RunnerConsole->Output("Run_Start\n");
        Run_Start();
        Audio_PostSystemStatusEvent();
    } catch (const KZVSLException& exception) {
        HandleUnhandledException(exception);
    }
    return StartupResult::Started;
}

void Runner_Finish()
{
    if (g_Options.record || g_Options.playback)
        Input_CloseRecording();
    if (!g_Options.profileDumpFile.empty() &&
        !Profiler::WriteDump(g_Options.profileDumpFile.c_str(), g_Options.profileDumpFrames))
        DebugConsole->Output("Unable to write the profile dump %s\n", g_Options.profileDumpFile.c_str());
}

void Runner_SetReleaseMode(bool flag)
{
    g_ReleaseMode = flag;
    // True asks for the validating handlers (vsl_release_mode passes true
    // below 0.5); the vertex writers join when the renderer registers them.
    g_CheckedMode = flag;
    DsGrid_RegisterAccessors(flag);
    VertexBuffer_SelectHandlers(flag);
}

void Runner_Shutdown()
{
    HighScore_Save();
    FileBin_CloseAll();
    FileText_CloseAll();
    Ini_CloseWithoutWriting();
    Buffer_FreeAll();
    TempDirectory_Delete();
    Run_FreeCarryOver();
    RoomTables_Free();
    Run_SetCurrentRoom(nullptr);
    ObjectLists_Free();
    CollisionTree_Reset();
    Instance_ClearIdTable();
    ObjectTable_Free();
    Script_Free();
    Code_Free();
    BuiltinFunction_FreeTable();
    GameData_Free();
    Audio_End();
    IO_End();
    Joystick_Reset();
    Surface_FreeAll();
    ViewCameraCache_Reset();
    RoomDraw_Reset();
    VertexBuffers_FreeAll();
    VertexFormat_FreeAll();
    Shader_ResetTable();
    Font_FreeAll();
    Text_Shutdown();
    Background_Shutdown();
    Runner_ShutdownGraphics();
    Win32_DestroyMainWindow();
    TextureLoadManager_Destroy();
    JobManager::Destroy();
    // The last collection frees everything even in a headless run (whose
    // collections are otherwise off): a relaunch must not inherit the
    // previous game's objects.
    g_GCHeadless = false;
    Exception_ResetUnhandledHandler();
    Error_SetVariableNamesLoaded(false);
    Error_ResetAborting();
    Method_ForgetCache();
    DbgRef_FreeAll();
    TimeSource_ResetAll();
    DeferredCall_Clear();
    TimeLine_FreeAll();
    GC_ReleaseRoots();
    AsyncEvent_Reset();
    DS_DestroyAll();
    MPGrid_FreeAll();
    GC_CollectAll();
    GC_Reset();
}

void Runner_PrepareRelaunch()
{
    char commandLine[kRelaunchBytes];
    if (!g_GameChangeFile.empty()) {
        if (!g_GameChangeExitFile.empty()) {
            std::snprintf(commandLine, sizeof commandLine, "-game \"%s\" -exit \"%s\"", g_GameChangeFile.c_str(),
                          g_GameChangeExitFile.c_str());
            std::printf("%s\n", commandLine);
        } else {
            std::snprintf(commandLine, sizeof commandLine, "-game \"%s\"", g_GameChangeFile.c_str());
        }
        g_RelaunchCommandLine = commandLine;
        Relaunch = true;
        g_GameChangeFile.clear();
        g_GameChangeExitFile.clear();
        Host_ResetCachedPaths();
    } else if (!g_Options.exitGamePath.empty()) {
        std::snprintf(commandLine, sizeof commandLine, "-game \"%s\"", g_Options.exitGamePath.c_str());
        g_RelaunchCommandLine = commandLine;
        Relaunch = true;
        g_Options.exitGamePath.clear();
        GameHeader_Reset();
        Host_ResetCachedPaths();
    }
}

void Runner_FreeRunState()
{
    Runner_ResetRunState();
    GameFilePath.clear();
    GameHeader_Reset();
    RoomTransitions_Reset();
    Step_Reset();
    GC_CollectAll();
}
