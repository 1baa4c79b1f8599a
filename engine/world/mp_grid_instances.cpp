#include "engine/world/mp_grid_instances.h"

#include "engine/paths/mp_grid.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"

namespace {

// The instance's shape decides for a cell when asked for precision, or when
// the sprite stands in as the mask and is a rotated rectangle (its box is
// looser than its shape).
bool TestsShape(const CInstance* instance, bool precise)
{
    if (precise)
        return true;
    if (instance->i_maskindex >= 0)
        return false;
    const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    return sprite != nullptr && sprite->collisionKind == kCollisionKindRotatedRect;
}

} // namespace

void MPGrid_AddInstance(int32_t id, CInstance* instance, bool precise)
{
    CGrid* grid = MPGrid_Get(id);
    if (grid == nullptr || instance == nullptr)
        return;
    if (instance->HasFlag(kInstFlagBBoxDirty))
        Compute_BoundingBox(instance, true);
    const float inset = g_IntegerCollisionBoxes ? 0.0f : 0.0001f;
    const CGrid::CellRange range =
        grid->BoxCells(instance->i_bbox[BBOX_LEFT], instance->i_bbox[BBOX_TOP], instance->i_bbox[BBOX_RIGHT],
                       instance->i_bbox[BBOX_BOTTOM], inset);
    const bool testShape = TestsShape(instance, precise);
    const float cellWidth = static_cast<float>(grid->CellWidth());
    const float cellHeight = static_cast<float>(grid->CellHeight());
    const float left = static_cast<float>(grid->Left());
    const float top = static_cast<float>(grid->Top());
    for (int32_t h = range.firstColumn; h <= range.lastColumn; ++h) {
        for (int32_t v = range.firstRow; v <= range.lastRow; ++v) {
            int32_t& cell = grid->At(h, v);
            if (!testShape) {
                cell = -1;
                continue;
            }
            if (cell < 0)
                continue;
            const float x1 = left + static_cast<float>(h) * cellWidth;
            const float y1 = top + static_cast<float>(v) * cellHeight;
            const float x2 = left + static_cast<float>(h + 1) * cellWidth - 1.0f;
            const float y2 = top + static_cast<float>(v + 1) * cellHeight - 1.0f;
            if (CInstance_CollideRect(instance, x1, y1, x2, y2, true))
                cell = -1;
        }
    }
}
