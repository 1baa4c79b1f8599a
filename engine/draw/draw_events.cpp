#include "engine/draw/draw_events.h"

#include "engine/draw/room_draw_state.h"
#include "engine/draw/shapes.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/room_layers.h"
#include "engine/layers/room_layers_build.h"
#include "engine/render/draw_state.h"
#include "engine/render/window_state.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/script_table.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"

namespace {

// Deleted or waiting to be destroyed: not reached by any walk.
constexpr uint32_t kExcludedFlags = kInstFlagDeleted | kInstFlagMarkedForDestroy;

bool IsDrawn(const CInstance* instance) { return (instance->m_Instflags & kDrawnFlagsMask) == kDrawnFlagsValue; }

bool HasDrawEvent(const CInstance* instance, int32_t type, int32_t number)
{
    return instance->m_pObject != nullptr && instance->m_pObject->HasEvent(type, number);
}

// Clears the current target to the window colour once, right before the
// first event of a Pre Draw walk.
struct PreDrawClear {
    bool pending = false;
    bool cleared = false;
    void BeforeEvent()
    {
        if (!pending)
            return;
        pending = false;
        cleared = true;
        Draw_Clear(Window_GetColour());
    }
};

void CallBuiltin(const char* name, int32_t* cachedIndex, int32_t argc, RValue* args)
{
    if (*cachedIndex == -2)
        *cachedIndex = BuiltinFunction_FindIndex(name);
    const BuiltinFunction* builtin = BuiltinFunction_Get(*cachedIndex);
    if (builtin == nullptr || builtin->handler == nullptr)
        return;
    RValue result;
    RValue_InitUnset(&result);
    builtin->handler(&result, nullptr, nullptr, argc, args);
    RValue_Release(&result);
}

int32_t g_ShaderSetIndex = -2;

// Where a walk stands: the single-instance shortcut, nothing at all, or
// the walk over every layer.
enum class WalkKind { Nothing, Single, Full };

WalkKind ChooseWalk(int32_t type, int32_t number, CInstance** single)
{
    const ObjectEventList& list = ObjectLists_Get(type, number);
    if (list.count == 0)
        return WalkKind::Nothing;
    bool anyLive = false;
    for (int32_t i = 0; i < list.count; ++i) {
        const CObject* object = ObjectType_Find(list.objects[i]);
        if (object == nullptr || object->instances.head == nullptr)
            continue;
        const CInstance* first = object->instances.head->instance;
        if (first != nullptr && (first->m_Instflags & kExcludedFlags) == 0)
            anyLive = true;
    }
    if (!anyLive)
        return WalkKind::Nothing;
    if (list.count == 1) {
        const CObject* object = ObjectType_Find(list.objects[0]);
        if (object != nullptr && object->instances.count == 1) {
            *single = object->instances.head->instance;
            return WalkKind::Single;
        }
    }
    return WalkKind::Full;
}

// The layer-script calls of a walk.
void RunLayerBeginScript(const CRoomLayer* layer, int32_t type, int32_t number)
{
    if (layer->HasBeginScript())
        Layer_RunScript(layer->id, &layer->beginScript, type, number);
}
void RunLayerEndScript(const CRoomLayer* layer, int32_t type, int32_t number)
{
    if (layer->HasEndScript())
        Layer_RunScript(layer->id, &layer->endScript, type, number);
}

void SingleInstance(CInstance* instance, int32_t type, int32_t number, bool preDraw, PreDrawClear* clear)
{
    CRoomLayer* layer = RoomLayers_LayerById(g_CurrentRoom, instance->m_layerID);
    if (layer == nullptr || !layer->visible)
        return;
    Layer_CallEffectMethod(layer, "layer_begin", type, number);
    Shader_SetByIndex(layer->shader);
    if (preDraw)
        RunLayerBeginScript(layer, type, number);
    if (IsDrawn(instance) && HasDrawEvent(instance, type, number)) {
        if (!preDraw)
            Layer_ApplyDrawDepth(layer);
        if (clear != nullptr)
            clear->BeforeEvent();
        Event_Dispatch(instance, instance, type, number);
    }
    if (preDraw)
        RunLayerEndScript(layer, type, number);
    if (layer->shader != -1)
        Shader_Reset();
    Layer_CallEffectMethod(layer, "layer_end", type, number);
}

void FullWalk(int32_t type, int32_t number, bool preDraw, PreDrawClear* clear)
{
    CRoomLayerState* layers = RoomLayers_State(g_CurrentRoom);
    if (layers == nullptr)
        return;
    const bool scripts = preDraw || g_LayerScriptInstance != nullptr;
    CRoomLayer* previous = nullptr;
    for (CRoomLayer* layer = layers->tail; layer != nullptr; layer = previous) {
        previous = layer->previous;
        if (!layer->visible)
            continue;
        Layer_CallEffectMethod(layer, "layer_begin", type, number);
        if (layer->shader != -1)
            Shader_SetByIndex(layer->shader);
        if (scripts)
            RunLayerBeginScript(layer, type, number);
        if (!preDraw)
            Layer_ApplyDrawDepth(layer);
        for (CRoomLayerElement* element = layer->elements.head;
             element != nullptr && element->kind == kLayerElementInstance;) {
            CRoomLayerElement* next = element->next;
            CInstance* instance = static_cast<CRoomLayerInstanceElement*>(element)->instance;
            if (instance != nullptr) {
                if (instance->HasFlag(kInstFlagDeactivated))
                    break;
                if (IsDrawn(instance) && HasDrawEvent(instance, type, number)) {
                    if (clear != nullptr)
                        clear->BeforeEvent();
                    Event_Dispatch(instance, instance, type, number);
                }
            }
            element = next;
        }
        if (scripts)
            RunLayerEndScript(layer, type, number);
        if (layer->shader != -1)
            Shader_Reset();
        Layer_CallEffectMethod(layer, "layer_end", type, number);
    }
}

bool Fire(const CullRectangle& cull, int32_t type, int32_t number, bool preDraw, PreDrawClear* clear)
{
    View_SetCullRect(cull);
    if (g_CurrentRoom == nullptr)
        return false;
    if (g_LayerScriptInstance != nullptr) {
        FullWalk(type, number, preDraw, clear);
        return true;
    }
    CInstance* single = nullptr;
    switch (ChooseWalk(type, number, &single)) {
    case WalkKind::Nothing:
        break;
    case WalkKind::Single:
        SingleInstance(single, type, number, preDraw, clear);
        break;
    case WalkKind::Full:
        FullWalk(type, number, preDraw, clear);
        break;
    }
    return true;
}

} // namespace

void DrawEvent_Fire(const CullRectangle& cull, int32_t type, int32_t number)
{
    Fire(cull, type, number, false, nullptr);
}

bool DrawEvent_FirePreDraw(const CullRectangle& cull, int32_t type, int32_t number, bool clearFirst)
{
    PreDrawClear clear;
    clear.pending = clearFirst;
    Fire(cull, type, number, true, &clear);
    return clear.cleared;
}

void Layer_CallEffectMethod(CRoomLayer*, const char*, int32_t, int32_t) {}

CInstance* Layer_ScriptInstance() { return LayerScriptInstance_Ensure(); }

void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t number)
{
    if (script == nullptr)
        return;
    const uint32_t kind = RValue_GetKind(script);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET)
        return;
    CurrentEventScope current({type, number, layerId});
    RValue result;
    RValue_InitUnset(&result);
    if (kind == VALUE_OBJECT) {
        Method_CallValueOnSelf(g_CameraRegistry.ScriptInstance(), &result, script, 0, nullptr);
        RValue_Release(&result);
        return;
    }
    const int32_t id = KZGI32(script, 0);
    if (id == -1)
        return;
    CInstance* self = Layer_ScriptInstance();
    self->m_Instflags |= kInstFlagOnLayer;
    self->m_layerID = layerId;
    Script_RunById(id, self, self, 0, &result, nullptr);
    self->m_Instflags &= ~kInstFlagOnLayer;
    self->m_layerID = -1;
    RValue_Release(&result);
}

void Shader_SetByIndex(int32_t index)
{
    if (index == -1)
        return;
    RValue argument;
    RValue_InitReal(&argument, static_cast<double>(index));
    CallBuiltin("shader_set", &g_ShaderSetIndex, 1, &argument);
}

void Layer_ApplyDrawDepth(const CRoomLayer* layer)
{
    if (g_RoomDraw.forceDrawDepth)
        Draw_SetCurrentDepth(g_RoomDraw.forcedDrawDepth);
    else
        Draw_SetCurrentDepth(static_cast<float>(layer->depth));
}
