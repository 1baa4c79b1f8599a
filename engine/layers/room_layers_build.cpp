#include "engine/layers/room_layers_build.h"

#include "engine/layers/layer_elements.h"
#include "engine/layers/room_layers.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"
#include "engine/world/instance.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_layer_data.h"
#include "engine/world/room_layer_pools.h"
#include "engine/world/room_layer_records.h"

#include <cstring>
#include <string>

CInstance* g_LayerScriptInstance = nullptr;

namespace {
constexpr size_t kLayerPropertyCountAt = 44;
constexpr size_t kLayerPropertiesAt = 48;
constexpr uint32_t kPropertyFloat = 0;
constexpr uint32_t kPropertyColour = 1;
constexpr uint32_t kPropertyTexture = 2;
// The hexadecimal text a colour property may hold after its "#".
constexpr size_t kColourDigits = 13;

bool s_PoolsReady = false;

// Reads the words of one checked layer list in place.
struct ImageReader {
    const uint8_t* image;

    uint32_t U32(size_t at) const
    {
        uint32_t value = 0;
        std::memcpy(&value, image + at, 4);
        return value;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    float F32(size_t at) const
    {
        float value = 0.0f;
        std::memcpy(&value, image + at, 4);
        return value;
    }
    bool Flag(size_t at) const { return U32(at) != 0; }
    // A string field: the text in place, or null for offset 0.
    const char* Text(size_t at) const
    {
        const uint32_t offset = U32(at);
        return offset != 0 ? reinterpret_cast<const char*>(image + offset) : nullptr;
    }
};

uint32_t ColourBlend(uint32_t colour) { return colour & 0xFFFFFFu; }
float ColourAlpha(uint32_t colour) { return static_cast<float>(colour >> 24) / 255.0f; }

// A property's value text as a float, the way a built-in reads a string
// argument; text that is no number reads as 0 rather than failing a load.
float FloatValue(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    const bool number = (text[0] >= '0' && text[0] <= '9') || (text[0] == '-' && text[1] >= '0' && text[1] <= '9');
    if (!number)
        return 0.0f;
    RValue value;
    RValue_InitStringCopy(&value, text);
    const float result = KZGF(&value, 0);
    RValue_Release(&value);
    return result;
}

// "#AARRGGBB": the four bytes, lowest first, each over 255; zeros otherwise.
void ColourValues(const char* text, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 0.0f;
    if (text == nullptr || text[0] != '#')
        return;
    const std::string hex = "0x" + std::string(text + 1).substr(0, kColourDigits);
    RValue value;
    RValue_InitStringCopy(&value, hex.c_str());
    const uint32_t colour = KZGU32(&value, 0);
    RValue_Release(&value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>((colour >> (8 * i)) & 0xFFu) / 255.0f;
}

bool IsPicturePath(const char* text)
{
    return text != nullptr && (std::strstr(text, ".png") != nullptr || std::strstr(text, ".jpg") != nullptr);
}

// The effect description of a layer record whose effect type is set.
std::unique_ptr<CLayerEffectInfo> EffectInfo(const ImageReader& in, size_t record)
{
    auto info = std::make_unique<CLayerEffectInfo>();
    info->type = in.Text(record + 40);
    info->singleLayer = true;
    const uint32_t count = in.U32(record + kLayerPropertyCountAt);
    uint32_t previousName = 0;
    bool havePrevious = false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = record + kLayerPropertiesAt + 12 * static_cast<size_t>(i);
        const uint32_t type = in.U32(at);
        const uint32_t nameOffset = in.U32(at + 4);
        const char* value = in.Text(at + 8);
        if (IsPicturePath(value))
            continue;
        // A property named like the one taken just before adds to its parameter.
        if (!havePrevious || nameOffset != previousName || info->params.empty()) {
            CLayerEffectParam param;
            const char* name = in.Text(at + 4);
            param.name = name != nullptr ? name : "";
            param.kind = type == kPropertyTexture ? kLayerEffectParamString : kLayerEffectParamFloat;
            info->params.push_back(std::move(param));
        }
        previousName = nameOffset;
        havePrevious = true;
        CLayerEffectParam& param = info->params.back();
        if (type == kPropertyFloat) {
            param.floats.push_back(FloatValue(value));
        } else if (type == kPropertyColour) {
            float values[4];
            ColourValues(value, values);
            param.floats.insert(param.floats.end(), values, values + 4);
        } else {
            param.strings.emplace_back(value != nullptr ? value : "");
        }
        param.count = static_cast<int32_t>(param.floats.size() + param.strings.size());
    }
    return info;
}

// Gives the element a new id and links it (not at the end).
void Add(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element)
{
    element->id = RoomLayers_NextElementId();
    RoomLayers_LinkElement(room, layer, element, false);
}

void AddBackground(CRoom* room, CRoomLayer* layer, const ImageReader& in, size_t data)
{
    CRoomLayerBackgroundElement* element = BackgroundElementPool_Take();
    auto background = std::make_unique<CRoomLayerBackgroundData>();
    background->visible = in.Flag(data + 0);
    background->foreground = in.Flag(data + 4);
    background->sprite = in.I32(data + 8);
    background->htiled = in.Flag(data + 12);
    background->vtiled = in.Flag(data + 16);
    background->stretch = in.Flag(data + 20);
    background->blend = ColourBlend(in.U32(data + 24));
    background->alpha = ColourAlpha(in.U32(data + 24));
    background->imageIndex = in.F32(data + 28);
    background->imageSpeed = in.F32(data + 32);
    background->speedType = in.I32(data + 36);
    element->data = std::move(background);
    element->name = layer->name;
    Add(room, layer, element);
}

void AddInstanceElements(CRoom* room, CRoomLayer* layer, const ImageReader& in, size_t data)
{
    const uint32_t count = in.U32(data);
    for (uint32_t i = 0; i < count; ++i) {
        CRoomLayerInstanceElement* element = InstanceElementPool_Take();
        element->instanceId = in.I32(data + 4 + 4 * static_cast<size_t>(i));
        Add(room, layer, element);
    }
}

// Each record of one asset list, in list order.
template <typename Make>
void ForEachRecord(const ImageReader& in, size_t listField, Make make)
{
    const uint32_t list = in.U32(listField);
    if (list == 0)
        return;
    const uint32_t count = in.U32(list);
    for (uint32_t i = 0; i < count; ++i)
        make(static_cast<size_t>(in.U32(list + 4 + 4 * static_cast<size_t>(i))));
}

void AddAssets(CRoom* room, CRoomLayer* layer, const ImageReader& in, size_t data)
{
    ForEachRecord(in, data + 0, [&](size_t at) {
        CRoomLayerTileElement* tile = TileElementPool_Take();
        tile->visible = true;
        tile->x = static_cast<float>(in.I32(at + 0));
        tile->y = static_cast<float>(in.I32(at + 4));
        tile->sprite = in.I32(at + 8);
        tile->sourceX = in.I32(at + 12);
        tile->sourceY = in.I32(at + 16);
        tile->width = in.I32(at + 20);
        tile->height = in.I32(at + 24);
        tile->xscale = in.F32(at + 36);
        tile->yscale = in.F32(at + 40);
        tile->blend = ColourBlend(in.U32(at + 44));
        tile->alpha = ColourAlpha(in.U32(at + 44));
        tile->angle = 0.0f;
        tile->name = nullptr;
        Add(room, layer, tile);
    });
    ForEachRecord(in, data + 4, [&](size_t at) {
        CRoomLayerSpriteElement* sprite = SpriteElementPool_Take();
        sprite->name = in.Text(at + 0);
        sprite->sprite = in.I32(at + 4);
        sprite->x = static_cast<float>(in.I32(at + 8));
        sprite->y = static_cast<float>(in.I32(at + 12));
        sprite->xscale = in.F32(at + 16);
        sprite->yscale = in.F32(at + 20);
        sprite->blend = ColourBlend(in.U32(at + 24));
        sprite->alpha = ColourAlpha(in.U32(at + 24));
        sprite->imageSpeed = in.F32(at + 28);
        sprite->speedType = in.I32(at + 32);
        sprite->framePosition = in.F32(at + 36);
        sprite->imageIndex = in.F32(at + 36);
        sprite->angle = in.F32(at + 40);
        Add(room, layer, sprite);
    });
    ForEachRecord(in, data + 8, [&](size_t at) {
        CRoomLayerSequenceElement* sequence = SequenceElementPool_Take();
        sequence->name = in.Text(at + 0);
        sequence->sequence = in.I32(at + 4);
        sequence->x = static_cast<float>(in.I32(at + 8));
        sequence->y = static_cast<float>(in.I32(at + 12));
        sequence->xscale = in.F32(at + 16);
        sequence->yscale = in.F32(at + 20);
        sequence->blend = ColourBlend(in.U32(at + 24));
        sequence->alpha = ColourAlpha(in.U32(at + 24));
        sequence->speed = in.F32(at + 28);
        sequence->speedType = in.I32(at + 32);
        sequence->headPosition = in.F32(at + 36);
        sequence->angle = in.F32(at + 40);
        sequence->sequenceInstance = -1;
        Add(room, layer, sequence);
    });
    ForEachRecord(in, data + 12, [&](size_t at) {
        CRoomLayerParticleElement* particles = ParticleElementPool_Take();
        particles->name = in.Text(at + 0);
        particles->resource = in.I32(at + 4);
        particles->system = -1;
        particles->x = static_cast<float>(in.I32(at + 8));
        particles->y = static_cast<float>(in.I32(at + 12));
        particles->xscale = in.F32(at + 16);
        particles->yscale = in.F32(at + 20);
        particles->blend = ColourBlend(in.U32(at + 24));
        particles->alpha = ColourAlpha(in.U32(at + 24));
        particles->angle = in.F32(at + 28);
        Add(room, layer, particles);
    });
}

void AddTileMap(CRoom* room, CRoomLayer* layer, const ImageReader& in, size_t data)
{
    const int32_t tileSet = in.I32(data);
    if (tileSet < 0)
        return;
    CRoomLayerTilemapElement* map = TilemapElementPool_Take();
    map->tileset = tileSet;
    map->width = in.I32(data + 4);
    map->height = in.I32(data + 8);
    // The stored run-length words, decoded when the room is copied; they
    // stay in the data image, never written or freed.
    map->ownedTiles.reset();
    map->tiles = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(in.image + data + kRoomLayerTileMapHeaderBytes));
    map->name = layer->name;
    Add(room, layer, map);
}

// Unlinks a listed element and pushes it at the tail of the same list.
void MoveToTail(CRoomLayer* layer, CRoomLayerElement* element)
{
    CRoomLayerElementList& list = layer->elements;
    if (list.tail == element)
        return;
    if (element->previous != nullptr)
        element->previous->next = element->next;
    else
        list.head = element->next;
    element->next->previous = element->previous;
    element->previous = list.tail;
    element->next = nullptr;
    list.tail->next = element;
    list.tail = element;
}

void BuildLayer(CRoom* room, const ImageReader& in, size_t record)
{
    CRoomLayer* layer = LayerPool_Take();
    layer->SetDataName(in.Text(record + 0));
    layer->id = in.I32(record + 4);
    const int32_t type = in.I32(record + 8);
    layer->depth = in.I32(record + 12);
    layer->x = in.F32(record + 16);
    layer->y = in.F32(record + 20);
    layer->hspeed = in.F32(record + 24);
    layer->vspeed = in.F32(record + 28);
    layer->visible = in.Flag(record + 32);
    layer->fxEnabled = in.Flag(record + 36);
    layer->fxRequested = layer->fxEnabled;
    if (in.U32(record + 40) != 0)
        layer->effectInfo = EffectInfo(in, record);
    const size_t data = record + kLayerPropertiesAt + 12 * static_cast<size_t>(in.U32(record + kLayerPropertyCountAt));
    switch (type) {
    case kRoomLayerDataBackground:
        AddBackground(room, layer, in, data);
        break;
    case kRoomLayerDataInstances:
        AddInstanceElements(room, layer, in, data);
        break;
    case kRoomLayerDataAssets:
        AddAssets(room, layer, in, data);
        break;
    case kRoomLayerDataTileMap:
        AddTileMap(room, layer, in, data);
        break;
    case kRoomLayerDataEffect:
        if (layer->effectInfo != nullptr)
            layer->effectInfo->singleLayer = false;
        break;
    default:
        break;
    }
    RoomLayers_InsertLayerByDepth(room, layer);
    RoomLayers_SetMaxDataLayerId(layer->id);
}
} // namespace

CInstance* LayerScriptInstance_Ensure()
{
    if (g_LayerScriptInstance == nullptr) {
        g_LayerScriptInstance = CInstance_Create(0.0f, 0.0f, 0, g_InternalObjectIndex, false);
        // On no object's lists, and it may outlive the object table (the
        // collector frees it later): it must not reach back into an object.
        g_LayerScriptInstance->m_pObject = nullptr;
        GC_AddRoot(g_LayerScriptInstance);
    }
    return g_LayerScriptInstance;
}

void LayerScriptInstance_Drop()
{
    CInstance* instance = g_LayerScriptInstance;
    if (instance == nullptr)
        return;
    g_LayerScriptInstance = nullptr;
    GC_RemoveRoot(instance);
    if (!g_GCEnabled)
        KZObjectBase_FreeOrRecycle(instance, false);
}

void RoomLayers_InitPools()
{
    // The pools make their first records on first use, in their grow counts.
    s_PoolsReady = true;
    LayerScriptInstance_Drop();
    g_TilemapGlobalMask = 0x7FFFFFFFu;
}

void RoomLayers_BuildFromRoomData(CRoom* room, const uint8_t* image, uint32_t list)
{
    if (room == nullptr || image == nullptr || list == 0)
        return;
    if (!s_PoolsReady)
        RoomLayers_InitPools();
    const ImageReader in{image};
    const uint32_t count = in.U32(list);
    for (uint32_t i = 0; i < count; ++i)
        BuildLayer(room, in, in.U32(list + 4 + 4 * static_cast<size_t>(i)));
}

void RoomLayers_StartRoom(CRoom* room)
{
    if (room == nullptr)
        return;
    CRoomLayerState& state = room->m_layers;
    for (CRoomLayer* layer = state.head; layer != nullptr; layer = layer->next) {
        for (CRoomLayerElement* element = layer->elements.head; element != nullptr;) {
            // Activation may move an instance off another element of this list.
            CRoomLayerElement* next = element->next;
            RoomLayers_ActivateElement(room, layer, element);
            element = next;
        }
    }
    for (RoomInstanceList* list : {&room->m_Active, &room->m_Deactive}) {
        for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->m_pNext) {
            if ((instance->m_Instflags & kInstFlagOnLayer) == 0)
                RoomLayers_PlaceInstance(room, instance);
        }
    }
    for (CRoomLayer* layer = state.head; layer != nullptr;) {
        CRoomLayer* nextLayer = layer->next;
        const int32_t layerId = layer->id;
        for (CRoomLayerElement* element = layer->elements.head; element != nullptr;) {
            CRoomLayerElement* next = element->next;
            const CRoomLayerInstanceElement* placed = RoomLayers_AsInstance(element);
            if (placed != nullptr && placed->instance == nullptr)
                RoomLayers_RemoveElement(room, element->id, true, false);
            element = next;
        }
        // The layer may have gone with its last element.
        if (RoomLayers_LayerById(room, layerId) == layer) {
            CRoomLayerElement* element = layer->elements.tail;
            int32_t left = layer->elements.count;
            while (element != nullptr && left-- > 0) {
                CRoomLayerElement* previous = element->previous;
                const CRoomLayerInstanceElement* placed = RoomLayers_AsInstance(element);
                if (placed != nullptr && placed->instance != nullptr &&
                    (placed->instance->m_Instflags & kInstFlagDeactivated) != 0) {
                    MoveToTail(layer, element);
                }
                element = previous;
            }
        }
        layer = nextLayer;
    }
}

void RoomLayers_EndRoom(CRoom* room)
{
    if (room != nullptr) {
        for (CRoomLayer* layer = room->m_layers.head; layer != nullptr; layer = layer->next) {
            for (CRoomLayerElement* element = layer->elements.head; element != nullptr; element = element->next)
                RoomLayers_DeactivateElement(room, element);
        }
    }
    LayerScriptInstance_Drop();
}
