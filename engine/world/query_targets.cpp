#include "engine/world/query_targets.h"

#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"
#include "engine/world/instance.h"

bool QueryTarget_Decode(const RValue* value, const char* handleError, bool inArray, QueryTarget* out)
{
    const uint32_t kind = RValue_GetKind(value);
    if (kind == VALUE_REF) {
        const int32_t tag = RefValue_Type(value->i64);
        if (tag == kRefTypeBackground) {
            out->isTilemap = true;
            out->tilemapRef = value->i64;
            return true;
        }
        if (tag != kRefTypeObject && tag != kRefTypeInstance && !inArray)
            ReportRuntimeError("%s being called with handle that isn't a tilemap, instance or object %d\n",
                               handleError, tag);
        out->value = RefValue_Index(value->i64);
        return true;
    }
    if (inArray && (kind == VALUE_ARRAY || kind == VALUE_UNDEFINED || kind == VALUE_UNSET))
        return false;
    out->value = KZGI32(value, 0);
    return true;
}

void QueryResult_Real(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

void QueryResult_Ref(RValue* result, int64_t ref)
{
    RValue_Release(result);
    result->i64 = ref;
    result->flags = 0;
    result->kind = VALUE_REF;
}

void QueryResult_Instance(RValue* result, const CInstance* instance)
{
    if (instance == nullptr)
        QueryResult_Real(result, kNoone);
    else
        QueryResult_Ref(result, RefValue_Make(kRefTypeInstance, instance->i_id));
}

CInstance* QuerySelf_Instance(CInstance* self)
{
    const KZObjectBase* object = QuerySelf_Object(self);
    if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE)
        return nullptr;
    return self;
}

CInstance* QuerySelf_Require(CInstance* self)
{
    CInstance* instance = QuerySelf_Instance(self);
    if (instance == nullptr)
        ReportRuntimeError("current self is not an instance");
    return instance;
}
