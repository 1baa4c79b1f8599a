#include "engine/draw/draw_layers.h"

#include "engine/draw/draw_events.h"
#include "engine/layers/room_layers.h"
#include "engine/render/vertex_batch.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"

namespace {

// Both set: the instance is drawn by its sequence, not by its layer.
constexpr uint32_t kSequenceDrawnFlags = kInstFlagSequenceB | kInstFlagDrawnBySequence;

void DrawInstance(CInstance* instance)
{
    if ((instance->m_Instflags & kDrawnFlagsMask) != kDrawnFlagsValue ||
        (instance->m_Instflags & kSequenceDrawnFlags) == kSequenceDrawnFlags || instance->m_pObject == nullptr)
        return;
    if (instance->m_pObject->HasEvent(kEventDrawType, kDrawNormal)) {
        CurrentDrawInstance = instance;
        Event_Dispatch(instance, instance, kEventDrawType, kDrawNormal);
        CurrentDrawInstance = nullptr;
        return;
    }
    CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    if (sprite == nullptr)
        return;
    if (instance->HasFlag(kInstFlagSimpleDraw))
        sprite->DrawForInstance(instance);
    else
        sprite->DrawForInstanceExt(instance);
}

void DrawLayer(CRoomLayer* layer)
{
    Layer_ApplyDrawDepth(layer);
    Layer_CallEffectMethod(layer, "layer_begin", kEventDrawType, kDrawNormal);
    if (layer->shader != -1)
        Shader_SetByIndex(layer->shader);
    for (CRoomLayerElement* element = layer->elements.head; element != nullptr;) {
        CRoomLayerElement* next = element->next;
        if (element->kind == kLayerElementInstance) {
            CInstance* instance = static_cast<CRoomLayerInstanceElement*>(element)->instance;
            if (instance != nullptr) {
                if (instance->HasFlag(kInstFlagDeactivated))
                    break;
                DrawInstance(instance);
            }
        }
        element = next;
    }
    if (layer->shader != -1)
        Shader_Reset();
    Layer_CallEffectMethod(layer, "layer_end", kEventDrawType, kDrawNormal);
}

} // namespace

void Draw_Layers(const CullRectangle& cull)
{
    View_SetCullRect(cull);
    if (g_CurrentRoom == nullptr)
        return;
    RoomLayers_SyncRoom(g_CurrentRoom);
    CRoomLayerState* layers = RoomLayers_State(g_CurrentRoom);
    CRoomLayer* previous = nullptr;
    for (CRoomLayer* layer = layers != nullptr ? layers->tail : nullptr; layer != nullptr; layer = previous) {
        previous = layer->previous;
        if (layer->visible)
            DrawLayer(layer);
    }
    VertexBatch_Flush();
}
