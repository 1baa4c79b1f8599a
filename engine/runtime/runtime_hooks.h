// What the runtime needs of the layers above it, at run time: instances and
// their objects (variable access by target, conversions, the collector's
// roots), and how a run-time error is reported. The world and the vm fill
// this table at start-up (Engine_InstallHooks); the runtime never includes
// them. Every entry has a neutral default, so a bare runtime (the runtime's
// own tests) works without them.
// Invariant: each entry is one indirect call; none is on the path of a
// variable read or write on self, other or global.
// May call: nothing (it is a table).
#pragma once

#include <cstdint>

class KZObjectBase;
struct RValue;

// Visits one instance; false stops the walk.
using InstanceVisitor = bool (*)(KZObjectBase* instance, void* context);

struct RuntimeHooks {
    // The instance with the id (destroyed ones too, until they leave the id
    // table), or null.
    KZObjectBase* (*instanceById)(int32_t id);
    // Destroyed, or marked for deferred destruction.
    bool (*instanceGone)(const KZObjectBase* instance);
    // instanceById, null when the instance is gone: one call on the path of
    // every read by instance id.
    KZObjectBase* (*liveInstanceById)(int32_t id);
    // The usable instances (neither destroyed, deactivated nor pending
    // destruction) of the current room's active list.
    void (*forEachActiveInstance)(InstanceVisitor visit, void* context);
    // The usable instances of an object and its descendants, then pending
    // object changes and, when asked, pending activations.
    void (*forEachInstanceOf)(int32_t objectIndex, bool withActivations, InstanceVisitor visit, void* context);
    bool (*hasCurrentRoom)();
    int32_t (*instanceId)(const KZObjectBase* instance);
    int32_t (*instanceObjectIndex)(const KZObjectBase* instance);
    // The name of an object ("(null)" never: null when there is none).
    const char* (*objectName)(int32_t objectIndex);
    // True when the write must not happen (the rollback layer's managed
    // objects: read-only phases, references to unmanaged instances); the
    // hook has reported why.
    bool (*refuseInstanceWrite)(KZObjectBase* instance, int32_t id, const RValue* value);
    void (*destroyPhysicsObject)(KZObjectBase* instance);
    // The collector forgets the roots that live above it.
    void (*releaseRoots)();
    // Raises a formatted run-time error report: thrown to script code once
    // the game runs (the vm installs it); true when it was handled.
    bool (*raiseError)(const char* message);
    // An engine fault that needs the user's attention (a message box).
    void (*showMessage)(const char* text);
    // The switch that puts refuseInstanceWrite to work: while it reads
    // false no write is refused, and the hot write path skips the call.
    const bool* instanceWritesChecked;
};

extern RuntimeHooks g_RuntimeHooks;

// Puts every entry back to its neutral default.
void RuntimeHooks_Reset();
