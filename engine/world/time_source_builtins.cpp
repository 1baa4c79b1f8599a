#include "engine/world/time_source_builtins.h"

#include <iterator>
#include <vector>

#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"
#include "engine/world/time_sources.h"

namespace {

void SetUndefined(RValue* result)
{
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
}

void SetHandle(RValue* result, int32_t id)
{
    result->i64 = RefValue_Make(kRefTypeTimeSource, id);
    result->flags = 0;
    result->kind = VALUE_REF;
}

// A number, with -1 meaning "none": undefined.
void SetNumberOrUndefined(RValue* result, double value)
{
    if (value == -1.0)
        SetUndefined(result);
    else
        RValue_InitReal(result, value);
}

int32_t ReadHandle(const RValue* args, int32_t n) { return Arg_GetRefIndex(args, n, kRefTypeTimeSource, false); }
// The first argument's id; -1 when a caller gave none.
int32_t FirstHandle(int32_t argc, const RValue* args) { return argc > 0 ? ReadHandle(args, 0) : -1; }

// The arguments that time_source_create and time_source_reconfigure share
// after their first: period, units, callback [, arguments [, repetitions
// [, expiry type]]], defaults filled by the count.
struct Configuration {
    double period = 0.0;
    int32_t units = 0;
    const RValue* callback = nullptr;
    const RValue* arguments = nullptr;
    int64_t repetitions = 1;
    int32_t expiryType = kTimeSourceExpireAfter;
};

bool ReadConfiguration(const char* name, int32_t argc, RValue* args, Configuration* out)
{
    if (argc < 4 || argc > 7) {
        ReportRuntimeError("%s: 4-7 arguments are required", name);
        return false;
    }
    out->period = KZGR(args, 1);
    out->units = KZGI32(args, 2);
    out->callback = &args[3];
    if (argc >= 5)
        out->arguments = &args[4];
    if (argc >= 6)
        out->repetitions = Arg_GetInt64(args, 5);
    if (argc >= 7)
        out->expiryType = KZGI32(args, 6);
    return true;
}

void F_TimeSourceCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Configuration c;
    if (!ReadConfiguration("time_source_create", argc, args, &c)) {
        RValue_InitReal(result, -1.0);
        return;
    }
    const int32_t parent = ReadHandle(args, 0);
    SetHandle(result, TimeSource_Create(parent, c.period, c.units, c.callback, c.arguments, c.repetitions,
                                        c.expiryType));
}

void F_TimeSourceDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    const int32_t id = ReadHandle(args, 0);
    if (argc > 1 && KZGB(args, 1))
        TimeSource_DestroyTree(id);
    else
        TimeSource_Destroy(id);
}

void F_TimeSourceStart(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { TimeSource_Start(FirstHandle(argc, args)); }
void F_TimeSourceStop(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { TimeSource_Stop(FirstHandle(argc, args)); }
void F_TimeSourcePause(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { TimeSource_Pause(FirstHandle(argc, args)); }
void F_TimeSourceResume(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TimeSource_Resume(FirstHandle(argc, args));
}
void F_TimeSourceReset(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { TimeSource_Reset(FirstHandle(argc, args)); }

void F_TimeSourceReconfigure(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Configuration c;
    if (!ReadConfiguration("time_source_reconfigure", argc, args, &c))
        return;
    TimeSource_Reconfigure(ReadHandle(args, 0), c.period, c.units, c.callback, c.arguments, c.repetitions,
                           c.expiryType);
}

void F_TimeSourceGetPeriod(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetNumberOrUndefined(result, TimeSource_GetPeriod(FirstHandle(argc, args)));
}

void F_TimeSourceGetRepsCompleted(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetNumberOrUndefined(result, TimeSource_GetRepsCompleted(FirstHandle(argc, args)));
}

void F_TimeSourceGetRepsRemaining(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetNumberOrUndefined(result, TimeSource_GetRepsRemaining(FirstHandle(argc, args)));
}

void F_TimeSourceGetUnits(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetNumberOrUndefined(result, TimeSource_GetUnits(FirstHandle(argc, args)));
}

void F_TimeSourceGetTimeRemaining(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetNumberOrUndefined(result, TimeSource_GetTimeRemaining(FirstHandle(argc, args)));
}

void F_TimeSourceGetState(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetNumberOrUndefined(result, TimeSource_GetState(FirstHandle(argc, args)));
}

void F_TimeSourceGetParent(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetNumberOrUndefined(result, TimeSource_GetParent(FirstHandle(argc, args)));
}

void F_TimeSourceGetChildren(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::vector<int32_t> ids;
    TimeSource_GetChildren(FirstHandle(argc, args), &ids);
    ArrayRecord* record = ArrayRecord_Create();
    result->arr = record;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    if (record == nullptr)
        return;
    record->owner = g_ArrayOwnerSelf;
    KZObjectBase* holder = GC_TopOwner();
    GC_WriteBarrier(holder != nullptr ? holder : g_GlobalObject, record->thing);
    if (ids.empty() || !ArrayRecord_GrowToHold(record, static_cast<int32_t>(ids.size()) - 1))
        return;
    for (size_t i = 0; i < ids.size(); ++i)
        RValue_InitReal(&record->items[i], static_cast<double>(ids[i]));
}

void F_TimeSourceExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitBool(result, TimeSource_Exists(argc > 0 ? Arg_GetRefIndex(args, 0, kRefTypeTimeSource, true) : -1));
}

void F_TimeSecondsToBpm(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(result, Time_SecondsToBpm(argc > 0 ? KZGR(args, 0) : 0.0));
}

void F_TimeBpmToSeconds(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(result, Time_BpmToSeconds(argc > 0 ? KZGR(args, 0) : 0.0));
}

void F_CallLater(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 3) {
        ReportRuntimeError("call_later: 3-4 arguments are required");
        RValue_InitReal(result, -1.0);
        return;
    }
    const bool repeat = argc >= 4 && KZGB(args, 3);
    const int32_t id = TimeSource_CallLater(KZGR(args, 0), KZGI32(args, 1), &args[2], repeat);
    if (id >= 0)
        SetHandle(result, id);
    else
        RValue_InitReal(result, -1.0);
}

void F_CallCancel(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) { TimeSource_CancelCall(FirstHandle(argc, args)); }

constexpr TimeBuiltin kTimeBuiltins[] = {
    {"time_source_create", F_TimeSourceCreate, -1},
    {"time_source_destroy", F_TimeSourceDestroy, -1},
    {"time_source_start", F_TimeSourceStart, 1},
    {"time_source_stop", F_TimeSourceStop, 1},
    {"time_source_pause", F_TimeSourcePause, 1},
    {"time_source_resume", F_TimeSourceResume, 1},
    {"time_source_reset", F_TimeSourceReset, 1},
    {"time_source_reconfigure", F_TimeSourceReconfigure, -1},
    {"time_source_get_period", F_TimeSourceGetPeriod, 1},
    {"time_source_get_reps_completed", F_TimeSourceGetRepsCompleted, 1},
    {"time_source_get_reps_remaining", F_TimeSourceGetRepsRemaining, 1},
    {"time_source_get_units", F_TimeSourceGetUnits, 1},
    {"time_source_get_time_remaining", F_TimeSourceGetTimeRemaining, 1},
    {"time_source_get_state", F_TimeSourceGetState, 1},
    {"time_source_get_parent", F_TimeSourceGetParent, 1},
    {"time_source_get_children", F_TimeSourceGetChildren, 1},
    {"time_source_exists", F_TimeSourceExists, 1},
    {"time_seconds_to_bpm", F_TimeSecondsToBpm, 1},
    {"time_bpm_to_seconds", F_TimeBpmToSeconds, 1},
    {"call_later", F_CallLater, -1},
    {"call_cancel", F_CallCancel, 1},
};

} // namespace

const TimeBuiltin* TimeSource_Builtins(int32_t* count)
{
    *count = static_cast<int32_t>(std::size(kTimeBuiltins));
    return kTimeBuiltins;
}

void TimeSource_RegisterBuiltins()
{
    for (const TimeBuiltin& builtin : kTimeBuiltins)
        BuiltinFunction_Register(builtin.name, builtin.handler, builtin.argumentCount);
}
