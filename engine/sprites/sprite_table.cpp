#include "engine/sprites/sprite_table.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<CSprite>>& Table()
{
    static std::vector<std::unique_ptr<CSprite>> table;
    return table;
}

}  // namespace

CSprite* Sprite_Get(int32_t index)
{
    auto& table = Table();
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return nullptr;
    return table[static_cast<size_t>(index)].get();
}

bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

void Sprite_Put(int32_t index, CSprite* sprite)
{
    if (index < 0)
        return;
    auto& table = Table();
    if (static_cast<size_t>(index) >= table.size())
        table.resize(static_cast<size_t>(index) + 1);
    table[static_cast<size_t>(index)].reset(sprite);
}

void Sprite_ResetTable() { Table().clear(); }
