#include "engine/runtime/runtime_hooks.h"

#include "engine/platform/console.h"

namespace {

KZObjectBase* NoInstance(int32_t) { return nullptr; }
bool NotGone(const KZObjectBase*) { return false; }
void NoActiveInstances(InstanceVisitor, void*) {}
void NoInstancesOf(int32_t, bool, InstanceVisitor, void*) {}
bool NoRoom() { return false; }
int32_t NoId(const KZObjectBase*) { return -1; }
const char* NoName(int32_t) { return nullptr; }
bool AllowWrite(KZObjectBase*, int32_t, const RValue*) { return false; }
void NoPhysics(KZObjectBase*) {}
void NoRoots() {}
bool NotRaised(const char*) { return false; }
void PrintMessage(const char* text) { DebugConsole->Output("%s\n", text); }
constexpr bool kNeverChecked = false;

constexpr RuntimeHooks kDefaults = {
    NoInstance, NotGone, NoInstance, NoActiveInstances, NoInstancesOf, NoRoom, NoId, NoId, NoName, AllowWrite, NoPhysics, NoRoots,
    NotRaised, PrintMessage, &kNeverChecked,
};

} // namespace

RuntimeHooks g_RuntimeHooks = kDefaults;

void RuntimeHooks_Reset() { g_RuntimeHooks = kDefaults; }
