// The object built-ins of the resource family: existence, name, sprite,
// mask, parent, the flags and the physics switch of an object definition,
// the ancestor test, and the setters that change the definition (instances
// made later copy it; existing ones keep theirs).
#include "engine/assets/resource_family.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/world/objects.h"

namespace {

// The index of argument n without the range check.
int32_t ObjectIndex(const RValue* args, int32_t n) { return Arg_GetRefIndex(args, n, kRefTypeObject, false); }

// The definition of argument n, range-checked against the table (an index
// outside it is reported as an invalid reference); null when none.
CObject* CheckedObject(const RValue* args, int32_t n)
{
    const int32_t index = Arg_GetHandleIndex(args, n, kRefTypeObject, ObjectTable_IndexLimit(), nullptr, false, false);
    return ObjectType_Find(index);
}

void F_ObjectExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitBool(result, Object_Exists(ObjectIndex(args, 0)));
}

void F_ObjectGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = Object_GetName(ObjectIndex(args, 0));
    BuiltinAccess::SetString(result, name != nullptr ? name : "");
}

template <int32_t CObject::*Field>
void F_ObjectGetIndexField(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CObject* object = CheckedObject(args, 0);
    BuiltinAccess::SetReal(result, object != nullptr ? object->*Field : -1);
}

template <uint32_t Flag>
void F_ObjectGetFlag(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CObject* object = CheckedObject(args, 0);
    BuiltinAccess::SetReal(result, object != nullptr && (object->flags & Flag) != 0 ? 1.0 : 0.0);
}

void F_ObjectGetPhysics(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CObject* object = CheckedObject(args, 0);
    BuiltinAccess::SetReal(result, object != nullptr && object->usesPhysics ? 1.0 : 0.0);
}

void F_ObjectIsAncestor(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CObject* object = CheckedObject(args, 0);
    const int32_t ancestor = ObjectIndex(args, 1);
    // The walk is bounded, so a parent cycle made at run time cannot hang it.
    BuiltinAccess::SetReal(result, object != nullptr && object->HasAncestor(ancestor) ? 1.0 : 0.0);
}

template <int32_t CObject::*Field>
void F_ObjectSetSpriteField(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CObject* object = CheckedObject(args, 0);
    const int32_t sprite = Arg_GetRefIndex(args, 1, kRefTypeSprite, false);
    if (object != nullptr)
        object->*Field = sprite;
}

template <uint32_t Flag>
void F_ObjectSetFlag(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CObject* object = CheckedObject(args, 0);
    const bool on = KZGB(args, 1);
    if (object == nullptr)
        return;
    if (on)
        object->flags |= Flag;
    else
        object->flags &= ~Flag;
}

constexpr BuiltinBinding kObjectBindings[] = {
    {"object_exists", F_ObjectExists},
    {"object_get_name", F_ObjectGetName},
    {"object_get_sprite", F_ObjectGetIndexField<&CObject::spriteIndex>},
    {"object_get_mask", F_ObjectGetIndexField<&CObject::maskIndex>},
    {"object_get_parent", F_ObjectGetIndexField<&CObject::parentIndex>},
    {"object_get_solid", F_ObjectGetFlag<kObjectFlagSolid>},
    {"object_get_visible", F_ObjectGetFlag<kObjectFlagVisible>},
    {"object_get_persistent", F_ObjectGetFlag<kObjectFlagPersistent>},
    {"object_get_physics", F_ObjectGetPhysics},
    {"object_is_ancestor", F_ObjectIsAncestor},
    {"object_set_sprite", F_ObjectSetSpriteField<&CObject::spriteIndex>},
    {"object_set_mask", F_ObjectSetSpriteField<&CObject::maskIndex>},
    {"object_set_solid", F_ObjectSetFlag<kObjectFlagSolid>},
    {"object_set_visible", F_ObjectSetFlag<kObjectFlagVisible>},
    {"object_set_persistent", F_ObjectSetFlag<kObjectFlagPersistent>},
};

} // namespace

BuiltinBindings ObjectBuiltins_Bindings() { return kObjectBindings; }
