// The target argument of the query built-ins and the values they hand back:
// an array is a list of targets, a tilemap ref is tested by the tilemap
// tests, an object or instance ref by its index, anything else by its int32
// value; hits come back as instance refs, the tilemap ref as given, or noone.
// Invariant: a ref of another type is reported once (single targets only)
// and then used by its index; nothing here translates -1 and -2.
// May call: the argument getters, the array records, the runtime-error route.
#pragma once

#include <cstdint>

#include "engine/runtime/array_record.h"
#include "engine/runtime/rvalue.h"

class CInstance;
class KZObjectBase;

constexpr double kNoone = -4.0;

struct QueryTarget {
    bool isTilemap = false;
    int64_t tilemapRef = 0;
    int32_t value = 0;
};

// Calls visit(const QueryTarget&) for each target the argument names, until
// it returns false. handleError is the sentence start of the handle report
// ("collision_point", "Collision test").
template <typename Visit>
void QueryTargets_ForEach(const RValue* argument, const char* handleError, Visit&& visit);

// Decodes one value; false for a value that names no target (nested arrays,
// undefined inside an array).
bool QueryTarget_Decode(const RValue* value, const char* handleError, bool inArray, QueryTarget* out);

// Result helpers: a real, an instance ref (noone for null), a raw ref.
void QueryResult_Real(RValue* result, double value);
void QueryResult_Instance(RValue* result, const CInstance* instance);
void QueryResult_Ref(RValue* result, int64_t ref);

// Built-ins receive any self object through the instance pointer (a struct
// when called as a method): it is read as the object base.
inline KZObjectBase* QuerySelf_Object(CInstance* self) { return reinterpret_cast<KZObjectBase*>(self); }
// Self as an instance, or null for a struct (or no self).
CInstance* QuerySelf_Instance(CInstance* self);
// The self check of the built-ins that use self's fields: reports "current
// self is not an instance" and answers null.
CInstance* QuerySelf_Require(CInstance* self);

// ---------------------------------------------------------------------------
template <typename Visit>
void QueryTargets_ForEach(const RValue* argument, const char* handleError, Visit&& visit)
{
    if (RValue_GetKind(argument) != VALUE_ARRAY) {
        QueryTarget target;
        if (QueryTarget_Decode(argument, handleError, false, &target))
            visit(target);
        return;
    }
    const ArrayRecord* record = argument->arr;
    if (record == nullptr)
        return;
    // The visit may run script-visible work; the length is read each time.
    for (int32_t i = 0; i < record->length; ++i) {
        QueryTarget target;
        if (QueryTarget_Decode(&record->items[i], handleError, true, &target) && !visit(target))
            return;
    }
}
