// Writes the seed corpus of the saved-game fuzz target: saves of the
// two-room game (as loaded, and with members of every kind and a
// deactivated instance), each also cut short at a few places.
#include "engine/platform/console.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/world/game_save.h"
#include "engine/world/save_values.h"
#include "tests/support/saved_game_world.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

DummyConsole g_Quiet;

std::vector<uint8_t> SaveNow()
{
    const int32_t slot = Buffer_Create(1024, BUFFER_GROW, 1);
    Game_SaveToBuffer(slot);
    IBuffer* buffer = Buffer_Get(slot);
    std::vector<uint8_t> bytes(buffer->m_data, buffer->m_data + buffer->m_cursor);
    Buffer_Free(slot);
    return bytes;
}

bool WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (DataFile_WriteFile(path, bytes))
        return true;
    std::perror(path.c_str());
    return false;
}

void AddMembers()
{
    CInstance* instance = Instance_FindById(100001);
    if (instance == nullptr)
        return;
    SavedValue nested;
    nested.kind = VALUE_ARRAY;
    nested.items.resize(2);
    nested.items[0].kind = VALUE_STRING;
    nested.items[0].text = "text";
    nested.items[1].kind = VALUE_INT64;
    nested.items[1].i64 = 1234567890123;
    GCOwnerScope owner(instance);
    RValue value;
    SavedValue_ToRValue(nested, &value, instance);
    RValue_Assign(KZObjectBase_GetOrAddMember(instance, "nested"), &value);
    RValue_Release(&value);
    CInstance_Deactivate(Instance_FindById(100002));
    g_CurrentRoom->ApplyActivationChanges();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Engine_InstallHooks();
    DebugConsole = &g_Quiet;
    RunnerConsole = &g_Quiet;
    StartupConsole = &g_Quiet;
    g_GCEnabled = false;
    SavedGameWorld world;
    if (!SavedGameWorld_Load(&world, SavedGameWorld_Describe())) {
        std::fprintf(stderr, "the saved-game world did not load\n");
        return 1;
    }
    SavedGameWorld_Start();
    const std::string folder = argv[1];
    std::vector<std::vector<uint8_t>> saves;
    saves.push_back(SaveNow());
    AddMembers();
    Run_SwitchRoom(1);
    saves.push_back(SaveNow());
    for (size_t i = 0; i < saves.size(); ++i) {
        const std::vector<uint8_t>& save = saves[i];
        if (!WriteSeed(folder + "/save" + std::to_string(i) + ".sav", save))
            return 1;
        for (const size_t cut : {save.size() / 3, save.size() / 2, save.size() - 9}) {
            const std::vector<uint8_t> shorter(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(cut));
            if (!WriteSeed(folder + "/save" + std::to_string(i) + "_cut" + std::to_string(cut) + ".sav", shorter))
                return 1;
        }
    }
    SavedGameWorld_Free();
    return 0;
}
