// The room variables: the current room and the room order, transitions,
// the room's size, caption and flags, its legacy backgrounds and views, and
// its instance list. Without a current room the getters read their stated
// defaults and the setters store nothing.
#include <cmath>
#include <type_traits>

#include "engine/platform/console.h"
#include "engine/platform/frame_clock.h"
#include "engine/world/room.h"
#include "engine/world/room_views.h"
#include "engine/world/room_navigation.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/world/instance.h"
#include "engine/runtime/ref_types.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"
#include "engine/world/builtin_variable_lists.h"

using namespace BuiltinAccess;

namespace {

// Background and view arrays: an index of 8 or more (no index included)
// means record 0.
uint32_t RecordIndex(uint32_t arrayIndex) { return arrayIndex >= 8u ? 0u : arrayIndex; }

bool GetRoom(CInstance*, uint32_t, RValue* result) { return SetRef(result, kRefTypeRoom, g_CurrentRoomIndex); }

bool SetRoom(CInstance*, uint32_t, const RValue* v)
{
    Command_RoomGoto(KZGI32(v, 0));
    return true;
}

bool GetRoomFirst(CInstance*, uint32_t, RValue* result) { return SetRef(result, kRefTypeRoom, RoomOrder_First()); }
bool GetRoomLast(CInstance*, uint32_t, RValue* result) { return SetRef(result, kRefTypeRoom, RoomOrder_Last()); }

bool GetTransitionKind(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_TransitionKind); }

bool SetTransitionKind(CInstance*, uint32_t, const RValue*)
{
    DebugConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_TransitionKind = 0;
    return true;
}

bool GetTransitionSteps(CInstance*, uint32_t, RValue* result) { return SetReal(result, 0.0); }
bool SetTransitionSteps(CInstance*, uint32_t, const RValue*) { return true; }

bool GetInstanceCount(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, g_CurrentRoom != nullptr ? g_CurrentRoom->m_Active.m_Count : -1.0);
}

bool GetInstanceId(CInstance*, uint32_t arrayIndex, RValue* result)
{
    constexpr double kNoone = -4.0;
    if (g_CurrentRoom == nullptr)
        return SetReal(result, kNoone);
    const auto n = static_cast<int32_t>(arrayIndex);
    if (n < 0 || n >= g_CurrentRoom->m_Active.m_Count)
        return SetReal(result, kNoone);
    CInstance* instance = g_CurrentRoom->m_Active.m_pFirst;
    for (int32_t i = 0; i < n && instance != nullptr; ++i)
        instance = instance->m_pNext;
    return SetReal(result, instance != nullptr ? instance->i_id : kNoone);
}

// Room fields: a getter reading -1 without a room, a setter storing the
// converted value.
template <int32_t CRoom::*Field>
bool GetRoomInt(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, g_CurrentRoom != nullptr ? g_CurrentRoom->*Field : -1.0);
}

template <int32_t CRoom::*Field>
bool SetRoomInt(CInstance*, uint32_t, const RValue* v)
{
    const int32_t value = Int(v);
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->*Field = value;
    return true;
}

template <bool CRoom::*Field>
bool GetRoomBool(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, g_CurrentRoom != nullptr ? (g_CurrentRoom->*Field ? 1.0 : 0.0) : -1.0);
}

template <bool CRoom::*Field>
bool SetRoomBool(CInstance*, uint32_t, const RValue* v)
{
    const bool value = Bool(v);
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->*Field = value;
    return true;
}

// The game clock's rate: kept unrounded, so 59.6 reads back as 59.6.
bool GetRoomSpeed(CInstance*, uint32_t, RValue* result) { return SetReal(result, GameClock.GetFPS()); }

bool SetRoomSpeed(CInstance*, uint32_t, const RValue* v)
{
    if (Int(v) <= 0) {
        ReportRuntimeError("Trying to set the room speed to a value <= 0.");
        return false;
    }
    GameClock.SetFixedFPS(Real(v));
    return true;
}

bool GetRoomCaption(CInstance*, uint32_t, RValue* result)
{
    return SetString(result, g_CurrentRoom != nullptr ? g_CurrentRoom->m_caption.c_str() : "");
}

bool SetRoomCaption(CInstance*, uint32_t, const RValue* v)
{
    if (g_CurrentRoom == nullptr)
        return true;
    const char* text = StringOrNull(v);
    g_CurrentRoom->m_caption = text != nullptr ? text : "";
    return true;
}

bool GetBackgroundColour(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, g_CurrentRoom != nullptr ? static_cast<double>(g_CurrentRoom->m_colour) : -1.0);
}

bool SetBackgroundColour(CInstance*, uint32_t, const RValue* v)
{
    const int32_t value = Int(v);
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->m_colour = static_cast<uint32_t>(value);
    return true;
}

// Background record fields.
template <typename T, T RoomBackground::*Field>
bool GetBackground(CInstance*, uint32_t arrayIndex, RValue* result)
{
    if (g_CurrentRoom == nullptr)
        return SetReal(result, -1.0);
    const T value = g_CurrentRoom->m_backgrounds[RecordIndex(arrayIndex)].*Field;
    return SetReal(result, static_cast<double>(value));
}

template <typename T, T RoomBackground::*Field>
bool SetBackground(CInstance*, uint32_t arrayIndex, const RValue* v)
{
    T value;
    if constexpr (std::is_same_v<T, bool>)
        value = Bool(v);
    else if constexpr (std::is_same_v<T, float>)
        value = Float(v);
    else
        value = Int(v);
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->m_backgrounds[RecordIndex(arrayIndex)].*Field = value;
    return true;
}

// The background assets come with the drawing subsystem: no index names
// one yet, so the size reads 0.
bool GetBackgroundSize(CInstance*, uint32_t, RValue* result) { return SetReal(result, 0.0); }

// The view being drawn belongs to drawing; no view is drawn outside it.
bool GetViewCurrent(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, g_CurrentRoom != nullptr ? static_cast<double>(g_ViewCurrent) : -1.0);
}

template <typename T, T RoomView::*Field>
bool GetView(CInstance*, uint32_t arrayIndex, RValue* result)
{
    if (g_CurrentRoom == nullptr)
        return SetReal(result, -1.0);
    const T value = g_CurrentRoom->m_views[RecordIndex(arrayIndex)].*Field;
    return SetReal(result, static_cast<double>(value));
}

template <typename T, T RoomView::*Field>
bool SetView(CInstance*, uint32_t arrayIndex, const RValue* v)
{
    T value;
    if constexpr (std::is_same_v<T, bool>)
        value = Bool(v);
    else if constexpr (std::is_same_v<T, float>)
        value = Float(v);
    else
        value = Int(v);
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->m_views[RecordIndex(arrayIndex)].*Field = value;
    return true;
}

// Without a room: surface -1 read, writes ignored.
bool GetViewSurface(CInstance*, uint32_t arrayIndex, RValue* result)
{
    const int32_t surface = g_CurrentRoom != nullptr ? g_CurrentRoom->m_views[RecordIndex(arrayIndex)].reserved : -1;
    return SetRef(result, kRefTypeSurface, surface);
}

bool SetViewSurface(CInstance*, uint32_t arrayIndex, const RValue* v)
{
    // Surfaces come with the drawing subsystem: any index is taken as given.
    const int32_t surface = Arg_GetHandleChecked(v, 0, kRefTypeSurface, nullptr, true, false);
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->m_views[RecordIndex(arrayIndex)].reserved = surface;
    return true;
}

bool GetViewCamera(CInstance*, uint32_t arrayIndex, RValue* result)
{
    return SetReal(result, g_CurrentRoom != nullptr ? g_CurrentRoom->m_views[RecordIndex(arrayIndex)].cameraID : 0.0);
}

const BuiltinVariableSpec kRoomOrderVariables[] = {
    {"room", &GetRoom, &SetRoom},
    {"room_first", &GetRoomFirst, nullptr},
    {"room_last", &GetRoomLast, nullptr},
    {"transition_kind", &GetTransitionKind, &SetTransitionKind},
    {"transition_steps", &GetTransitionSteps, &SetTransitionSteps},
};

using B = RoomBackground;
using V = RoomView;

const BuiltinVariableSpec kRoomVariables[] = {
    {"instance_count", &GetInstanceCount, nullptr},
    {"instance_id", &GetInstanceId, nullptr},
    {"room_width", &GetRoomInt<&CRoom::m_width>, &SetRoomInt<&CRoom::m_width>},
    {"room_height", &GetRoomInt<&CRoom::m_height>, &SetRoomInt<&CRoom::m_height>},
    {"room_caption", &GetRoomCaption, &SetRoomCaption},
    {"room_speed", &GetRoomSpeed, &SetRoomSpeed},
    {"room_persistent", &GetRoomBool<&CRoom::m_persistent>, &SetRoomBool<&CRoom::m_persistent>},
    {"background_color", &GetBackgroundColour, &SetBackgroundColour},
    {"background_colour", &GetBackgroundColour, &SetBackgroundColour},
    {"background_showcolor", &GetRoomBool<&CRoom::m_showColour>, &SetRoomBool<&CRoom::m_showColour>},
    {"background_showcolour", &GetRoomBool<&CRoom::m_showColour>, &SetRoomBool<&CRoom::m_showColour>},
    {"background_visible", &GetBackground<bool, &B::visible>, &SetBackground<bool, &B::visible>},
    {"background_foreground", &GetBackground<bool, &B::foreground>, &SetBackground<bool, &B::foreground>},
    {"background_htiled", &GetBackground<bool, &B::htiled>, &SetBackground<bool, &B::htiled>},
    {"background_vtiled", &GetBackground<bool, &B::vtiled>, &SetBackground<bool, &B::vtiled>},
    {"background_index", &GetBackground<int32_t, &B::index>, &SetBackground<int32_t, &B::index>},
    {"background_blend", &GetBackground<int32_t, &B::blend>, &SetBackground<int32_t, &B::blend>},
    {"background_x", &GetBackground<float, &B::x>, &SetBackground<float, &B::x>},
    {"background_y", &GetBackground<float, &B::y>, &SetBackground<float, &B::y>},
    {"background_xscale", &GetBackground<float, &B::xscale>, &SetBackground<float, &B::xscale>},
    {"background_yscale", &GetBackground<float, &B::yscale>, &SetBackground<float, &B::yscale>},
    {"background_hspeed", &GetBackground<float, &B::hspeed>, &SetBackground<float, &B::hspeed>},
    {"background_vspeed", &GetBackground<float, &B::vspeed>, &SetBackground<float, &B::vspeed>},
    {"background_alpha", &GetBackground<float, &B::alpha>, &SetBackground<float, &B::alpha>},
    {"background_width", &GetBackgroundSize, nullptr},
    {"background_height", &GetBackgroundSize, nullptr},
    {"view_enabled", &GetRoomBool<&CRoom::m_enableViews>, &SetRoomBool<&CRoom::m_enableViews>},
    {"view_current", &GetViewCurrent, nullptr},
    {"view_visible", &GetView<bool, &V::visible>, &SetView<bool, &V::visible>},
    {"view_xview", &GetView<float, &V::xview>, &SetView<float, &V::xview>},
    {"view_yview", &GetView<float, &V::yview>, &SetView<float, &V::yview>},
    {"view_wview", &GetView<float, &V::wview>, &SetView<float, &V::wview>},
    {"view_hview", &GetView<float, &V::hview>, &SetView<float, &V::hview>},
    {"view_angle", &GetView<float, &V::angle>, &SetView<float, &V::angle>},
    {"view_xport", &GetView<int32_t, &V::xport>, &SetView<int32_t, &V::xport>},
    {"view_yport", &GetView<int32_t, &V::yport>, &SetView<int32_t, &V::yport>},
    {"view_wport", &GetView<int32_t, &V::wport>, &SetView<int32_t, &V::wport>},
    {"view_hport", &GetView<int32_t, &V::hport>, &SetView<int32_t, &V::hport>},
    {"view_hborder", &GetView<int32_t, &V::hborder>, &SetView<int32_t, &V::hborder>},
    {"view_vborder", &GetView<int32_t, &V::vborder>, &SetView<int32_t, &V::vborder>},
    {"view_hspeed", &GetView<int32_t, &V::hspeed>, &SetView<int32_t, &V::hspeed>},
    {"view_vspeed", &GetView<int32_t, &V::vspeed>, &SetView<int32_t, &V::vspeed>},
    {"view_object", &GetView<int32_t, &V::object>, &SetView<int32_t, &V::object>},
    {"view_surface_id", &GetViewSurface, &SetViewSurface},
    {"view_camera", &GetViewCamera, &SetView<int32_t, &V::cameraID>},
};

}  // namespace

BuiltinVariableList BuiltinVariables_RoomOrderList() { return kRoomOrderVariables; }
BuiltinVariableList BuiltinVariables_RoomList() { return kRoomVariables; }
