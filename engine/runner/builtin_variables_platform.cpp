// The read-only variables of the platform, rollback and wallpaper layers,
// registered at the end of the global list. The platform services and the
// wallpaper link are not there yet: their variables read what this port
// reports without them (os_type 0, the window's platform; no browser; no
// wallpaper configuration). The rollback variables read the step's
// rollback frame state.
#include "engine/runner/step.h"
#include "engine/runner/window.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runner/builtin_variable_order.h"

using namespace BuiltinAccess;

namespace {

constexpr double kOsWindows = 0.0;
constexpr double kNotABrowser = -1.0;

bool GetOsType(CInstance*, uint32_t, RValue* result) { return SetReal(result, kOsWindows); }
bool GetZero(CInstance*, uint32_t, RValue* result) { return SetReal(result, 0.0); }
bool GetOsBrowser(CInstance*, uint32_t, RValue* result) { return SetReal(result, kNotABrowser); }
bool GetBrowserWidth(CInstance*, uint32_t, RValue* result) { return SetReal(result, Window_GetClientWidth()); }
bool GetUndefinedValue(CInstance*, uint32_t, RValue* result) { return SetUndefined(result); }

bool GetRollbackFrame(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, static_cast<double>(Run_GetRollbackFrame()));
}

bool GetConfirmedFrame(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, static_cast<double>(Run_GetConfirmedFrame()));
}

bool GetRollbackRunning(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, Run_IsRollbackActive() ? 1.0 : 0.0);
}

const BuiltinVariableSpec kOsVariables[] = {
    {"os_type", &GetOsType, nullptr},
    {"os_device", &GetZero, nullptr},
    {"os_version", &GetZero, nullptr},
    {"os_browser", &GetOsBrowser, nullptr},
    {"browser_width", &GetBrowserWidth, nullptr},
};

const BuiltinVariableSpec kRollbackVariables[] = {
    {"rollback_current_frame", &GetRollbackFrame, nullptr},
    {"rollback_confirmed_frame", &GetConfirmedFrame, nullptr},
    {"rollback_event_id", &GetUndefinedValue, nullptr},
    {"rollback_event_param", &GetUndefinedValue, nullptr},
    {"rollback_game_running", &GetRollbackRunning, nullptr},
};

void Register(BuiltinVariableList list)
{
    for (const BuiltinVariableSpec& spec : list)
        BuiltinVariable_Add(spec.name, spec.getter, spec.setter);
}

}  // namespace

void OS_RegisterVariables() { Register(kOsVariables); }
void Rollback_RegisterVariables() { Register(kRollbackVariables); }
void Wallpaper_RegisterVariables() { BuiltinVariable_Add("wallpaper_config", &GetUndefinedValue, nullptr); }
