// The global variables of the running code and the game: the arguments,
// the constants, score, lives and health, and the game's names and folders.
#include <cmath>
#include <limits>
#include <string>

#include "engine/world/event_dispatch.h"
#include "engine/datafile/game_header.h"
#include "engine/platform/host_state.h"
#include "engine/io/save_paths.h"
#include "engine/world/run_state.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/world/instance.h"
#include "engine/runtime/variables.h"
#include "engine/runtime/runtime_error.h"
#include "engine/world/builtin_variable_lists.h"

using namespace BuiltinAccess;

namespace {

// Event numbers of the game-state events.
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;

// A folder as scripts see it: ending in a separator.
bool SetPathText(RValue* result, std::string path)
{
    if (path.empty() || (path.back() != '/' && path.back() != '\\'))
        path += '\\';
    return SetString(result, path.c_str());
}

// No event carries its relative flag until actions exist.
bool GetArgumentRelative(CInstance*, uint32_t, RValue* result) { return SetReal(result, 0.0); }

bool GetArgument(CInstance*, uint32_t arrayIndex, RValue* result)
{
    const auto n = static_cast<int32_t>(arrayIndex);
    if (n < 0 || n >= g_ArgumentCount || g_ArgumentArray == nullptr) {
        ReportRuntimeError("illegal access of argument, argument is not provided to script");
        return false;
    }
    RValue_CopyConstruct(result, &g_ArgumentArray[n]);
    return true;
}

// Writes to an argument the code was not given are dropped: the argument
// array holds only the arguments passed.
RValue* ArgumentSlot(int32_t n)
{
    if (n < 0 || n >= g_ArgumentCount || g_ArgumentArray == nullptr)
        return nullptr;
    return &g_ArgumentArray[n];
}

bool SetArgument(CInstance*, uint32_t arrayIndex, const RValue* v)
{
    const int32_t n = arrayIndex >= static_cast<uint32_t>(kBuiltinArgumentVariables) ? 0 : static_cast<int32_t>(arrayIndex);
    if (RValue* slot = ArgumentSlot(n))
        RValue_Assign(slot, v);
    return true;
}

template <int32_t N>
bool GetArgumentN(CInstance* self, uint32_t arrayIndex, RValue* result)
{
    RValue* slot = ArgumentSlot(N);
    if (slot == nullptr)
        return SetUndefined(result);
    return Variable_ReadSlot(result, slot, self, static_cast<int32_t>(arrayIndex), false, false);
}

template <int32_t N>
bool SetArgumentN(CInstance* self, uint32_t arrayIndex, const RValue* v)
{
    if (RValue* slot = ArgumentSlot(N))
        Variable_WriteSlot(slot, v, self, static_cast<int32_t>(arrayIndex));
    return true;
}

bool GetArgumentCount(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_ArgumentCount); }

bool GetDebugMode(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_GameHeader.quiet ? 0.0 : 1.0); }
bool GetPointerInvalid(CInstance*, uint32_t, RValue* result) { return SetPointer(result, -1); }
bool GetPointerNull(CInstance*, uint32_t, RValue* result) { return SetPointer(result, 0); }
bool GetUndefined(CInstance*, uint32_t, RValue* result) { return SetUndefined(result); }
bool GetNaN(CInstance*, uint32_t, RValue* result) { return SetReal(result, std::numeric_limits<double>::quiet_NaN()); }
bool GetInfinity(CInstance*, uint32_t, RValue* result) { return SetReal(result, std::numeric_limits<double>::infinity()); }

bool GetScore(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_RunState.score); }

bool SetScore(CInstance*, uint32_t, const RValue* v)
{
    g_RunState.score = Int(v);
    return true;
}

bool GetLives(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_RunState.lives); }

bool SetLives(CInstance*, uint32_t, const RValue* v)
{
    const double old = g_RunState.lives;
    g_RunState.lives = Int(v);
    if (old > 0.0 && g_RunState.lives < 1.0)
        Event_DispatchAll(EVENT_OTHER, kOtherNoMoreLives);
    return true;
}

bool GetHealth(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_RunState.health); }

bool SetHealth(CInstance*, uint32_t, const RValue* v)
{
    const double old = g_RunState.health;
    g_RunState.health = Real(v);
    if (old > 0.0 && g_RunState.health <= 0.0)
        Event_DispatchAll(EVENT_OTHER, kOtherNoMoreHealth);
    return true;
}

bool GetGameId(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_GameHeader.gameIdBlock[0]); }

bool GetGameDisplayName(CInstance*, uint32_t, RValue* result)
{
    return SetString(result, g_GameHeader.displayName.c_str());
}

bool GetGameProjectName(CInstance*, uint32_t, RValue* result) { return SetString(result, g_GameHeader.name.c_str()); }
bool GetGameSaveId(CInstance*, uint32_t, RValue* result) { return SetPathText(result, Win32_GetSavePrePend()); }
bool GetWorkingDirectory(CInstance*, uint32_t, RValue* result) { return SetPathText(result, WorkingDirectory_Get()); }

// The temporary and cache folders; undefined when they could not be made.
bool GetTempDirectory(CInstance*, uint32_t, RValue* result)
{
    const char* folder = TempDirectory_Get();
    return folder != nullptr ? SetPathText(result, folder) : SetUndefined(result);
}

bool GetCacheDirectory(CInstance*, uint32_t, RValue* result)
{
    const char* folder = CacheDirectory_Get();
    return folder != nullptr ? SetPathText(result, folder) : SetUndefined(result);
}

bool GetProgramDirectory(CInstance*, uint32_t, RValue* result)
{
    const std::string& exe = Win32_GetExePath();
    size_t cut = exe.find_last_of("/\\");
    // Kept with its separator: the folder is the path up to the file name.
    return SetPathText(result, cut == std::string::npos ? std::string() : exe.substr(0, cut + 1));
}

const BuiltinVariableSpec kArgumentVariables[] = {
    {"argument_relative", &GetArgumentRelative, nullptr},
    {"argument", &GetArgument, &SetArgument},
    {"argument0", &GetArgumentN<0>, &SetArgumentN<0>},
    {"argument1", &GetArgumentN<1>, &SetArgumentN<1>},
    {"argument2", &GetArgumentN<2>, &SetArgumentN<2>},
    {"argument3", &GetArgumentN<3>, &SetArgumentN<3>},
    {"argument4", &GetArgumentN<4>, &SetArgumentN<4>},
    {"argument5", &GetArgumentN<5>, &SetArgumentN<5>},
    {"argument6", &GetArgumentN<6>, &SetArgumentN<6>},
    {"argument7", &GetArgumentN<7>, &SetArgumentN<7>},
    {"argument8", &GetArgumentN<8>, &SetArgumentN<8>},
    {"argument9", &GetArgumentN<9>, &SetArgumentN<9>},
    {"argument10", &GetArgumentN<10>, &SetArgumentN<10>},
    {"argument11", &GetArgumentN<11>, &SetArgumentN<11>},
    {"argument12", &GetArgumentN<12>, &SetArgumentN<12>},
    {"argument13", &GetArgumentN<13>, &SetArgumentN<13>},
    {"argument14", &GetArgumentN<14>, &SetArgumentN<14>},
    {"argument15", &GetArgumentN<15>, &SetArgumentN<15>},
    {"argument_count", &GetArgumentCount, nullptr},
    {"debug_mode", &GetDebugMode, nullptr},
    {"pointer_invalid", &GetPointerInvalid, nullptr},
    {"pointer_null", &GetPointerNull, nullptr},
    {"undefined", &GetUndefined, nullptr},
    {"NaN", &GetNaN, nullptr},
    {"infinity", &GetInfinity, nullptr},
};

const BuiltinVariableSpec kGameVariables[] = {
    {"score", &GetScore, &SetScore},
    {"lives", &GetLives, &SetLives},
    {"health", &GetHealth, &SetHealth},
    {"game_id", &GetGameId, nullptr},
    {"game_display_name", &GetGameDisplayName, nullptr},
    {"game_project_name", &GetGameProjectName, nullptr},
    {"game_save_id", &GetGameSaveId, nullptr},
    {"working_directory", &GetWorkingDirectory, nullptr},
    {"temp_directory", &GetTempDirectory, nullptr},
    {"cache_directory", &GetCacheDirectory, nullptr},
    {"program_directory", &GetProgramDirectory, nullptr},
};

}  // namespace

BuiltinVariableList BuiltinVariables_ArgumentList() { return kArgumentVariables; }
BuiltinVariableList BuiltinVariables_GameList() { return kGameVariables; }
