// The instance built-ins (create, copy, change, destroy, count, find,
// activate, deactivate), the cached lists of usable and deactivated
// instances they walk, and the typed direct entries compiled code calls
// instead of the built-in table.
// Invariant: the lists are rebuilt at every use (their storage is kept):
// creating an instance marks neither list dirty and the room's removal of
// deleted instances clears the marks, so a kept list could miss new
// instances or hold removed ones. A rebuild clears the dirty flags.
// May call: the instance commands, the collision commands, the instance
// iterator, the room's lists, the managed-object state, the runtime-error
// route.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_family.h"

class CInstance;

BuiltinBindings InstanceBuiltins_Bindings();

// The usable instances of the current room (none of bits 0, 1, 20), with
// those activated in this step while activation changes are pending.
const std::vector<CInstance*>& Instance_ActiveList();
// The deactivated instances (just bit 1 of bits 0, 1, 20), those
// deactivated in this step first. step (optional) runs on each instance
// before it is appended.
using InstanceListStep = void (*)(CInstance* instance);
const std::vector<CInstance*>& Instance_DeactivatedList(InstanceListStep step);

// Direct entries.
void Instance_Destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args);
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target);
void Instance_DestroyTargets(CInstance* self, CInstance* other, int32_t target, bool executeEvent,
                             bool bypassRollback);
