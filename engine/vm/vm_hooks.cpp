#include "engine/vm/vm_hooks.h"

namespace {

const char* NoRoom() { return nullptr; }
void Nothing() {}
bool NotEnding() { return false; }
KZObjectBase* NoTarget(CInstance*, CInstance*, int32_t) { return nullptr; }

constexpr VmHooks kDefaults = {NoRoom, Nothing, Nothing, NotEnding, NoTarget, nullptr};

} // namespace

VmHooks g_VmHooks = kDefaults;

void VmHooks_Reset() { g_VmHooks = kDefaults; }
