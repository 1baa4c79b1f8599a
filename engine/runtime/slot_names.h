// Slot ids by name: every named variable (instance variables, struct
// members, compiled globals) is keyed by one id, 100000 + its position in the
// slot name table. Least form: the name table and its map; the built-in
// variable table, the global names list and the code-locals table join it
// with the variable-access layer.
// Invariant: an id once given to a name keeps it until
// Variable_ResetNameTables.
// May call: the memory manager (through the standard containers).
#pragma once

#include <cstdint>

constexpr int32_t kSlotIdBase = 100000;

// The id of a named slot, given to a new name when it has none.
int32_t Variable_SlotIdForName(const char* name);
// The id, or -1 for a name that has none.
int32_t Variable_FindSlotId(const char* name);
// The built-in variable index of a name, else its slot id (given when new).
int32_t Variable_IdForBuiltinOrSlot(const char* name);
// The name of an id, "<unknown variable>" when none.
const char* Variable_NameOfId(int32_t id);
// Empties the slot name table (a new game's names follow).
void Variable_ResetNameTables(int32_t globalCount, int32_t slotCapacity);
int32_t Variable_SlotNameCount();
