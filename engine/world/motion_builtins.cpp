// The built-ins that move the calling instance: motion_set and motion_add,
// the command-based move_* members, move_random, move_wrap, path_start and
// path_end. move_and_collide lives in its own file. Arguments are read
// through padded views, so a call with fewer values than a member reads
// gets undefined ones (reported by the getters) instead of reading past the
// caller's.
#include <cmath>

#include "engine/runtime/random.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_arity.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/motion_and_collide.h"
#include "engine/world/motion_bindings.h"
#include "engine/world/motion_commands.h"
#include "engine/world/motion_paths.h"
#include "engine/world/motion_place.h"
#include "engine/world/room.h"

namespace {

constexpr float kMotionDegreesToRadians = 3.1415927f / 180.0f;

void F_MotionSet(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    const float direction = KZGF(a, 0);
    const float speed = KZGF(a, 1);
    if (CInstance* instance = Motion_RequireInstance(self)) {
        CInstance_SetDirection(instance, direction);
        CInstance_SetSpeed(instance, speed);
    }
}

void F_MotionAdd(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    const float direction = KZGF(a, 0);
    const float speed = KZGF(a, 1);
    CInstance* instance = Motion_RequireInstance(self);
    if (instance == nullptr)
        return;
    const float r = direction * kMotionDegreesToRadians;
    CInstance_SetHSpeed(instance, instance->i_hspeed + std::cos(r) * speed);
    CInstance_SetVSpeed(instance, instance->i_vspeed - std::sin(r) * speed);
}

void F_MoveTowardsPoint(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    const float x = KZGF(a, 0);
    const float y = KZGF(a, 1);
    Command_MoveTowardsPoint(self, x, y, KZGF(a, 2));
}

template <bool kAll>
void F_MoveBounce(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    Command_MoveBounce(self, KZGB(padded.Get(), 0), kAll);
}

template <void (*Command)(CInstance*, float, float, bool), bool kAll>
void F_MoveByDistance(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    const float direction = KZGF(a, 0);
    Command(self, direction, KZGF(a, 1), kAll);
}

void F_MoveSnap(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t hsnap = KZGI32(a, 0);
    Command_MoveSnap(self, hsnap, KZGI32(a, 1));
}

// round(value) held to int32 (ties to even); NaN reads as 0.
int32_t RoundToInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::rint(value);
    if (rounded <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return rounded >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(rounded);
}

// low + a random whole number in [0, high - low), snapped down to the grid.
double RandomInRange(int32_t low, int32_t high, int32_t snap)
{
    const int64_t span = static_cast<int64_t>(high) - low;
    // Random_Int takes an int32 span; a wider one is held to the largest.
    const int32_t n = span > INT32_MAX ? INT32_MAX : span < INT32_MIN ? INT32_MIN : static_cast<int32_t>(span);
    double value = static_cast<double>(low) + static_cast<double>(Random_Int(n));
    if (snap > 0)
        value = snap * std::floor(value / snap);
    return value;
}

void F_MoveRandom(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t hsnap = KZGI32(a, 0);
    const int32_t vsnap = KZGI32(a, 1);
    CInstance* instance = Motion_RequireInstance(self);
    const CRoom* room = g_CurrentRoom;
    if (instance == nullptr || room == nullptr)
        return;
    int32_t xLow = 0;
    int32_t xHigh = room->m_width;
    int32_t yLow = 0;
    int32_t yHigh = room->m_height;
    if (CInstance_MaskSprite(instance) != nullptr) {
        if (instance->HasFlag(kInstFlagBBoxDirty))
            Compute_BoundingBox(instance, true);
        const double x = instance->i_x;
        const double y = instance->i_y;
        xLow = RoundToInt(x - instance->i_bbox[BBOX_LEFT]);
        xHigh = RoundToInt(room->m_width + x - instance->i_bbox[BBOX_RIGHT]);
        yLow = RoundToInt(y - instance->i_bbox[BBOX_TOP]);
        yHigh = RoundToInt(room->m_height + y - instance->i_bbox[BBOX_BOTTOM]);
    }
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        const auto x = static_cast<float>(RandomInRange(xLow, xHigh, hsnap));
        const auto y = static_cast<float>(RandomInRange(yLow, yHigh, vsnap));
        if (MotionPlace_Free(instance, x, y, false)) {
            CInstance_SetPosition(instance, x, y);
            return;
        }
    }
}

// Wraps value into [-margin, size + margin] once each way.
float WrapAxis(float value, float size, float margin)
{
    if (value < -margin)
        value += size + 2.0f * margin;
    if (value > size + margin)
        value -= size + 2.0f * margin;
    return value;
}

void F_MoveWrap(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    const bool horizontal = KZGB(a, 0);
    const bool vertical = KZGB(a, 1);
    const float margin = KZGF(a, 2);
    CInstance* instance = Motion_RequireInstance(self);
    const CRoom* room = g_CurrentRoom;
    if (instance == nullptr || room == nullptr)
        return;
    float x = instance->i_x;
    float y = instance->i_y;
    if (horizontal)
        x = WrapAxis(x, static_cast<float>(room->m_width), margin);
    if (vertical)
        y = WrapAxis(y, static_cast<float>(room->m_height), margin);
    CInstance_SetPosition(instance, x, y);
}

constexpr BuiltinBinding kMotionBindings[] = {
    {"move_random", F_MoveRandom},
    {"move_snap", F_MoveSnap},
    {"move_towards_point", F_MoveTowardsPoint},
    {"move_contact_solid", F_MoveByDistance<Command_MoveContact, false>},
    {"move_contact_all", F_MoveByDistance<Command_MoveContact, true>},
    {"move_outside_solid", F_MoveByDistance<Command_MoveOutside, false>},
    {"move_outside_all", F_MoveByDistance<Command_MoveOutside, true>},
    {"move_and_collide", F_MoveAndCollide},
    {"move_bounce_solid", F_MoveBounce<false>},
    {"move_bounce_all", F_MoveBounce<true>},
    {"move_wrap", F_MoveWrap},
    {"motion_set", F_MotionSet},
    {"motion_add", F_MotionAdd},
    {"path_start", F_PathStart},
    {"path_end", F_PathEnd},
};

} // namespace

BuiltinBindings MotionBuiltins_Bindings() { return kMotionBindings; }
