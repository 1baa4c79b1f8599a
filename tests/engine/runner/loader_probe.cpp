#include "tests/engine/runner/loader_probe.h"

#include "engine/runtime/slot_names.h"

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
