// The path built-ins of the resource family: making, copying, assigning,
// appending and deleting paths, editing their control points and settings,
// and reading their settings, points and positions. Each finds the path in
// the path table and calls the path's own operation; a missing path makes
// the built-in do nothing and give its neutral value (-1, 0, "<undefined>"
// or nothing), and some say so as a run-time error.
#include "engine/assets/resource_family.h"
#include "engine/paths/path_assets.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"

namespace {

// The index of argument n without the range check.
int32_t PathIndex(const RValue* args, int32_t n) { return Arg_GetRefIndex(args, n, kRefTypePath, false); }

// The index of argument n, range-checked against the table (an index
// outside it is reported as an invalid reference).
int32_t CheckedPathIndex(const RValue* args, int32_t n)
{
    return Arg_GetHandleIndex(args, n, kRefTypePath, Path_Count(), nullptr, false, false);
}

// The path of argument n, range-checked; null when it names no path.
CPathAsset* CheckedPath(const RValue* args, int32_t n) { return Path_Get(CheckedPathIndex(args, n)); }

void F_PathAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    BuiltinAccess::SetReal(result, Path_Add());
}

void F_PathDuplicate(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, 0.0);
    const int32_t index = CheckedPathIndex(args, 0);
    if (Path_Get(index) == nullptr) {
        ReportRuntimeErrorText("Trying to duplicate non-existing path.");
        return;
    }
    BuiltinAccess::SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t target = CheckedPathIndex(args, 0);
    const int32_t source = CheckedPathIndex(args, 1);
    if (!Path_Assign(target, source))
        ReportRuntimeErrorText("Error assigning a path.");
}

void F_PathAppend(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CPathAsset* path = CheckedPath(args, 0);
    const CPathAsset* other = CheckedPath(args, 1);
    if (path == nullptr)
        ReportRuntimeErrorText("Appending to non-existing path.");
    if (path == nullptr || other == nullptr) {
        ReportRuntimeErrorText("Appending a non-existing path.");
        return;
    }
    path->Append(other);
}

void F_PathDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, 0.0);
    const int32_t index = CheckedPathIndex(args, 0);
    if (Path_Get(index) == nullptr) {
        ReportRuntimeErrorText("Trying to delete non-existing path.");
        return;
    }
    BuiltinAccess::SetReal(result, Path_Delete(index) ? 1.0 : 0.0);
}

void F_PathExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Path_IsValid(PathIndex(args, 0)) ? 1.0 : 0.0);
}

void F_PathGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetString(result, Path_GetName(PathIndex(args, 0)));
}

void F_PathAddPoint(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CPathAsset* path = CheckedPath(args, 0);
    const float x = KZGF(args, 1);
    const float y = KZGF(args, 2);
    const float speed = KZGF(args, 3);
    if (path != nullptr)
        path->AddPoint(x, y, speed);
}

// path_insert_point and path_change_point: (path, n, x, y, speed).
template <void (CPathAsset::*Edit)(int32_t, double, double, double)>
void F_PathEditPointAt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CPathAsset* path = CheckedPath(args, 0);
    const int32_t n = KZGI32(args, 1);
    const float x = KZGF(args, 2);
    const float y = KZGF(args, 3);
    const float speed = KZGF(args, 4);
    if (path != nullptr)
        (path->*Edit)(n, x, y, speed);
}

void F_PathDeletePoint(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CPathAsset* path = CheckedPath(args, 0);
    const int32_t n = KZGI32(args, 1);
    if (path != nullptr)
        path->DeletePoint(n);
}

// The edits without arguments: clear, reverse, mirror, flip.
template <void (CPathAsset::*Edit)()>
void F_PathEdit(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (CPathAsset* path = CheckedPath(args, 0))
        (path->*Edit)();
}

void F_PathRotate(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CPathAsset* path = CheckedPath(args, 0);
    const float angle = KZGF(args, 1);
    if (path != nullptr)
        path->Rotate(angle);
}

// path_rescale and path_shift: (path, a, b).
template <void (CPathAsset::*Edit)(double, double)>
void F_PathEditPair(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CPathAsset* path = CheckedPath(args, 0);
    const float a = KZGF(args, 1);
    const float b = KZGF(args, 2);
    if (path != nullptr)
        (path->*Edit)(a, b);
}

// path_set_kind and path_set_precision.
template <void (CPathAsset::*Set)(int32_t)>
void F_PathSetInt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CPathAsset* path = CheckedPath(args, 0);
    const int32_t value = KZGI32(args, 1);
    if (path != nullptr)
        (path->*Set)(value);
}

void F_PathSetClosed(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CPathAsset* path = CheckedPath(args, 0);
    const bool closed = KZGB(args, 1);
    if (path != nullptr)
        path->SetClosed(closed);
}

// The path getters of one argument: their reading of the path, and the
// value for a missing path.
double PathKind(const CPathAsset& path) { return path.Kind(); }
double PathClosed(const CPathAsset& path) { return path.Closed() ? 1.0 : 0.0; }
double PathPrecision(const CPathAsset& path) { return path.Precision(); }
double PathNumber(const CPathAsset& path) { return path.PointCount(); }
double PathLength(const CPathAsset& path) { return path.Length(); }

template <double (*Read)(const CPathAsset&), int32_t Missing>
void F_PathGet(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CPathAsset* path = CheckedPath(args, 0);
    BuiltinAccess::SetReal(result, path != nullptr ? Read(*path) : Missing);
}

// path_get_point_x, _y and _speed: control point n.
double PointX(const PathPoint& point) { return point.x; }
double PointY(const PathPoint& point) { return point.y; }
double PointSpeed(const PathPoint& point) { return point.speed; }

template <double (*Read)(const PathPoint&)>
void F_PathGetPoint(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CPathAsset* path = CheckedPath(args, 0);
    const int32_t n = KZGI32(args, 1);
    BuiltinAccess::SetReal(result, path != nullptr ? Read(path->Point(n)) : -1.0);
}

// path_get_x, _y and _speed: the path sampled at a position, 0 to 1.
template <double (CPathAsset::*Sample)(double) const>
void F_PathSample(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CPathAsset* path = CheckedPath(args, 0);
    const float position = KZGF(args, 1);
    BuiltinAccess::SetReal(result, path != nullptr ? (path->*Sample)(position) : -1.0);
}

constexpr BuiltinBinding kPathBindings[] = {
    {"path_add", F_PathAdd},
    {"path_duplicate", F_PathDuplicate},
    {"path_assign", F_PathAssign},
    {"path_append", F_PathAppend},
    {"path_delete", F_PathDelete},
    {"path_exists", F_PathExists},
    {"path_get_name", F_PathGetName},
    {"path_add_point", F_PathAddPoint},
    {"path_insert_point", F_PathEditPointAt<&CPathAsset::InsertPoint>},
    {"path_change_point", F_PathEditPointAt<&CPathAsset::ChangePoint>},
    {"path_delete_point", F_PathDeletePoint},
    {"path_clear_points", F_PathEdit<&CPathAsset::ClearPoints>},
    {"path_reverse", F_PathEdit<&CPathAsset::Reverse>},
    {"path_mirror", F_PathEdit<&CPathAsset::Mirror>},
    {"path_flip", F_PathEdit<&CPathAsset::Flip>},
    {"path_rotate", F_PathRotate},
    {"path_rescale", F_PathEditPair<&CPathAsset::Rescale>},
    {"path_shift", F_PathEditPair<&CPathAsset::Shift>},
    {"path_set_kind", F_PathSetInt<&CPathAsset::SetKind>},
    {"path_set_closed", F_PathSetClosed},
    {"path_set_precision", F_PathSetInt<&CPathAsset::SetPrecision>},
    {"path_get_kind", F_PathGet<PathKind, -1>},
    {"path_get_closed", F_PathGet<PathClosed, 0>},
    {"path_get_precision", F_PathGet<PathPrecision, -1>},
    {"path_get_number", F_PathGet<PathNumber, -1>},
    {"path_get_length", F_PathGet<PathLength, -1>},
    {"path_get_point_x", F_PathGetPoint<PointX>},
    {"path_get_point_y", F_PathGetPoint<PointY>},
    {"path_get_point_speed", F_PathGetPoint<PointSpeed>},
    {"path_get_x", F_PathSample<&CPathAsset::XAt>},
    {"path_get_y", F_PathSample<&CPathAsset::YAt>},
    {"path_get_speed", F_PathSample<&CPathAsset::SpeedAt>},
};

} // namespace

BuiltinBindings PathBuiltins_Bindings() { return kPathBindings; }
