#include "engine/world/background_least.h"

namespace {

std::vector<std::unique_ptr<CBackground>>& LeastTilesetTable()
{
    static std::vector<std::unique_ptr<CBackground>> table;
    return table;
}

} // namespace

CBackground* Background_Get(int32_t index)
{
    std::vector<std::unique_ptr<CBackground>>& table = LeastTilesetTable();
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return nullptr;
    return table[static_cast<size_t>(index)].get();
}

void Background_SetLeast(int32_t index, std::unique_ptr<CBackground> record)
{
    if (index < 0)
        return;
    std::vector<std::unique_ptr<CBackground>>& table = LeastTilesetTable();
    if (static_cast<size_t>(index) >= table.size())
        table.resize(static_cast<size_t>(index) + 1);
    table[static_cast<size_t>(index)] = std::move(record);
}

void Background_ClearLeast() { LeastTilesetTable().clear(); }
