#include "engine/runner/builtin_families.h"

#include "engine/assets/resource_family.h"
#include "engine/buffers/buffer_builtins.h"
#include "engine/corelib/math_family.h"
#include "engine/corelib/misc_family.h"
#include "engine/draw/gpu_functions.h"
#include "engine/draw/graphics_family.h"
#include "engine/draw/shader_family.h"
#include "engine/ds/ds_registrar.h"
#include "engine/input/interaction_builtins.h"
#include "engine/files/file_builtins.h"
#include "engine/io/high_scores.h"
#include "engine/layers/camera_builtins.h"
#include "engine/platform/console.h"
#include "engine/runner/host.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/internal_builtins.h"
#include "engine/world/game_control_builtins.h"
#include "engine/world/game_family.h"
#include "engine/world/time_source_builtins.h"

namespace {

// The game family's scheduler built-ins reach the host through its hooks.
void RegisterGameFamily()
{
    GameControl_SetSchedulerHooks(Win32_SetSchedulerResolution, Win32_GetSchedulerResolution);
    Game_RegisterBuiltins();
}

// The platform services' family: its virtual keys and live tiles are not
// built yet; the layer built-ins will come before the cameras'.
void RegisterRuxoFamily() { InitCameraFunctions(); }
void RegisterBuffersFamily();

struct BuiltinFamily {
    const char* label;
    void (*registrar)();  // null until the family's built-ins exist
    void (*everyLoad)() = nullptr;  // runs at every load, also when the table is kept
};

constexpr BuiltinFamily kBuiltinFamilies[] = {
    {"HighScore..", nullptr, HighScore_Load},  {"Game..", RegisterGameFamily},       {"Math..", Math_RegisterBuiltins},
    {"Graphic..", Graphics_RegisterFunctions}, {"File..", File_RegisterFunctions},       {"Resource..", Resource_RegisterBuiltins},
    {"Interaction..", Interaction_RegisterBuiltins}, {"3D..", GPUFunctions_Register}, {"Particle..", nullptr},
    {"Misc..", Misc_RegisterBuiltins}, {"Time..", TimeSource_RegisterBuiltins}, {"DS..", DataStructures_RegisterBuiltins},
    {"Sound..", nullptr},      {"Physics..", nullptr},    {"Gamepad..", nullptr},
    {"Buffers..", RegisterBuffersFamily},    {"Networking..", nullptr}, {"Shaders..", ShaderFamily_Register},
    {"Ruxo..", RegisterRuxoFamily},       {"Multiplayer..", nullptr},
};

// Vertex buffers follow the binary buffers in one family.
void RegisterBuffersFamily()
{
    Buffer_RegisterFunctions();
    VertexBufferFunctions_Register();
}

} // namespace

void InitVSLFunctions()
{
    // A table already filled is kept: registering again would append every
    // built-in a second time behind its first entry, so each load in one
    // process without a shutdown between would grow the table by a copy.
    const bool fill = !BuiltinFunction_IsFilled();
    for (const BuiltinFamily& family : kBuiltinFamilies) {
        g_SilentConsole->Output("%s", family.label);
        if (fill && family.registrar != nullptr)
            family.registrar();
        if (family.everyLoad != nullptr)
            family.everyLoad();
    }
    if (fill) {
        // The internal built-ins come last: they join the platform family's
        // registration once that family exists.
        InternalBuiltins_Register();
        BuiltinFunction_MarkFilled();
    }
    g_SilentConsole->Output("Fini\n");
}
