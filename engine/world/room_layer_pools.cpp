#include "engine/world/room_layer_pools.h"

#include <algorithm>
#include <memory>
#include <functional>
#include <new>
#include <vector>

#include "engine/datafile/game_file.h"

int32_t g_MaxDataLayerId = 0;
int32_t g_LastRuntimeLayerId = 0;
int32_t g_NextElementId = 0;
int32_t g_LayerTargetRoom = -1;
uint32_t g_TilemapGlobalMask = 0x7FFFFFFFu;

namespace {

// One kind's free list, linked through the records' own next and previous.
template <typename T>
class RecordPool {
public:
    explicit RecordPool(int32_t firstGrowCount) : m_growCount(firstGrowCount) {}

    T* Take()
    {
        if (m_head == nullptr)
            Grow();
        T* record = m_head;
        m_head = static_cast<T*>(record->next);
        if (m_head != nullptr)
            m_head->previous = nullptr;
        else
            m_tail = nullptr;
        record->next = nullptr;
        --m_freeCount;
        return record;
    }

    // The record is at its defaults already.
    void Push(T* record)
    {
        record->previous = nullptr;
        record->next = m_head;
        if (m_head != nullptr)
            m_head->previous = record;
        else
            m_tail = record;
        m_head = record;
        ++m_freeCount;
    }

    RoomLayerPoolStats Stats() const { return {m_freeCount, m_growCount, m_made}; }

private:
    void Grow()
    {
        const int32_t count = m_growCount;
        // Value-made: zero-filled, then the kind's defaults.
        m_blocks.push_back(std::make_unique<T[]>(static_cast<size_t>(count)));
        T* block = m_blocks.back().get();
        for (int32_t i = 0; i < count; ++i)
            Push(&block[i]);
        m_made += count;
        m_growCount = count <= (1 << 24) ? count * 2 : count;
    }

    T* m_head = nullptr;
    T* m_tail = nullptr;
    int32_t m_freeCount = 0;
    int32_t m_growCount;
    int64_t m_made = 0;
    std::vector<std::unique_ptr<T[]>> m_blocks;
};

struct Pools {
    RecordPool<CRoomLayer> layers{32};
    RecordPool<CRoomLayerBackgroundElement> backgrounds{32};
    RecordPool<CRoomLayerInstanceElement> instances{256};
    RecordPool<CRoomLayerSpriteElement> sprites{64};
    RecordPool<CRoomLayerTilemapElement> tilemaps{32};
    RecordPool<CRoomLayerParticleElement> particles{32};
    RecordPool<CRoomLayerTileElement> tiles{1024};
    RecordPool<CRoomLayerSequenceElement> sequences{32};
};

// Never destroyed: rooms held by other static objects may hand records
// back while the process ends.
Pools& ThePools()
{
    alignas(Pools) static unsigned char storage[sizeof(Pools)];
    static Pools* pools = ::new (storage) Pools();
    return *pools;
}

template <typename T>
void ResetAndPush(RecordPool<T>& pool, CRoomLayerElement* element)
{
    T* record = static_cast<T*>(element);
    *record = T();
    pool.Push(record);
}

} // namespace

CRoomLayer* LayerPool_Take() { return ThePools().layers.Take(); }

void LayerPool_Return(CRoomLayer* layer)
{
    if (layer == nullptr)
        return;
    layer->Release();
    ThePools().layers.Push(layer);
}

CRoomLayerBackgroundElement* BackgroundElementPool_Take() { return ThePools().backgrounds.Take(); }
CRoomLayerInstanceElement* InstanceElementPool_Take() { return ThePools().instances.Take(); }
CRoomLayerSpriteElement* SpriteElementPool_Take() { return ThePools().sprites.Take(); }
CRoomLayerTilemapElement* TilemapElementPool_Take() { return ThePools().tilemaps.Take(); }
CRoomLayerParticleElement* ParticleElementPool_Take() { return ThePools().particles.Take(); }
CRoomLayerTileElement* TileElementPool_Take() { return ThePools().tiles.Take(); }
CRoomLayerSequenceElement* SequenceElementPool_Take() { return ThePools().sequences.Take(); }

void ElementPool_Return(CRoomLayerElement* element)
{
    if (element == nullptr)
        return;
    Pools& pools = ThePools();
    switch (element->kind) {
    case kLayerElementBackground: ResetAndPush(pools.backgrounds, element); break;
    case kLayerElementInstance: ResetAndPush(pools.instances, element); break;
    case kLayerElementSprite: ResetAndPush(pools.sprites, element); break;
    case kLayerElementTilemapKind: ResetAndPush(pools.tilemaps, element); break;
    case kLayerElementParticleSystem: ResetAndPush(pools.particles, element); break;
    case kLayerElementTile: ResetAndPush(pools.tiles, element); break;
    case kLayerElementSequence: ResetAndPush(pools.sequences, element); break;
    default: break;
    }
}

CRoomLayerParticleElement* RoomLayers_NewParticleElement() { return ParticleElementPool_Take(); }
CRoomLayerSequenceElement* RoomLayers_NewSequenceElement() { return SequenceElementPool_Take(); }

RoomLayerPoolStats LayerPool_Stats() { return ThePools().layers.Stats(); }

RoomLayerPoolStats ElementPool_Stats(uint32_t kind)
{
    const Pools& pools = ThePools();
    switch (kind) {
    case kLayerElementBackground: return pools.backgrounds.Stats();
    case kLayerElementInstance: return pools.instances.Stats();
    case kLayerElementSprite: return pools.sprites.Stats();
    case kLayerElementTilemapKind: return pools.tilemaps.Stats();
    case kLayerElementParticleSystem: return pools.particles.Stats();
    case kLayerElementTile: return pools.tiles.Stats();
    case kLayerElementSequence: return pools.sequences.Stats();
    default: return {};
    }
}

void RoomLayers_SetMaxDataLayerId(int32_t id) { g_MaxDataLayerId = std::max(g_MaxDataLayerId, id); }

int32_t RoomLayers_NextRuntimeLayerId()
{
    g_LastRuntimeLayerId = std::max(g_LastRuntimeLayerId, g_MaxDataLayerId) + 1;
    return g_LastRuntimeLayerId;
}

int32_t RoomLayers_NextElementId() { return g_NextElementId++; }

void RoomLayers_ResetIds()
{
    g_MaxDataLayerId = 0;
    g_LastRuntimeLayerId = 0;
    g_LayerTargetRoom = -1;
    g_TilemapGlobalMask = 0x7FFFFFFFu;
}

bool GameFile_ContainsPointer(const void* pointer)
{
    const auto& bytes = g_GameData.bytes;
    if (pointer == nullptr || bytes.empty())
        return false;
    const auto* p = static_cast<const uint8_t*>(pointer);
    return std::less_equal<const uint8_t*>()(bytes.data(), p) && std::less<const uint8_t*>()(p, bytes.data() + bytes.size());
}
