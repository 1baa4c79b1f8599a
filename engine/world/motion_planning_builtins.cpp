// The motion-planning built-ins: the linear and potential steps and their
// path forms, the potential settings, and the mp_grid_* family. Arguments
// are read through padded views, so a call with fewer values than a member
// reads gets undefined ones (reported by the getters) instead of reading
// past the caller's.
#include "engine/world/motion_bindings.h"

#include "engine/ds/ds_grid_mp_cells.h"
#include "engine/ds/ds_tables.h"
#include "engine/paths/mp_grid.h"
#include "engine/paths/path_assets.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_arity.h"
#include "engine/world/instance.h"
#include "engine/world/motion_steps.h"
#include "engine/world/mp_grid_instances.h"
#include "engine/world/objects.h"
#include "engine/runtime/runtime_error.h"

namespace {

void ReturnPlannerReal(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

// Self as an instance, or null (a struct calling through a method).
CInstance* InstanceSelf(CInstance* self)
{
    const auto* object = reinterpret_cast<const KZObjectBase*>(self);
    return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// The planners move self: a struct self has no position, so it is reported.
CInstance* PlannerSelf(CInstance* self)
{
    CInstance* instance = InstanceSelf(self);
    if (instance == nullptr)
        ReportRuntimeError("current self is not an instance");
    return instance;
}

// Answers the step's truth as the real 1 or 0; object forms pass the object
// as the target and check every instance.
template <bool (*Step)(CInstance*, float, float, float, int32_t, bool), bool kObjectForm>
void F_Step(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.Get();
    const float x = KZGF(a, 0);
    const float y = KZGF(a, 1);
    const float stepSize = KZGF(a, 2);
    const int32_t target = kObjectForm ? KZGI32(a, 3) : kTargetAll;
    const bool checkAll = kObjectForm ? true : KZGB(a, 3);
    ReturnPlannerReal(result, 0.0);
    if (CInstance* instance = PlannerSelf(self))
        ReturnPlannerReal(result, Step(instance, x, y, stepSize, target, checkAll) ? 1.0 : 0.0);
}

// The path forms: the path index is checked before anything is planned; no
// path asset exists yet, so every index is reported and the result is
// left as it was.
template <int32_t kArgs>
void F_PlannerPath(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<kArgs> padded(argc, args);
    RValue* a = padded.Get();
    if (!Path_IsValid(KZGI32(a, 0))) {
        ReportRuntimeError("Trying to assign to a non-existing path.");
        return;
    }
    ReturnPlannerReal(result, 0.0);
}

void F_MpPotentialSettings(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.Get();
    const float maxRotation = KZGF(a, 0);
    const float rotationStep = KZGF(a, 1);
    const float ahead = KZGF(a, 2);
    Motion_PotentialSettings(maxRotation, rotationStep, ahead, KZGB(a, 3));
}

// ---------------------------------------------------------------------------
// mp_grid_*

void F_MpGridCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<6> padded(argc, args);
    RValue* a = padded.Get();
    int32_t values[6];
    for (int32_t i = 0; i < 6; ++i)
        values[i] = KZGI32(a, i);
    ReturnPlannerReal(result, MPGrid_Create(values[0], values[1], values[2], values[3], values[4], values[5]));
}

template <void (*Operation)(int32_t)>
void F_MpGridById(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    Operation(KZGI32(padded.Get(), 0));
}

template <void (*Operation)(int32_t, int32_t, int32_t)>
void F_MpGridCell(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t id = KZGI32(a, 0);
    const int32_t h = KZGI32(a, 1);
    Operation(id, h, KZGI32(a, 2));
}

void F_MpGridGetCell(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t id = KZGI32(a, 0);
    const int32_t h = KZGI32(a, 1);
    ReturnPlannerReal(result, MPGrid_GetCell(id, h, KZGI32(a, 2)));
}

template <void (*Operation)(int32_t, int32_t, int32_t, int32_t, int32_t)>
void F_MpGridRectangle(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.Get();
    int32_t values[5];
    for (int32_t i = 0; i < 5; ++i)
        values[i] = KZGI32(a, i);
    Operation(values[0], values[1], values[2], values[3], values[4]);
}

void F_MpGridAddInstances(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t id = KZGI32(a, 0);
    const int32_t target = KZGI32(a, 1);
    const bool precise = KZGB(a, 2);
    if (MPGrid_Get(id) == nullptr)
        return;
    constexpr uint32_t kSkipped = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy;
    InstanceIterator walk;
    walk.Begin(target, self, other, false);
    for (CInstance* instance = walk.Current(); instance != nullptr; instance = walk.Current()) {
        walk.Next();
        if ((instance->m_Instflags & kSkipped) == 0)
            MPGrid_AddInstance(id, instance, precise);
    }
}

void F_MpGridPath(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<7> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t id = KZGI32(a, 0);
    const int32_t path = KZGI32(a, 1);
    if (!Path_IsValid(path)) {
        ReportRuntimeError("Trying to assign to a non-existing path.");
        return;
    }
    int32_t points[4];
    for (int32_t i = 0; i < 4; ++i)
        points[i] = KZGI32(a, 2 + i);
    const bool diagonals = KZGB(a, 6);
    ReturnPlannerReal(result, MPGrid_Path(id, nullptr, points[0], points[1], points[2], points[3], diagonals) ? 1.0 : 0.0);
}

// Registered with one argument, it reads two: the padded view keeps a call
// with one value from reading past it.
void F_MpGridToDsGrid(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t id = KZGI32(a, 0);
    const int32_t destination = Arg_GetRefIndex(a, 1, kDsTagGrid, true);
    MPGrid_ToDsGrid(id, DsGrid_MpCells(destination).get());
}

constexpr BuiltinBinding kMotionPlanningBindings[] = {
    {"mp_linear_step", F_Step<CInstance_LinearStep, false>},
    {"mp_linear_path", F_PlannerPath<5>},
    {"mp_linear_step_object", F_Step<CInstance_LinearStep, true>},
    {"mp_linear_path_object", F_PlannerPath<5>},
    {"mp_potential_settings", F_MpPotentialSettings},
    {"mp_potential_step", F_Step<CInstance_PotentialStep, false>},
    {"mp_potential_path", F_PlannerPath<6>},
    {"mp_potential_step_object", F_Step<CInstance_PotentialStep, true>},
    {"mp_potential_path_object", F_PlannerPath<6>},
    {"mp_grid_create", F_MpGridCreate},
    {"mp_grid_destroy", F_MpGridById<MPGrid_Destroy>},
    {"mp_grid_clear_all", F_MpGridById<MPGrid_ClearAll>},
    {"mp_grid_clear_cell", F_MpGridCell<MPGrid_ClearCell>},
    {"mp_grid_clear_rectangle", F_MpGridRectangle<MPGrid_ClearRectangle>},
    {"mp_grid_add_cell", F_MpGridCell<MPGrid_AddCell>},
    {"mp_grid_get_cell", F_MpGridGetCell},
    {"mp_grid_add_rectangle", F_MpGridRectangle<MPGrid_AddRectangle>},
    {"mp_grid_add_instances", F_MpGridAddInstances},
    {"mp_grid_path", F_MpGridPath},
    {"mp_grid_draw", F_MpGridById<MPGrid_Draw>},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid},
};

} // namespace

BuiltinBindings MotionPlanningBuiltins_Bindings() { return kMotionPlanningBindings; }
