#include "engine/layers/camera_builtins.h"

#include <iterator>

#include "engine/layers/camera_registry.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"

namespace {

void PresetResult(RValue* result)
{
    result->flags = 0;
    RValue_InitReal(result, -1.0);
}

// The preset, the argument-count check and the camera lookup every camera
// built-in but a few starts with; null ends the call.
CViewCamera* CameraArgument(const char* name, RValue* result, int32_t argc, int32_t expected, const RValue* args)
{
    PresetResult(result);
    if (argc != expected) {
        ReportRuntimeError("%s() - wrong number of arguments", name);
        return nullptr;
    }
    return g_CameraRegistry.FindById(KZGI32(args, 0));
}

void CameraRealResult(RValue* result, double value) { RValue_InitReal(result, value); }

void CameraMatrixResult(RValue* result, const Matrix& matrix)
{
    ArrayRecord* record = ArrayRecord_Create();
    result->arr = record;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    if (record == nullptr)
        return;
    record->owner = g_ArrayOwnerSelf;
    KZObjectBase* holder = GC_TopOwner();
    GC_WriteBarrier(holder != nullptr ? holder : g_GlobalObject, record->thing);
    if (!ArrayRecord_GrowToHold(record, 15))
        return;
    for (int32_t i = 0; i < 16; ++i) {
        record->items[i].flags = 0;
        RValue_InitReal(&record->items[i], matrix.m[i]);
    }
}

// A 16-entry array argument as a matrix; false after raising the error.
bool ReadMatrixArgument(const char* name, const RValue* value, Matrix* out)
{
    if (RValue_GetKind(value) != VALUE_ARRAY || value->arr == nullptr) {
        ReportRuntimeError("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    const ArrayRecord* record = value->arr;
    if (record->length != 16 || record->items == nullptr) {
        ReportRuntimeError("%s() - must be 16 entries in array", name);
        return false;
    }
    for (int32_t i = 0; i < 16; ++i)
        out->m[i] = KZGF(record->items, i);
    return true;
}

// ---------------------------------------------------------------------------
// Cameras

void F_CameraCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    PresetResult(result);
    if (argc != 0) {
        ReportRuntimeError("camera_create() - doesn't take any arguments");
        return;
    }
    CameraRealResult(result, g_CameraRegistry.Create()->Id());
}

void F_CameraCreateView(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PresetResult(result);
    if (argc < 4) {
        ReportRuntimeError("camera_create_view() - must have at least 4 arguments");
        return;
    }
    const float x = KZGF(args, 0);
    const float y = KZGF(args, 1);
    const float width = KZGF(args, 2);
    const float height = KZGF(args, 3);
    const float angle = argc > 4 ? KZGF(args, 4) : 0.0f;
    const int32_t target = argc > 5 ? KZGI32(args, 5) : -1;
    const float speedX = argc > 6 ? KZGF(args, 6) : -1.0f;
    const float speedY = argc > 7 ? KZGF(args, 7) : -1.0f;
    const float borderX = argc > 8 ? KZGF(args, 8) : 0.0f;
    const float borderY = argc > 9 ? KZGF(args, 9) : 0.0f;
    CViewCamera* camera = g_CameraRegistry.Create();
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(width);
    camera->SetViewHeight(height);
    camera->SetViewAngle(angle);
    camera->SetTarget(target);
    camera->SetSpeed(speedX, speedY);
    camera->SetBorder(borderX, borderY);
    camera->RebuildFromRect();
    CameraRealResult(result, camera->Id());
}

void F_CameraDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PresetResult(result);
    if (argc != 1) {
        ReportRuntimeError("camera_destroy() - wrong number of arguments");
        return;
    }
    g_CameraRegistry.Destroy(KZGI32(args, 0));
}

void F_CameraApply(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_apply", result, argc, 1, args))
        camera->ApplyToRenderer();
}

void F_CameraCopyTransforms(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PresetResult(result);
    if (argc != 2) {
        ReportRuntimeError("camera_copy_transforms() - wrong number of arguments");
        return;
    }
    CViewCamera* destination = g_CameraRegistry.FindById(KZGI32(args, 0));
    CViewCamera* source = g_CameraRegistry.FindById(KZGI32(args, 1));
    if (destination == nullptr) {
        ReportRuntimeError("camera_copy_transforms() - camera to copy to doesn't exist");
        return;
    }
    if (source == nullptr) {
        ReportRuntimeError("camera_copy_transforms() - camera to copy from doesn't exist");
        return;
    }
    if (source == destination) {
        ReportRuntimeError("camera_copy_transforms() - source and destination cameras are the same");
        return;
    }
    destination->SetViewX(source->ViewX());
    destination->SetViewY(source->ViewY());
    destination->SetViewWidth(source->ViewWidth());
    destination->SetViewHeight(source->ViewHeight());
    destination->SetSpeed(source->SpeedX(), source->SpeedY());
    destination->SetBorder(source->BorderX(), source->BorderY());
    destination->SetViewAngle(source->ViewAngle());
    Matrix matrix;
    source->ViewMatrix(&matrix);
    destination->LoadViewMatrix(matrix);
    source->ProjMatrix(&matrix);
    destination->LoadProjMatrix(matrix);
}

void F_CameraGetActive(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    const CViewCamera* active = g_CameraRegistry.Active();
    result->flags = 0;
    CameraRealResult(result, active != nullptr ? active->Id() : -1);
}

void F_CameraGetDefault(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    const int32_t id = g_CameraRegistry.DefaultCameraId();
    result->flags = 0;
    CameraRealResult(result, g_CameraRegistry.FindById(id) != nullptr ? id : -1);
}

void F_CameraSetDefault(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    if (const CViewCamera* camera = g_CameraRegistry.FindById(KZGI32(args, 0)))
        g_CameraRegistry.SetDefaultCameraId(camera->Id());
}

template <bool kProjection>
void SetMatrix(const char* name, RValue* result, int32_t argc, RValue* args)
{
    CViewCamera* camera = CameraArgument(name, result, argc, 2, args);
    if (camera == nullptr)
        return;
    Matrix matrix;
    if (!ReadMatrixArgument(name, &args[1], &matrix))
        return;
    // A pending rectangle would overwrite the new matrix at the next use.
    if (camera->IsViewFromRect())
        camera->RebuildFromRect();
    if (kProjection)
        camera->LoadProjMatrix(matrix);
    else
        camera->LoadViewMatrix(matrix);
}

void F_CameraSetViewMat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetMatrix<false>("camera_set_view_mat", result, argc, args);
}

void F_CameraSetProjMat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetMatrix<true>("camera_set_proj_mat", result, argc, args);
}

void F_CameraSetUpdateScript(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_update_script", result, argc, 2, args))
        camera->SetUpdateScript(&args[1]);
}

void F_CameraSetBeginScript(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_begin_script", result, argc, 2, args))
        camera->SetBeginScript(&args[1]);
}

void F_CameraSetEndScript(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_end_script", result, argc, 2, args))
        camera->SetEndScript(&args[1]);
}

void F_CameraSetViewPos(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_view_pos", result, argc, 3, args)) {
        camera->SetViewX(KZGF(args, 1));
        camera->SetViewY(KZGF(args, 2));
        camera->MarkViewFromRect();
    }
}

void F_CameraSetViewSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_view_size", result, argc, 3, args)) {
        camera->SetViewWidth(KZGF(args, 1));
        camera->SetViewHeight(KZGF(args, 2));
        camera->MarkViewFromRect();
    }
}

void F_CameraSetViewSpeed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_view_speed", result, argc, 3, args))
        camera->SetSpeed(KZGF(args, 1), KZGF(args, 2));
}

void F_CameraSetViewBorder(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_view_border", result, argc, 3, args))
        camera->SetBorder(KZGF(args, 1), KZGF(args, 2));
}

void F_CameraSetViewAngle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_view_angle", result, argc, 2, args)) {
        camera->SetViewAngle(KZGF(args, 1));
        camera->MarkViewFromRect();
    }
}

void F_CameraSetViewTarget(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (CViewCamera* camera = CameraArgument("camera_set_view_target", result, argc, 2, args))
        camera->SetTarget(KZGI32(args, 1));
}

void F_CameraGetViewMat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CViewCamera* camera = CameraArgument("camera_get_view_mat", result, argc, 1, args);
    if (camera == nullptr)
        return;
    if (camera->IsViewFromRect())
        camera->RebuildFromRect();
    Matrix view;
    camera->ViewMatrix(&view);
    CameraMatrixResult(result, view);
}

void F_CameraGetProjMat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CViewCamera* camera = CameraArgument("camera_get_proj_mat", result, argc, 1, args);
    if (camera == nullptr)
        return;
    if (camera->IsViewFromRect())
        camera->RebuildFromRect();
    Matrix projection;
    camera->ProjMatrix(&projection);
    Matrix flip = Matrix_Identity();
    flip.m[5] = -1.0f;
    Matrix flipped;
    Matrix_Multiply(&flipped, projection, flip);
    CameraMatrixResult(result, flipped);
}

template <const RValue* (CViewCamera::*kScript)() const>
void GetScript(const char* name, RValue* result, int32_t argc, const RValue* args)
{
    if (const CViewCamera* camera = CameraArgument(name, result, argc, 1, args))
        RValue_CopyConstruct(result, (camera->*kScript)());
}

void F_CameraGetUpdateScript(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    GetScript<&CViewCamera::UpdateScript>("camera_get_update_script", result, argc, args);
}

void F_CameraGetBeginScript(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    GetScript<&CViewCamera::BeginScript>("camera_get_begin_script", result, argc, args);
}

void F_CameraGetEndScript(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    GetScript<&CViewCamera::EndScript>("camera_get_end_script", result, argc, args);
}

// The plain float getters, one table row each.
template <float (CViewCamera::*kField)() const>
void GetField(const char* name, RValue* result, int32_t argc, const RValue* args)
{
    if (const CViewCamera* camera = CameraArgument(name, result, argc, 1, args))
        CameraRealResult(result, (camera->*kField)());
}

#define KAVO_CAMERA_GETTER(handler, name, field)                                                                   \
    void handler(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)                               \
    {                                                                                                              \
        GetField<&CViewCamera::field>(name, result, argc, args);                                                   \
    }
KAVO_CAMERA_GETTER(F_CameraGetViewX, "camera_get_view_x", ViewX)
KAVO_CAMERA_GETTER(F_CameraGetViewY, "camera_get_view_y", ViewY)
KAVO_CAMERA_GETTER(F_CameraGetViewWidth, "camera_get_view_width", ViewWidth)
KAVO_CAMERA_GETTER(F_CameraGetViewHeight, "camera_get_view_height", ViewHeight)
KAVO_CAMERA_GETTER(F_CameraGetViewSpeedX, "camera_get_view_speed_x", SpeedX)
KAVO_CAMERA_GETTER(F_CameraGetViewSpeedY, "camera_get_view_speed_y", SpeedY)
KAVO_CAMERA_GETTER(F_CameraGetViewBorderX, "camera_get_view_border_x", BorderX)
KAVO_CAMERA_GETTER(F_CameraGetViewBorderY, "camera_get_view_border_y", BorderY)
KAVO_CAMERA_GETTER(F_CameraGetViewAngle, "camera_get_view_angle", ViewAngle)
#undef KAVO_CAMERA_GETTER

void F_CameraGetViewTarget(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const CViewCamera* camera = CameraArgument("camera_get_view_target", result, argc, 1, args);
    if (camera == nullptr)
        return;
    const int32_t target = camera->Target();
    if (target < 0) {
        CameraRealResult(result, target);
        return;
    }
    result->i64 = RefValue_Make(kRefTypeInstance, target);
    result->flags = 0;
    result->kind = VALUE_REF;
}

// ---------------------------------------------------------------------------
// Views: straight to the built-in array variables of the current room. They
// check no argument count, but never read an argument that was not passed.

void GetViewVariable(const char* variable, RValue* result, const RValue* args)
{
    const int32_t index = BuiltinVariable_Find(variable);
    if (index < 0)
        return;
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, -1.0);
    if (BuiltinVariable_Get(nullptr, index, KZGI32(args, 0), &value)) {
        RValue_Release(result);
        *result = value;
    } else {
        RValue_Release(&value);
    }
}

void SetViewVariable(const char* variable, const RValue* args)
{
    const int32_t index = BuiltinVariable_Find(variable);
    if (index < 0)
        return;
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, KZGR(args, 1));
    BuiltinVariable_Set(nullptr, index, KZGI32(args, 0), &value);
}

#define KAVO_VIEW_ACCESSORS(getter, setter, variable)                                                              \
    void getter(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)                                \
    {                                                                                                              \
        if (argc >= 1)                                                                                             \
            GetViewVariable(variable, result, args);                                                               \
    }                                                                                                              \
    void setter(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)                                       \
    {                                                                                                              \
        if (argc >= 2)                                                                                             \
            SetViewVariable(variable, args);                                                                       \
    }
KAVO_VIEW_ACCESSORS(F_ViewGetCamera, F_ViewSetCamera, "view_camera")
KAVO_VIEW_ACCESSORS(F_ViewGetVisible, F_ViewSetVisible, "view_visible")
KAVO_VIEW_ACCESSORS(F_ViewGetXPort, F_ViewSetXPort, "view_xport")
KAVO_VIEW_ACCESSORS(F_ViewGetYPort, F_ViewSetYPort, "view_yport")
KAVO_VIEW_ACCESSORS(F_ViewGetWPort, F_ViewSetWPort, "view_wport")
KAVO_VIEW_ACCESSORS(F_ViewGetHPort, F_ViewSetHPort, "view_hport")
KAVO_VIEW_ACCESSORS(F_ViewGetSurfaceId, F_ViewSetSurfaceId, "view_surface_id")
#undef KAVO_VIEW_ACCESSORS

constexpr CameraBuiltin kCameraBuiltins[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_copy_transforms", F_CameraCopyTransforms, 2},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGetCamera, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", F_ViewGetXPort, 1},
    {"view_get_yport", F_ViewGetYPort, 1},
    {"view_get_wport", F_ViewGetWPort, 1},
    {"view_get_hport", F_ViewGetHPort, 1},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1},
    {"view_set_camera", F_ViewSetCamera, 2},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", F_ViewSetXPort, 2},
    {"view_set_yport", F_ViewSetYPort, 2},
    {"view_set_wport", F_ViewSetWPort, 2},
    {"view_set_hport", F_ViewSetHPort, 2},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2},
};

} // namespace

const CameraBuiltin* Camera_Builtins(int32_t* count)
{
    *count = static_cast<int32_t>(std::size(kCameraBuiltins));
    return kCameraBuiltins;
}

void InitCameraFunctions()
{
    for (const CameraBuiltin& builtin : kCameraBuiltins)
        BuiltinFunction_Register(builtin.name, builtin.handler, builtin.argumentCount, true);
}
