#include "tests/engine/runner/loader_probe.h"

#include "engine/audio/audio.h"
#include "engine/datafile/code_load.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/platform/frame_clock.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/slot_names.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_game.h"
#include "engine/vm/script_table.h"
#include "engine/world/objects.h"

int32_t LoaderProbe_GlobalNameCount() { return Variable_GlobalNameCount(); }
int32_t LoaderProbe_SlotId(const char* name) { return Variable_FindSlotId(name); }
int32_t LoaderProbe_CodeLocalsCount() { return Variable_CodeLocalsCount(); }

std::string LoaderProbe_CodeLocal(int32_t entry, int32_t local)
{
    const CodeLocals* locals = Variable_CodeLocalsAt(entry);
    if (locals == nullptr || local < 0 || local >= locals->localCount)
        return "";
    return locals->localNames[local];
}

void LoaderProbe_ResetNames()
{
    Variable_FreeCodeLocals();
    Variable_ResetNameTables(0, 0);
}

void LoaderProbe_FreeLoadedGame()
{
    Audio_End();
    Script_Free();
    ObjectTable_Free();
    Code_Free();
    BuiltinFunction_FreeTable();
    GC_ReleaseRoots();
    GC_CollectAll();
    GC_Reset();
    GameData_Free();
    GameHeader_Reset();
    LoaderProbe_ResetNames();
    GameClock.SetFixedFPS(0);
    g_CompiledGame = nullptr;
}
