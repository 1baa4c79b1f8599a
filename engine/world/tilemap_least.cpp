#include "engine/world/tilemap_least.h"

#include "engine/world/room.h"

namespace {

struct FiledElement {
    CRoom* room;
    std::unique_ptr<CLayerElement> element;
    std::unique_ptr<CLayer> layer;
};

struct TilemapLeastState {
    std::vector<FiledElement> elements;
    uint32_t globalMask = 0x7FFFFFFF;
};

TilemapLeastState& LeastState()
{
    static TilemapLeastState state;
    return state;
}

} // namespace

CRoom* RoomLayers_TargetRoom() { return g_CurrentRoom; }

CLayerElement* RoomLayers_ElementById(CRoom* room, int32_t id, CLayer** layerOut)
{
    for (FiledElement& filed : LeastState().elements) {
        if (filed.room == room && filed.element->id == id) {
            if (layerOut != nullptr)
                *layerOut = filed.layer.get();
            return filed.element.get();
        }
    }
    if (layerOut != nullptr)
        *layerOut = nullptr;
    return nullptr;
}

CLayerElement* RoomLayers_AddElementLeast(CRoom* room, std::unique_ptr<CLayerElement> element,
                                          std::unique_ptr<CLayer> layer)
{
    const size_t cells = static_cast<size_t>(element->width > 0 ? element->width : 0) *
                         static_cast<size_t>(element->height > 0 ? element->height : 0);
    element->tiles.resize(cells, 0);
    element->layer = layer.get();
    std::vector<FiledElement>& elements = LeastState().elements;
    for (FiledElement& filed : elements) {
        if (filed.room == room && filed.element->id == element->id) {
            filed.element = std::move(element);
            filed.layer = std::move(layer);
            return filed.element.get();
        }
    }
    elements.push_back(FiledElement{room, std::move(element), std::move(layer)});
    return elements.back().element.get();
}

void RoomLayers_ClearLeast()
{
    LeastState().elements.clear();
    LeastState().globalMask = 0x7FFFFFFF;
}

uint32_t TilemapGlobalMask() { return LeastState().globalMask; }
void TilemapGlobalMask_Set(uint32_t mask) { LeastState().globalMask = mask; }
