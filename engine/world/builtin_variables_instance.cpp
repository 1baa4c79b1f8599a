// The instance variables other than the physics ones: position and motion,
// flags, drawing, paths and timelines, and the per-instance handles.
#include <cmath>

#include "engine/world/collision_tree.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_hooks.h"
#include "engine/world/step_state.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/runtime/ref_types.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"
#include "engine/world/builtin_variable_lists.h"

using namespace BuiltinAccess;

namespace {

// The asynchronous-event, event-data and store maps have no owner yet: no
// map is current, so the variables read ds_map -1.
constexpr int32_t kNoMap = -1;
} // namespace


namespace {

template <float CInstance::*Field>
bool GetFloat(CInstance* self, uint32_t, RValue* result)
{
    return SetReal(result, self->*Field);
}

template <float CInstance::*Field>
bool SetFloat(CInstance* self, uint32_t, const RValue* v)
{
    self->*Field = Float(v);
    return true;
}

template <void (*Setter)(CInstance*, float)>
bool SetThrough(CInstance* self, uint32_t, const RValue* v)
{
    Setter(self, Float(v));
    return true;
}

template <uint32_t Bit>
bool GetBit(CInstance* self, uint32_t, RValue* result)
{
    return SetReal(result, self->HasFlag(Bit) ? 1.0 : 0.0);
}

void SetBit(CInstance* self, uint32_t bit, bool on)
{
    if (on)
        self->m_Instflags |= bit;
    else
        self->m_Instflags &= ~bit;
}

template <uint32_t Bit>
bool SetBitFlag(CInstance* self, uint32_t, const RValue* v)
{
    SetBit(self, Bit, Flag(v));
    return true;
}

template <uint32_t Bit>
bool SetBitBool(CInstance* self, uint32_t, const RValue* v)
{
    SetBit(self, Bit, Bool(v));
    return true;
}

bool SetX(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetPosition(self, Float(v), self->i_y);
    return true;
}

bool SetY(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetPosition(self, self->i_x, Float(v));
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

int32_t AlarmIndex(uint32_t arrayIndex)
{
    return arrayIndex >= static_cast<uint32_t>(kInstanceAlarmCount) ? 0 : static_cast<int32_t>(arrayIndex);
}

bool GetAlarm(CInstance* self, uint32_t arrayIndex, RValue* result)
{
    return SetReal(result, CInstance_GetAlarm(self, AlarmIndex(arrayIndex)));
}

bool SetAlarm(CInstance* self, uint32_t arrayIndex, const RValue* v)
{
    const double value = std::trunc(Real(v));
    const int32_t steps = value >= -2147483648.0 && value <= 2147483647.0 ? static_cast<int32_t>(value) : INT32_MIN;
    CInstance_SetAlarm(self, AlarmIndex(arrayIndex), steps);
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
    const float depth = Float(v);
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

// A sprite handle from a ref or a number. -1 (no sprite) is accepted: games
// clear sprite_index and mask_index with it.
int32_t SpriteHandle(const RValue* v)
{
    if (RValue_GetKind(v) != VALUE_REF && RValue_GetKind(v) != VALUE_UNDEFINED && Int(v) == -1)
        return -1;
    return Arg_GetHandleChecked(v, 0, kRefTypeSprite, &Sprite_IsValid, false, false);
}

bool GetSpriteIndex(CInstance* self, uint32_t, RValue* result)
{
    return SetRef(result, kRefTypeSprite, self->i_spriteindex);
}

bool SetSpriteIndex(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetSpriteIndex(self, SpriteHandle(v));
    return true;
}

bool GetImageIndex(CInstance* self, uint32_t, RValue* result) { return SetReal(result, CInstance_GetImageIndex(self)); }

bool SetImageIndex(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetImageIndex(self, Float(v));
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
    self->i_imagealpha = Float(v);
    CInstance_UpdateSimpleDrawFlag(self);
    return true;
}

bool GetImageBlend(CInstance* self, uint32_t, RValue* result) { return SetReal(result, self->i_imageblend); }

bool SetImageBlend(CInstance* self, uint32_t, const RValue* v)
{
    self->i_imageblend = KZGU32(v, 0);
    CInstance_UpdateSimpleDrawFlag(self);
    return true;
}

bool GetMaskIndex(CInstance* self, uint32_t, RValue* result) { return SetRef(result, kRefTypeSprite, self->i_maskindex); }

bool SetMaskIndex(CInstance* self, uint32_t, const RValue* v)
{
    CInstance_SetMaskIndex(self, SpriteHandle(v));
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
    const float rounded = std::nearbyint(Float(v));
    Setter(self, rounded >= -2147483648.0f && rounded < 2147483648.0f ? static_cast<int32_t>(rounded) : INT32_MIN);
    return true;
}

bool GetNoMap(CInstance*, uint32_t, RValue* result) { return SetRef(result, kRefTypeDsMap, kNoMap); }
bool GetAsyncLoad(CInstance*, uint32_t, RValue* result) { return SetRef(result, kRefTypeDsMap, g_AsyncLoadMap); }

// No display is asked for its antialiasing levels yet.
bool GetDisplayAA(CInstance*, uint32_t, RValue* result) { return SetReal(result, 0.0); }
bool GetDeltaTime(CInstance*, uint32_t, RValue* result) { return SetReal(result, static_cast<double>(g_DeltaTime)); }
bool GetWebGLEnabled(CInstance*, uint32_t, RValue* result) { return SetReal(result, 1.0); }

// -1 for an instance on no layer, on a layer of another room or on a layer
// made for its depth.
bool GetLayer(CInstance* self, uint32_t, RValue* result)
{
    const bool named = self->HasFlag(kInstFlagOnLayer) &&
                       RoomInstanceLayers_LayerKind(g_CurrentRoom, self->m_layerID) == kLayerKindPlain;
    return SetReal(result, named ? self->m_layerID : -1.0);
}

// The instance leaves its layer and joins the current room's layer of the
// new id; with no such layer it stands on none.
bool SetLayer(CInstance* self, uint32_t, const RValue* v)
{
    RoomInstanceLayers_Remove(g_CurrentRoom, self);
    const double id = std::trunc(Real(v));
    self->m_layerID = id >= -2147483648.0 && id <= 2147483647.0 ? static_cast<int32_t>(id) : -1;
    RoomInstanceLayers_AddToLayer(g_CurrentRoom, self->m_layerID, self);
    return true;
}

bool GetSequenceInstance(CInstance* self, uint32_t, RValue* result)
{
    if (self->m_pSequenceInstance == nullptr)
        return SetUndefined(result);
    RValue_InitObject(result, self->m_pSequenceInstance);
    return true;
}

bool SetDrawnBySequence(CInstance* self, uint32_t, const RValue* v)
{
    SetBit(self, kInstFlagDrawnBySequence, KZGB(v, 0));
    return true;
}

const BuiltinVariableSpec kInstanceVariables[] = {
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
    {"sprite_width", &GetSpriteMeasure<&CSprite::width, &CInstance::i_imagescalex>, nullptr},
    {"sprite_height", &GetSpriteMeasure<&CSprite::height, &CInstance::i_imagescaley>, nullptr},
    {"sprite_xoffset", &GetSpriteMeasure<&CSprite::xOrigin, &CInstance::i_imagescalex>, nullptr},
    {"sprite_yoffset", &GetSpriteMeasure<&CSprite::yOrigin, &CInstance::i_imagescaley>, nullptr},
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
    {"async_load", &GetAsyncLoad, nullptr},
    {"event_data", &GetNoMap, nullptr},
    {"iap_data", &GetNoMap, nullptr},
};

const BuiltinVariableSpec kInstanceTailVariables[] = {
    {"display_aa", &GetDisplayAA, nullptr},
    {"delta_time", &GetDeltaTime, nullptr},
    {"webgl_enabled", &GetWebGLEnabled, nullptr},
    {"layer", &GetLayer, &SetLayer},
    {"in_sequence", &GetBit<kInstFlagInSequence>, nullptr},
    {"sequence_instance", &GetSequenceInstance, nullptr},
    {"drawn_by_sequence", &GetBit<kInstFlagDrawnBySequence>, &SetDrawnBySequence},
};

}  // namespace

BuiltinVariableList BuiltinVariables_InstanceList() { return kInstanceVariables; }
BuiltinVariableList BuiltinVariables_InstanceTailList() { return kInstanceTailVariables; }
