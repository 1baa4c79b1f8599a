#include "engine/draw/draw_layers.h"

#include "engine/draw/background_draw.h"
#include "engine/draw/draw_events.h"
#include "engine/draw/tilemap_draw.h"
#include "engine/layers/room_layers.h"
#include "engine/render/vertex_batch.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_layer_lookups.h"
#include "engine/world/room_layer_records.h"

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

// Whether a box from (x, y) spanning (width, height), either way round,
// meets the cull rectangle.
bool BoxMeetsCull(const CullRectangle& cull, float x, float y, float width, float height)
{
    float left = x;
    float right = x + width;
    float top = y;
    float bottom = y + height;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return cull.right >= left && cull.bottom >= top && right >= cull.left && bottom >= cull.top;
}

void DrawTile(const CullRectangle& cull, const CRoomLayer* layer, const CRoomLayerTileElement* tile)
{
    if (!tile->visible || !BoxMeetsCull(cull, tile->x, tile->y, static_cast<float>(tile->width) * tile->xscale,
                                        static_cast<float>(tile->height) * tile->yscale))
        return;
    CSprite* sprite = Sprite_Get(tile->sprite);
    if (sprite == nullptr)
        return;
    sprite->DrawFramePart(0, static_cast<float>(tile->sourceX), static_cast<float>(tile->sourceY),
                          static_cast<float>(tile->width), static_cast<float>(tile->height), tile->x + layer->x,
                          tile->y + layer->y, tile->xscale, tile->yscale, tile->blend, tile->alpha);
}

void DrawPlacedSprite(const CRoomLayer* layer, const CRoomLayerSpriteElement* element)
{
    CSprite* sprite = Sprite_Get(element->sprite);
    if (sprite == nullptr)
        return;
    SpriteDraw(sprite, element->imageIndex, element->x + layer->x, element->y + layer->y, element->xscale,
               element->yscale, element->angle, element->blend, element->alpha);
}

void DrawElements(const CullRectangle& cull, CRoomLayer* layer)
{
    for (CRoomLayerElement* element = layer->elements.head; element != nullptr;) {
        CRoomLayerElement* next = element->next;
        switch (element->kind) {
        case kLayerElementBackground:
            Background_DrawElement(cull, layer, static_cast<CRoomLayerBackgroundElement*>(element));
            break;
        case kLayerElementInstance: {
            CInstance* instance = static_cast<CRoomLayerInstanceElement*>(element)->instance;
            if (instance == nullptr)
                break;
            // Deactivated instances trail the list: none after this draws.
            if (instance->HasFlag(kInstFlagDeactivated))
                return;
            DrawInstance(instance);
            break;
        }
        case kLayerElementSprite:
            DrawPlacedSprite(layer, static_cast<CRoomLayerSpriteElement*>(element));
            break;
        case kLayerElementTilemapKind:
            Tilemap_Draw(cull, layer, static_cast<CRoomLayerTilemapElement*>(element), 0.0f, 0.0f, 0.0f);
            break;
        case kLayerElementTile:
            DrawTile(cull, layer, static_cast<CRoomLayerTileElement*>(element));
            break;
        default:
            // Particle systems and sequences draw once those systems exist;
            // the older tile blocks are never made.
            break;
        }
        element = next;
    }
}

void DrawLayer(const CullRectangle& cull, CRoomLayer* layer)
{
    Layer_ApplyDrawDepth(layer);
    Layer_CallEffectMethod(layer, "layer_begin", kEventDrawType, kDrawNormal);
    if (layer->shader != -1)
        Shader_SetByIndex(layer->shader);
    Layer_RunScript(layer->id, &layer->beginScript, kEventDrawType, kDrawNormal);
    DrawElements(cull, layer);
    Layer_RunScript(layer->id, &layer->endScript, kEventDrawType, kDrawNormal);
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
    CRoomLayerState* layers = RoomLayers_State(g_CurrentRoom);
    CRoomLayer* previous = nullptr;
    for (CRoomLayer* layer = layers != nullptr ? layers->tail : nullptr; layer != nullptr; layer = previous) {
        previous = layer->previous;
        if (layer->visible)
            DrawLayer(cull, layer);
    }
    VertexBatch_Flush();
}
