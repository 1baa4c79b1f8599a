#include "engine/runtime/builtin_variables.h"

#include <cmath>
#include <cstring>

#include "engine/runner/collision_tree.h"
#include "engine/runner/objects.h"
#include "engine/runner/step.h"
#include "engine/runner/window.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/instance_geometry.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/name_hash_map.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/slot_names.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/runtime_error.h"

BuiltinVariable g_BuiltinVariables[kMaxBuiltinVariables];
int32_t g_BuiltinVariableCount = 0;
int32_t g_InstanceBuiltinCount = 0;

namespace {

NameHashMap* s_nameMap = nullptr;

NameHashMap* NameMap()
{
    if (s_nameMap == nullptr)
        s_nameMap = NameHashMap_Create(8);
    return s_nameMap;
}

}  // namespace

void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    if (g_BuiltinVariableCount >= kMaxBuiltinVariables) {
        Win32_ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (name == nullptr)
        return;
    BuiltinVariable& entry = g_BuiltinVariables[g_BuiltinVariableCount];
    Mem_Free(entry.name);
    const size_t length = std::strlen(name);
    entry.name = static_cast<char*>(KAVO_ALLOC(length + 1, false));
    if (entry.name == nullptr)
        return;
    std::memcpy(entry.name, name, length + 1);
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr;
    NameHashMap_Insert(NameMap(), entry.name, g_BuiltinVariableCount);
    ++g_BuiltinVariableCount;
}

int32_t BuiltinVariable_Find(const char* name)
{
    const NameHashEntry* entry = NameHashMap_Find(s_nameMap, name);
    return entry != nullptr ? entry->value : -1;
}

const char* BuiltinVariable_Name(int32_t index)
{
    if (index < 0 || index >= g_BuiltinVariableCount)
        return "<unknown built-in variable>";
    return g_BuiltinVariables[index].name;
}

bool BuiltinVariable_CanSet(int32_t index)
{
    return index >= 0 && index < g_BuiltinVariableCount && g_BuiltinVariables[index].canSet;
}

bool BuiltinVariable_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* result)
{
    RValue_InitUnset(result);
    if (index < 0 || index >= kBuiltinVariableIdLimit || index >= g_BuiltinVariableCount)
        return false;
    const BuiltinVariableGetter getter = g_BuiltinVariables[index].getter;
    return getter != nullptr && getter(self, static_cast<uint32_t>(arrayIndex), result);
}

bool BuiltinVariable_Set(CInstance* self, int32_t index, int32_t arrayIndex, const RValue* value)
{
    if (index < 0 || index >= kBuiltinVariableIdLimit || index >= g_BuiltinVariableCount)
        return false;
    const BuiltinVariable& entry = g_BuiltinVariables[index];
    if (entry.setter == nullptr) {
        ReportRuntimeError("unable to set built in variable %s\n", entry.name);
        return false;
    }
    return entry.setter(self, static_cast<uint32_t>(arrayIndex), value);
}

void BuiltinVariable_Reset()
{
    for (BuiltinVariable& entry : g_BuiltinVariables) {
        Mem_Free(entry.name);
        entry = BuiltinVariable{};
    }
    g_BuiltinVariableCount = 0;
    g_InstanceBuiltinCount = 0;
    NameHashMap_Destroy(s_nameMap);
    s_nameMap = nullptr;
    GlobalVariable_FreeFlags();
}

void BuiltinVariable_Init()
{
    BuiltinVariable_Reset();
    NameMap();
    BuiltinVariable_RegisterInstanceVariables();
    g_InstanceBuiltinCount = g_BuiltinVariableCount;
}

// ---------------------------------------------------------------------------
// The instance variables

namespace {

// The conversions the setters share.
double Real(const RValue* v) { return RValue_GetKind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }
bool Flag(const RValue* v) { return std::nearbyint(static_cast<float>(Real(v))) != 0.0f; }
bool Bool(const RValue* v) { return std::nearbyint(Real(v)) > 0.5; }

// A handle argument: the index of a ref, else the number.
int32_t HandleIndex(const RValue* v)
{
    if (RValue_GetKind(v) == VALUE_REF)
        return RefValue_Index(v->i64);
    return RValue_ToInt32(v);
}

bool SetRef(RValue* result, int32_t type, int32_t index)
{
    result->i64 = RefValue_Make(type, index);
    result->flags = 0;
    result->kind = VALUE_REF;
    return true;
}

bool SetReal(RValue* result, double value)
{
    RValue_InitReal(result, value);
    return true;
}

// Reads and writes of plain fields.
template <float CInstance::*Field>
bool GetFloat(CInstance* self, uint32_t, RValue* result)
{
    return SetReal(result, self->*Field);
}

template <float CInstance::*Field>
bool SetFloat(CInstance* self, uint32_t, const RValue* v)
{
    self->*Field = static_cast<float>(Real(v));
    return true;
}

template <void (*Setter)(CInstance*, float)>
bool SetThrough(CInstance* self, uint32_t, const RValue* v)
{
    Setter(self, static_cast<float>(Real(v)));
    return true;
}

template <uint32_t Bit>
bool GetBit(CInstance* self, uint32_t, RValue* result)
{
    return SetReal(result, self->HasFlag(Bit) ? 1.0 : 0.0);
}

template <uint32_t Bit>
bool SetBitFlag(CInstance* self, uint32_t, const RValue* v)
{
    if (Flag(v))
        self->m_Instflags |= Bit;
    else
        self->m_Instflags &= ~Bit;
    return true;
}

template <uint32_t Bit>
bool SetBitBool(CInstance* self, uint32_t, const RValue* v)
{
    if (Bool(v))
        self->m_Instflags |= Bit;
    else
        self->m_Instflags &= ~Bit;
    return true;
}

bool SetX(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetPosition(self, static_cast<float>(Real(v)), self->i_y);
    return true;
}

bool SetY(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetPosition(self, self->i_x, static_cast<float>(Real(v)));
    return true;
}

bool GetObjectIndex(CInstance* self, uint32_t, RValue* result)
{
    return SetRef(result, kRefTypeObject, self->i_objectindex);
}

bool GetId(CInstance* self, uint32_t, RValue* result)
{
    if (self == nullptr || self->m_kind != OBJECT_KIND_INSTANCE)
        return SetReal(result, -1.0);
    return SetRef(result, kRefTypeInstance, self->i_id);
}

int32_t AlarmIndex(uint32_t arrayIndex) { return arrayIndex >= kInstanceAlarmCount ? 0 : static_cast<int32_t>(arrayIndex); }

bool GetAlarm(CInstance* self, uint32_t arrayIndex, RValue* result)
{
    return SetReal(result, CInstance_GetAlarm(self, AlarmIndex(arrayIndex)));
}

bool SetAlarm(CInstance* self, uint32_t arrayIndex, const RValue* v)
{
    CInstance_SetAlarm(self, AlarmIndex(arrayIndex), static_cast<int32_t>(std::trunc(Real(v))));
    return true;
}

bool SetSolid(CInstance* self, uint32_t, const RValue* v)
{
    if (Flag(v)) {
        self->m_Instflags |= kInstFlagSolid;
        CInstance_MarkBBoxDirty(self);
        return true;
    }
    self->m_Instflags &= ~kInstFlagSolid;
    const bool objectCollides =
        self->m_pObject != nullptr && (self->m_pObject->flags & (kObjectFlagCollisionPair | kObjectFlagInTreeOnDemand)) != 0;
    if (!g_KeepAllInCollisionTree && !objectCollides)
        CollisionTree_RemoveInstance(self);
    return true;
}

bool SetDepth(CInstance* self, uint32_t, const RValue* v)
{
    const float depth = static_cast<float>(Real(v));
    // A NaN always differs.
    if (!(depth == self->i_depth)) {
        self->i_depth = depth;
        g_DepthChanges.AddUnique(self);
    }
    return true;
}

template <int32_t Edge>
bool GetBBox(CInstance* self, uint32_t, RValue* result)
{
    CInstance_UpdateBoundingBox(self, true);
    return SetReal(result, self->i_bbox[Edge]);
}

bool GetSpriteIndex(CInstance* self, uint32_t, RValue* result)
{
    return SetRef(result, kRefTypeSprite, self->i_spriteindex);
}

bool SetSpriteIndex(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetSpriteIndex(self, HandleIndex(v));
    return true;
}

bool GetImageIndex(CInstance* self, uint32_t, RValue* result) { return SetReal(result, CInstance_GetImageIndex(self)); }

bool SetImageIndex(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetImageIndex(self, static_cast<float>(Real(v)));
    return true;
}

bool GetImageSingle(CInstance* self, uint32_t, RValue* result)
{
    return SetReal(result, self->i_imagespeed != 0.0f ? -1.0 : self->i_imageindex);
}

bool SetImageSingle(CInstance* self, uint32_t, const RValue* v)
{
    const double value = Real(v);
    if (value < 0.0) {
        self->i_imagespeed = 1.0f;
    } else {
        CInstance_SetImageIndex(self, static_cast<float>(value));
        self->i_imagespeed = 0.0f;
    }
    return true;
}

bool GetImageNumber(CInstance* self, uint32_t, RValue* result) { return SetReal(result, CInstance_GetImageNumber(self)); }

// Sprite measures times the image scale; 0 without a sprite.
template <int32_t CSprite::*Measure, float CInstance::*Scale>
bool GetSpriteMeasure(CInstance* self, uint32_t, RValue* result)
{
    const CSprite* sprite = Sprite_Get(self->i_spriteindex);
    return SetReal(result, sprite == nullptr ? 0.0 : static_cast<double>(sprite->*Measure) * (self->*Scale));
}

bool SetImageAlpha(CInstance* self, uint32_t, const RValue* v)
{
    self->i_imagealpha = static_cast<float>(Real(v));
    CInstance_UpdateSimpleDrawFlag(self);
    return true;
}

bool GetImageBlend(CInstance* self, uint32_t, RValue* result) { return SetReal(result, self->i_imageblend); }

bool SetImageBlend(CInstance* self, uint32_t, const RValue* v)
{
    self->i_imageblend = static_cast<uint32_t>(RValue_ToInt64(v));
    CInstance_UpdateSimpleDrawFlag(self);
    return true;
}

bool GetMaskIndex(CInstance* self, uint32_t, RValue* result) { return SetRef(result, kRefTypeSprite, self->i_maskindex); }

bool SetMaskIndex(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetMaskIndex(self, HandleIndex(v));
    return true;
}

bool GetPathIndex(CInstance* self, uint32_t, RValue* result)
{
    return SetRef(result, kRefTypePath, CInstance_GetPathIndex(self));
}

template <float (*Getter)(const CInstance*)>
bool GetPathFloat(CInstance* self, uint32_t, RValue* result)
{
    return SetReal(result, Getter(self));
}

template <int32_t (*Getter)(const CInstance*)>
bool GetPathInt(CInstance* self, uint32_t, RValue* result)
{
    return SetReal(result, Getter(self));
}

template <void (*Setter)(CInstance*, int32_t)>
bool SetRoundedInt(CInstance* self, uint32_t, const RValue* v)
{
    Setter(self, static_cast<int32_t>(std::nearbyint(static_cast<float>(Real(v)))));
    return true;
}

bool GetDeltaTime(CInstance*, uint32_t, RValue* result) { return SetReal(result, static_cast<double>(g_DeltaTime)); }
bool GetWebGLEnabled(CInstance*, uint32_t, RValue* result) { return SetReal(result, 1.0); }

bool GetSequenceInstance(CInstance* self, uint32_t, RValue* result)
{
    if (self->m_pSequenceInstance == nullptr) {
        result->i64 = 0;
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
    } else {
        RValue_InitObject(result, self->m_pSequenceInstance);
    }
    return true;
}

bool SetDrawnBySequence(CInstance* self, uint32_t, const RValue* v)
{
    if (RValue_ToBool(v))
        self->m_Instflags |= kInstFlagDrawnBySequence;
    else
        self->m_Instflags &= ~kInstFlagDrawnBySequence;
    return true;
}

struct InstanceVariableEntry {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};

// In the registration order of the full table; the physics, asynchronous
// event, display and layer variables join with their subsystems.
const InstanceVariableEntry kInstanceVariables[] = {
    {"x", &GetFloat<&CInstance::i_x>, &SetX},
    {"y", &GetFloat<&CInstance::i_y>, &SetY},
    {"xprevious", &GetFloat<&CInstance::i_xprevious>, &SetFloat<&CInstance::i_xprevious>},
    {"yprevious", &GetFloat<&CInstance::i_yprevious>, &SetFloat<&CInstance::i_yprevious>},
    {"xstart", &GetFloat<&CInstance::i_xstart>, &SetFloat<&CInstance::i_xstart>},
    {"ystart", &GetFloat<&CInstance::i_ystart>, &SetFloat<&CInstance::i_ystart>},
    {"hspeed", &GetFloat<&CInstance::i_hspeed>, &SetThrough<&CInstance_SetHSpeed>},
    {"vspeed", &GetFloat<&CInstance::i_vspeed>, &SetThrough<&CInstance_SetVSpeed>},
    {"direction", &GetFloat<&CInstance::i_direction>, &SetThrough<&CInstance_SetDirection>},
    {"speed", &GetFloat<&CInstance::i_speed>, &SetThrough<&CInstance_SetSpeed>},
    {"friction", &GetFloat<&CInstance::i_friction>, &SetFloat<&CInstance::i_friction>},
    {"gravity", &GetFloat<&CInstance::i_gravity>, &SetFloat<&CInstance::i_gravity>},
    {"gravity_direction", &GetFloat<&CInstance::i_gravitydir>, &SetFloat<&CInstance::i_gravitydir>},
    {"in_collision_tree", &GetBit<kInstFlagInCollisionTree>, nullptr},
    {"object_index", &GetObjectIndex, nullptr},
    {"id", &GetId, nullptr},
    {"alarm", &GetAlarm, &SetAlarm},
    {"solid", &GetBit<kInstFlagSolid>, &SetSolid},
    {"visible", &GetBit<kInstFlagVisible>, &SetBitFlag<kInstFlagVisible>},
    {"managed", &GetBit<kInstFlagManaged>, nullptr},
    {"persistent", &GetBit<kInstFlagPersistent>, &SetBitFlag<kInstFlagPersistent>},
    {"depth", &GetFloat<&CInstance::i_depth>, &SetDepth},
    {"bbox_left", &GetBBox<BBOX_LEFT>, nullptr},
    {"bbox_right", &GetBBox<BBOX_RIGHT>, nullptr},
    {"bbox_top", &GetBBox<BBOX_TOP>, nullptr},
    {"bbox_bottom", &GetBBox<BBOX_BOTTOM>, nullptr},
    {"sprite_index", &GetSpriteIndex, &SetSpriteIndex},
    {"image_index", &GetImageIndex, &SetImageIndex},
    {"image_single", &GetImageSingle, &SetImageSingle},
    {"image_number", &GetImageNumber, nullptr},
    {"sprite_width", &GetSpriteMeasure<&CSprite::m_width, &CInstance::i_imagescalex>, nullptr},
    {"sprite_height", &GetSpriteMeasure<&CSprite::m_height, &CInstance::i_imagescaley>, nullptr},
    {"sprite_xoffset", &GetSpriteMeasure<&CSprite::m_xOrigin, &CInstance::i_imagescalex>, nullptr},
    {"sprite_yoffset", &GetSpriteMeasure<&CSprite::m_yOrigin, &CInstance::i_imagescaley>, nullptr},
    {"image_xscale", &GetFloat<&CInstance::i_imagescalex>, &SetThrough<&CInstance_SetImageXScale>},
    {"image_yscale", &GetFloat<&CInstance::i_imagescaley>, &SetThrough<&CInstance_SetImageYScale>},
    {"image_angle", &GetFloat<&CInstance::i_imageangle>, &SetThrough<&CInstance_SetImageAngle>},
    {"image_alpha", &GetFloat<&CInstance::i_imagealpha>, &SetImageAlpha},
    {"image_blend", &GetImageBlend, &SetImageBlend},
    {"image_speed", &GetFloat<&CInstance::i_imagespeed>, &SetFloat<&CInstance::i_imagespeed>},
    {"mask_index", &GetMaskIndex, &SetMaskIndex},
    {"path_index", &GetPathIndex, nullptr},
    {"path_position", &GetPathFloat<&CInstance_GetPathPosition>, &SetThrough<&CInstance_SetPathPosition>},
    {"path_positionprevious", &GetPathFloat<&CInstance_GetPathPositionPrevious>,
     &SetThrough<&CInstance_SetPathPositionPrevious>},
    {"path_speed", &GetPathFloat<&CInstance_GetPathSpeed>, &SetThrough<&CInstance_SetPathSpeed>},
    {"path_orientation", &GetPathFloat<&CInstance_GetPathOrientation>, &SetThrough<&CInstance_SetPathOrientation>},
    {"path_scale", &GetPathFloat<&CInstance_GetPathScale>, &SetThrough<&CInstance_SetPathScale>},
    {"path_endaction", &GetPathInt<&CInstance_GetPathEndAction>, &SetRoundedInt<&CInstance_SetPathEndAction>},
    {"timeline_index", &GetPathInt<&CInstance_GetTimelineIndex>, &SetRoundedInt<&CInstance_SetTimelineIndex>},
    {"timeline_position", &GetPathFloat<&CInstance_GetTimelinePosition>, &SetThrough<&CInstance_SetTimelinePosition>},
    {"timeline_speed", &GetPathFloat<&CInstance_GetTimelineSpeed>, &SetThrough<&CInstance_SetTimelineSpeed>},
    {"timeline_running", &GetBit<kInstFlagTimelineRunning>, &SetBitBool<kInstFlagTimelineRunning>},
    {"timeline_loop", &GetBit<kInstFlagTimelineLoop>, &SetBitBool<kInstFlagTimelineLoop>},
    {"delta_time", &GetDeltaTime, nullptr},
    {"webgl_enabled", &GetWebGLEnabled, nullptr},
    {"in_sequence", &GetBit<kInstFlagInSequence>, nullptr},
    {"sequence_instance", &GetSequenceInstance, nullptr},
    {"drawn_by_sequence", &GetBit<kInstFlagDrawnBySequence>, &SetDrawnBySequence},
};

}  // namespace

void BuiltinVariable_RegisterInstanceVariables()
{
    for (const InstanceVariableEntry& entry : kInstanceVariables)
        BuiltinVariable_Add(entry.name, entry.getter, entry.setter);
}
