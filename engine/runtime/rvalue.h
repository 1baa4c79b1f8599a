// RValue: the 16-byte script value that lives in variable slots, array
// elements, argument lists, results and the temporaries of compiled code.
//
// Layout: 8 bytes of payload (a double; a 32-bit integer in the low half; a
// 64-bit integer; or a pointer), a 32-bit flags word carried by copy and
// assign (the RValue_Init* constructors set it to 0, since an assign would
// carry an uninitialised word into a slot; in member slots it holds the
// property flags; bit 3 on a pointer value means the value owns the object),
// and a 32-bit kind word whose low 24 bits are the kind (the top 8 bits are
// carried and never interpreted).
//
// Kinds 1 (string), 2 (array) and 6 (object) hold references: the one test
// is bit (kind % 32) of kRValueRefMask (0x46). Unset (0xFFFFFF) tests bit 31,
// which is outside the mask.
//
// May call: the memory manager, the collector's owner stack and write
// barrier, string and array records, the installed method maker.
#pragma once

#include <cstdint>

class CInstance;
class KZObjectBase;
struct StringRecord;
struct ArrayRecord;

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0x00FFFFFF,
};

constexpr uint32_t kRValueKindMask = 0x00FFFFFF;
constexpr uint32_t kRValueRefMask = 0x46;
// Flags bit 3 on a pointer value: the value owns the pointed object.
constexpr uint32_t kRValueFlagOwnsPointer = 0x8;

struct RValue {
    union {
        double real;
        int32_t i32;
        int64_t i64;
        void* ptr;
        StringRecord* str;
        ArrayRecord* arr;
        KZObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "a script value is 16 bytes");

// A compiled script function (also the shape of property getters and setters).
using CompiledScriptFunction = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                           RValue** args);

inline uint32_t RValue_GetKind(const RValue* v) { return v->kind & kRValueKindMask; }
inline bool RValue_KindHoldsRef(uint32_t kind) { return ((1u << (kind & 31)) & kRValueRefMask) != 0; }
inline bool RValue_HoldsRef(const RValue* v) { return RValue_KindHoldsRef(RValue_GetKind(v)); }

// While set (from the start), arrays keep a count and an owner and are
// copied before a write by another owner.
extern uint8_t g_CopyOnWriteArrays;
// The self object of the running compiled function.
extern KZObjectBase* g_ArrayOwnerSelf;

void RValue_ReleasePayload(RValue* v);
inline void RValue_Release(RValue* v)
{
    if (RValue_HoldsRef(v))
        RValue_ReleasePayload(v);
}
void RValue_AddRefPayload(RValue* dst, const RValue* src);
// dst (uninitialised) becomes a copy of src: kind, flags and payload, with
// a reference taken for the reference kinds.
inline void RValue_CopyConstruct(RValue* dst, const RValue* src)
{
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_HoldsRef(src))
        RValue_AddRefPayload(dst, src);
    else
        dst->i64 = src->i64;
}
// dst (released first) becomes a copy of src; safe when src lives inside
// what dst holds. Two values without references are copied inline.
RValue* RValue_AssignSlow(RValue* dst, const RValue* src);
inline RValue* RValue_Assign(RValue* dst, const RValue* src)
{
    if (!RValue_HoldsRef(dst) && !RValue_HoldsRef(src)) {
        dst->i64 = src->i64;
        dst->flags = src->flags;
        dst->kind = src->kind;
        return dst;
    }
    return RValue_AssignSlow(dst, src);
}
inline void RValue_AssignReal(RValue* v, double value)
{
    RValue_Release(v);
    v->real = value;
    v->kind = VALUE_REAL;
}
void RValue_AssignFloat(RValue* v, float value);
void RValue_AssignInt(RValue* v, int32_t value);
void RValue_AssignBool(RValue* v, bool value);
void RValue_AssignInt64(RValue* v, int64_t value);
// Constructors: v held nothing (no release); payload, kind and a zero flags
// word are written. Building in place on a member whose property flags must
// stay means saving the flags before and restoring them after.
// The plain ones are inline: built-ins return most results through them.
inline void RValue_InitUnset(RValue* v)
{
    v->i64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}
inline void RValue_InitReal(RValue* v, double value)
{
    v->real = value;
    v->flags = 0;
    v->kind = VALUE_REAL;
}
inline void RValue_InitInt(RValue* v, int32_t value) { RValue_InitReal(v, static_cast<double>(value)); }
inline void RValue_InitInt64(RValue* v, int64_t value)
{
    v->i64 = value;
    v->flags = 0;
    v->kind = VALUE_INT64;
}
inline void RValue_InitBool(RValue* v, bool value)
{
    v->real = value ? 1.0 : 0.0;
    v->flags = 0;
    v->kind = VALUE_BOOL;
}
inline void RValue_InitObject(RValue* v, KZObjectBase* object)
{
    v->obj = object;
    v->flags = 0;
    v->kind = VALUE_OBJECT;
}
void RValue_InitAssetRef(RValue* v, int32_t packed);
// A method value for fn, bound to boundSelf when it is not null: the object
// is made by the installed maker (RValue_MakeMethod, which lives with the
// scripts: it gives a script's method its static object). The flags word
// becomes 0, as by every constructor. With no maker installed the value
// becomes undefined (and debug builds stop).
void RValue_InitMethod(RValue* v, CompiledScriptFunction fn, KZObjectBase* boundSelf);
// Installed at start-up by the layer that owns the scripts; null uninstalls.
using RValueMethodMaker = void (*)(RValue* value, CompiledScriptFunction fn, KZObjectBase* boundSelf);
void RValue_SetMethodMaker(RValueMethodMaker maker);
// A real's payload, else the script conversion (conversions.h).
double RValue_ToRealSlow(const RValue* v);
inline double RValue_AsReal(const RValue* v) { return RValue_GetKind(v) == VALUE_REAL ? v->real : RValue_ToRealSlow(v); }
const char* RValue_StringText(const RValue* v);
const char* RValue_StringTextOrEmpty(const RValue* v);

RValue* VarRef_Get(KZObjectBase* object, int32_t id);
RValue* VarRef_GetOwn(KZObjectBase* object, int32_t id);
