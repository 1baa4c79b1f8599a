#include "engine/world/motion_paths.h"

#include "engine/paths/path_assets.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_arity.h"
#include "engine/world/instance.h"
#include "engine/world/instance_path.h"

namespace {

bool PathSelfIsInstance(const CInstance* self)
{
    const auto* object = reinterpret_cast<const KZObjectBase*>(self);
    return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE;
}

} // namespace

void F_PathStart(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!PathSelfIsInstance(self)) {
        ReportRuntimeError("path_start :: function cannot be called from outside the scope of an instance");
        return;
    }
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t path = Arg_GetHandleIndex(a, 0, kRefTypePath, Path_Count(), nullptr, false, false);
    if (!Path_IsValid(path))
        return;
    const float speed = KZGF(a, 1);
    const int32_t endAction = KZGI32(a, 2);
    const bool absolute = KZGB(a, 3);
    CInstance_StartPath(self, path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void F_PathEnd(RValue*, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (!PathSelfIsInstance(self)) {
        ReportRuntimeError("path_end :: function cannot be called from outside the scope of an instance");
        return;
    }
    CInstance_StartPath(self, -1, 0.0f, 1.0f, 0.0f, false, 0);
}
