#include "engine/runner/engine_hooks.h"

#include "engine/assets/sequence_args.h"
#include "engine/draw/background_draw.h"
#include "engine/draw/room_draw_hooks.h"
#include "engine/draw/surface_camera_hooks.h"
#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
#include "engine/input/interaction_builtins.h"
#include "engine/io/input.h"
#include "engine/layers/layers_hooks.h"
#include "engine/draw/shader_family.h"
#include "engine/render/shader_table.h"
#include "engine/render/texture_chunks.h"
#include "engine/runner/builtin_variable_order.h"
#include "engine/runner/error_dialog.h"
#include "engine/runner/host.h"
#include "engine/runner/window.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/entry_points.h"
#include "engine/vm/error_report.h"
#include "engine/vm/vm_hooks.h"
#include "engine/world/room_transitions.h"
#include "engine/world/world_hooks.h"

namespace {

void EndGameNow()
{
    g_PendingRoom = kPendingRoomEndNow;
    Win32_PostQuit();
}

void ShowMessage(const char* text) { Win32_ShowMessageBox(text); }

} // namespace

void Engine_InstallHooks()
{
    World_InstallHooks();
    Layers_InstallHooks();
    SurfaceCameraHooks_Install();
    TextureChunks_Install();
    ShaderChunk_Install();
    ShaderBuiltins_InstallHooks();
    Font_InstallChunkReader();
    Background_InstallChunkReader();
    SequenceAssets_InstallNames();
    g_GameRestartHook = Text_ResetState;
    BuiltinVariables_InstallSaveHooks();
    g_RuntimeHooks.raiseError = Error_RaiseFromRuntime;
    g_RuntimeHooks.showMessage = ShowMessage;
    RValue_SetMethodMaker(&RValue_MakeMethod);
    g_VmHooks.clearInput = IO_Clear;
    Interaction_SetMessagePump(Win32_PumpMessages);
    g_VmHooks.endGameNow = EndGameNow;
    g_VmHooks.showErrorDialog = ErrorDialog_ShowInWindow;
    RoomDraw_InstallHooks();
}
