#include "engine/layers/room_layers_copy.h"

#include "engine/layers/effect_instances.h"
#include "engine/layers/layer_elements.h"
#include "engine/layers/room_layers_build.h"
#include "engine/platform/console.h"
#include "engine/world/room.h"
#include "engine/datafile/game_file.h"
#include "engine/world/room_layer_lookups.h"
#include "engine/world/room_layer_pools.h"
#include "engine/world/room_layer_records.h"
#include "engine/world/tile_runs.h"

#include <algorithm>
#include <memory>

namespace {

// The run-length words a tile map read from room data still points at,
// decoded into words of its own. Words no longer inside the loaded data
// (it was replaced) decode to zeros rather than being read.
std::unique_ptr<uint32_t[]> DecodedTiles(const CRoomLayerTilemapElement& source, int64_t cells)
{
    auto words = std::make_unique<uint32_t[]>(static_cast<size_t>(cells));
    const auto* runs = reinterpret_cast<const uint8_t*>(source.tiles);
    size_t available = 0;
    if (GameFile_ContainsPointer(runs)) {
        const uint8_t* end = g_GameData.bytes.data() + g_GameData.bytes.size();
        available = static_cast<size_t>(end - runs);
    }
    const TileRunsResult result = TileRuns_Decode(runs, available, words.get(), cells);
    if (result.described != cells) {
        RunnerConsole->Output("size mismatch got %d expected %d - sz=%d\n", static_cast<int>(result.described),
                              static_cast<int>(cells), static_cast<int>(result.remaining));
    }
    return words;
}

CRoomLayerElement* CopyElement(const CRoomLayerElement& from)
{
    switch (from.kind) {
    case kLayerElementBackground: {
        const auto& source = static_cast<const CRoomLayerBackgroundElement&>(from);
        if (source.data == nullptr)
            return nullptr;
        CRoomLayerBackgroundElement* copy = BackgroundElementPool_Take();
        copy->data = std::make_unique<CRoomLayerBackgroundData>(*source.data);
        return copy;
    }
    case kLayerElementInstance: {
        CRoomLayerInstanceElement* copy = InstanceElementPool_Take();
        copy->instanceId = static_cast<const CRoomLayerInstanceElement&>(from).instanceId;
        return copy;
    }
    case kLayerElementSprite: {
        const auto& source = static_cast<const CRoomLayerSpriteElement&>(from);
        CRoomLayerSpriteElement* copy = SpriteElementPool_Take();
        copy->sprite = source.sprite;
        copy->framePosition = source.imageIndex;
        copy->framePositionFactor = 1.0f;
        copy->imageIndex = source.imageIndex;
        copy->imageSpeed = source.imageSpeed;
        copy->speedType = source.speedType;
        copy->xscale = source.xscale;
        copy->yscale = source.yscale;
        copy->angle = source.angle;
        copy->blend = source.blend;
        copy->alpha = source.alpha;
        copy->x = source.x;
        copy->y = source.y;
        return copy;
    }
    case kLayerElementTilemapKind: {
        const auto& source = static_cast<const CRoomLayerTilemapElement&>(from);
        CRoomLayerTilemapElement* copy = TilemapElementPool_Take();
        copy->tileset = source.tileset;
        copy->x = source.x;
        copy->y = source.y;
        copy->frame = source.frame;
        const int64_t cells = static_cast<int64_t>(std::max(source.width, 0)) * std::max(source.height, 0);
        std::unique_ptr<uint32_t[]> words;
        if (source.tiles == nullptr || cells == 0) {
            words = std::make_unique<uint32_t[]>(static_cast<size_t>(cells));
        } else if (source.ownedTiles == nullptr) {
            words = DecodedTiles(source, cells);
        } else {
            words = std::make_unique<uint32_t[]>(static_cast<size_t>(cells));
            std::copy_n(source.tiles, cells, words.get());
        }
        copy->SetOwnedTiles(std::move(words), source.width, source.height);
        return copy;
    }
    case kLayerElementParticleSystem: {
        CRoomLayerParticleElement* copy = ParticleElementPool_Take();
        const auto& source = static_cast<const CRoomLayerParticleElement&>(from);
        copy->system = source.system;
        copy->resource = source.resource;
        copy->xscale = source.xscale;
        copy->yscale = source.yscale;
        copy->angle = source.angle;
        copy->blend = source.blend;
        copy->alpha = source.alpha;
        copy->x = source.x;
        copy->y = source.y;
        return copy;
    }
    case kLayerElementTile: {
        CRoomLayerTileElement* copy = TileElementPool_Take();
        const auto& source = static_cast<const CRoomLayerTileElement&>(from);
        copy->visible = source.visible;
        copy->sprite = source.sprite;
        copy->x = source.x;
        copy->y = source.y;
        copy->width = source.width;
        copy->height = source.height;
        copy->xscale = source.xscale;
        copy->yscale = source.yscale;
        copy->angle = source.angle;
        copy->blend = source.blend;
        copy->alpha = source.alpha;
        copy->sourceX = source.sourceX;
        copy->sourceY = source.sourceY;
        return copy;
    }
    case kLayerElementSequence: {
        CRoomLayerSequenceElement* copy = SequenceElementPool_Take();
        const auto& source = static_cast<const CRoomLayerSequenceElement&>(from);
        copy->sequence = source.sequence;
        copy->sequenceInstance = source.sequenceInstance;
        copy->speed = source.speed;
        copy->speedType = source.speedType;
        copy->xscale = source.xscale;
        copy->yscale = source.yscale;
        copy->angle = source.angle;
        copy->blend = source.blend;
        copy->alpha = source.alpha;
        copy->x = source.x;
        copy->y = source.y;
        copy->headPosition = source.headPosition;
        copy->changedParameters = source.changedParameters;
        return copy;
    }
    default:
        return nullptr;
    }
}

CRoomLayer* CopyLayer(CRoom* destination, const CRoomLayer& source)
{
    CRoomLayer* layer = LayerPool_Take();
    layer->id = source.id;
    layer->depth = source.depth;
    layer->x = source.x;
    layer->y = source.y;
    layer->hspeed = source.hspeed;
    layer->vspeed = source.vspeed;
    layer->visible = source.visible;
    layer->SetBeginScript(&source.beginScript);
    layer->SetEndScript(&source.endScript);
    layer->fxEnabled = source.fxEnabled;
    layer->fxRequested = source.fxRequested;
    layer->SetEffect(&source.effect);
    if (Fx_IsEffectInstance(&layer->effect))
        destination->AddEffectLayer(layer->id);
    layer->shader = source.shader;
    if (source.effectInfo != nullptr)
        layer->effectInfo = std::make_unique<CLayerEffectInfo>(*source.effectInfo);
    if (layer->HasBeginScript() || layer->HasEndScript())
        LayerScriptInstance_Ensure();
    if (source.ownedName == nullptr)
        layer->SetDataName(source.name);
    else
        layer->SetName(source.name);
    for (const CRoomLayerElement* from = source.elements.head; from != nullptr; from = from->next) {
        CRoomLayerElement* copy = CopyElement(*from);
        if (copy == nullptr)
            continue;
        copy->id = from->id;
        copy->name = from->name;
        RoomLayers_LinkElement(destination, layer, copy, false);
    }
    return layer;
}
} // namespace

void RoomLayers_CopyRoom(CRoom* destination, const CRoom* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RoomLayers_ClearRoom(destination);
    CRoomLayerState& state = destination->m_layers;
    RoomLayerIdMap_Init(&state.layerIdMap);
    RoomElementIdMap_Init(&state.elementIdMap);
    RoomInstanceElementMap_Init(&state.instanceIdMap);
    destination->ClearEffectLayers();
    for (const CRoomLayer* from = source->m_layers.head; from != nullptr; from = from->next) {
        CRoomLayer* layer = CopyLayer(destination, *from);
        layer->previous = state.tail;
        layer->next = nullptr;
        if (state.tail != nullptr)
            state.tail->next = layer;
        else
            state.head = layer;
        state.tail = layer;
        ++state.count;
        IntHashMap_Insert(&state.layerIdMap, layer->id, layer);
    }
}
