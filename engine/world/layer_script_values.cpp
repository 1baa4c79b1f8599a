// The script values a layer holds (begin and end scripts, effect), the
// script-reference check, and the layer's release back to its defaults.
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"
#include "engine/world/layer_gc_proxy.h"
#include "engine/world/room_layer_records.h"

namespace {

// Numbers, bools, methods and script references name a script.
bool NamesScript(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return true;
    case VALUE_OBJECT: return value->obj != nullptr && value->obj->IsFunction();
    case VALUE_REF: return RefValue_Type(value->i64) == kRefTypeScript;
    default: return false;
    }
}

bool NamesScriptToRun(const RValue* value)
{
    if (RValue_GetKind(value) == VALUE_OBJECT)
        return value->obj != nullptr && value->obj->IsFunction();
    return KZGI32(value, 0) >= 0;
}

void StoreValue(CRoomLayer* layer, RValue* slot, const RValue* value)
{
    // Anything the collector owns (an object, or an array let through by a
    // caught error) needs the proxy that keeps it reachable.
    const uint32_t kind = RValue_GetKind(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ARRAY) && layer->proxy == nullptr)
        layer->proxy = LayerProxy_Create(layer);
    if (layer->proxy != nullptr) {
        GCOwnerScope storing(layer->proxy);
        RValue_Assign(slot, value);
    } else {
        RValue_Assign(slot, value);
    }
}

void StoreScript(CRoomLayer* layer, RValue* slot, const RValue* value, const char* builtinName)
{
    if (!NamesScript(value))
        ReportRuntimeError("%s :: invalid script reference", builtinName);
    StoreValue(layer, slot, value);
}

} // namespace

void CRoomLayer::SetBeginScript(const RValue* value) { StoreScript(this, &beginScript, value, "layer_script_begin"); }

void CRoomLayer::SetEndScript(const RValue* value) { StoreScript(this, &endScript, value, "layer_script_end"); }

void CRoomLayer::SetEffect(const RValue* value) { StoreValue(this, &effect, value); }

bool CRoomLayer::HasBeginScript() const { return NamesScriptToRun(&beginScript); }

bool CRoomLayer::HasEndScript() const { return NamesScriptToRun(&endScript); }

void CRoomLayer::Release()
{
    // The proxy lets go first, so that no collection marks values being
    // dropped here.
    LayerProxy_Release(proxy);
    proxy = nullptr;
    RValue_Release(&beginScript);
    RValue_Release(&endScript);
    RValue_Release(&effect);
    *this = CRoomLayer();
}
