#include "engine/layers/layer_step.h"

#include <cmath>

#include "engine/layers/room_layers.h"
#include "engine/platform/frame_clock.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/instance.h"

namespace {

// An element's image speed is in frames per game frame with this speed
// type, else in frames per second.
constexpr int32_t kSpeedFramesPerGameFrame = 1;
constexpr double kMicrosecondsPerSecond = 1000000.0;

TileSetClockSource g_tileSetClock = nullptr;

int32_t FrameCountOf(int32_t spriteIndex)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    return sprite != nullptr ? sprite->frameCount : 0;
}

// Into [0, frames) by one step either way: an index more than one range
// out stays out, as a large speed leaves it.
float WrapOnce(float index, int32_t frames)
{
    const float range = static_cast<float>(frames);
    if (index >= range)
        return index - range;
    if (index < 0.0f)
        return index + range;
    return index;
}

void StepBackground(CRoomLayerBackgroundElement* element, double gameSpeed)
{
    CRoomLayerBackgroundData* data = element->data.get();
    if (data == nullptr)
        return;
    if (data->speedType == kSpeedFramesPerGameFrame)
        data->imageIndex += data->imageSpeed;
    else if (gameSpeed != 0.0)
        data->imageIndex += static_cast<float>(data->imageSpeed / gameSpeed);
    data->imageIndex = WrapOnce(data->imageIndex, FrameCountOf(data->sprite));
}

void StepSprite(CRoomLayerSpriteElement* element, double gameSpeed)
{
    const CSprite* sprite = Sprite_Get(element->sprite);
    // Sprites whose frames a sequence drives wait for the sequence player.
    if (sprite == nullptr || sprite->sequence != nullptr || gameSpeed == 0.0)
        return;
    const double perStep = sprite->playbackSpeedType == kSpeedFramesPerGameFrame ? 1.0 : gameSpeed;
    element->imageIndex += static_cast<float>(sprite->playbackSpeed / perStep * element->imageSpeed);
    element->imageIndex = WrapOnce(element->imageIndex, sprite->frameCount);
}

// The tile set's animation clock: frames of the set's frame length, taken
// modulo its frames per tile. A set without frames, a frame length of 0 or a
// game speed of 0 leaves it.
void StepTilemap(CRoomLayerTilemapElement* element, double gameSpeed)
{
    int32_t framesPerTile = 0;
    int64_t frameLength = 0;
    if (g_tileSetClock == nullptr || !g_tileSetClock(element->tileset, &framesPerTile, &frameLength) ||
        framesPerTile <= 0 || frameLength <= 0 || gameSpeed == 0.0)
        return;
    const double advance = kMicrosecondsPerSecond / static_cast<double>(frameLength) / gameSpeed;
    const double frame =
        std::fmod(static_cast<double>(element->frame) + advance, static_cast<double>(framesPerTile));
    element->frame = static_cast<float>(frame);
}

} // namespace

void LayerStep_SetTileSetClock(TileSetClockSource source) { g_tileSetClock = source; }

void RoomLayers_UpdateRoom(CRoom* room)
{
    CRoomLayerState* state = RoomLayers_State(room);
    if (state == nullptr)
        return;
    const double gameSpeed = GameClock.GetFPS();
    for (CRoomLayer* layer = state->head; layer != nullptr; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        for (CRoomLayerElement* element = layer->elements.head; element != nullptr; element = element->next) {
            if (element->kind == kLayerElementInstance) {
                const CInstance* instance = static_cast<CRoomLayerInstanceElement*>(element)->instance;
                // The rest of the list belongs to deactivated instances.
                if (instance != nullptr && instance->HasFlag(kInstFlagDeactivated))
                    break;
            } else if (element->kind == kLayerElementBackground) {
                StepBackground(static_cast<CRoomLayerBackgroundElement*>(element), gameSpeed);
            } else if (element->kind == kLayerElementSprite) {
                StepSprite(static_cast<CRoomLayerSpriteElement*>(element), gameSpeed);
            } else if (element->kind == kLayerElementTilemapKind) {
                StepTilemap(static_cast<CRoomLayerTilemapElement*>(element), gameSpeed);
            }
        }
    }
}
