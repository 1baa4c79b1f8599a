#include "engine/sprites/sprite_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/runtime/name_hash_map.h"

namespace {

struct SpriteTable {
    std::vector<std::unique_ptr<CSprite>> sprites;
    std::vector<std::unique_ptr<char[]>> names;
    NameHashMap* map = nullptr;
};

SpriteTable& Table()
{
    static SpriteTable table;
    return table;
}

constexpr int32_t kInitialMapSlots = 8;

std::unique_ptr<char[]> CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), name, length + 1);
    return copy;
}

// The map compares the texts themselves, so two names that share a hash
// still find their own sprites.
void RebuildMap(SpriteTable& table)
{
    if (table.map != nullptr)
        NameHashMap_Destroy(table.map);
    table.map = NameHashMap_Create(kInitialMapSlots);
    for (size_t i = 0; i < table.sprites.size(); ++i)
        if (table.sprites[i] != nullptr && table.names[i] != nullptr)
            NameHashMap_Insert(table.map, table.names[i].get(), static_cast<int32_t>(i));
}

}  // namespace

CSprite* Sprite_Get(int32_t index)
{
    SpriteTable& table = Table();
    if (index < 0 || static_cast<size_t>(index) >= table.sprites.size())
        return nullptr;
    return table.sprites[static_cast<size_t>(index)].get();
}

bool Sprite_IsValid(int32_t index) { return Sprite_Get(index) != nullptr; }

int32_t Sprite_IndexFromName(const char* name)
{
    const SpriteTable& table = Table();
    if (table.map == nullptr || name == nullptr)
        return -1;
    const NameHashEntry* entry = NameHashMap_Find(table.map, name);
    return entry != nullptr ? entry->value : -1;
}

const char* Sprite_GetName(int32_t index)
{
    if (!Sprite_IsValid(index))
        return "<undefined>";
    return Table().names[static_cast<size_t>(index)].get();
}

int32_t Sprite_Count() { return static_cast<int32_t>(Table().sprites.size()); }

int32_t Sprite_CountExisting()
{
    int32_t count = 0;
    for (const auto& sprite : Table().sprites)
        count += sprite != nullptr ? 1 : 0;
    return count;
}

void Sprite_AppendIds(std::vector<int32_t>* ids)
{
    const SpriteTable& table = Table();
    for (size_t i = 0; i < table.sprites.size(); ++i)
        if (table.sprites[i] != nullptr)
            ids->push_back(static_cast<int32_t>(i));
}

int32_t Sprite_NewEmpty()
{
    SpriteTable& table = Table();
    const auto index = static_cast<int32_t>(table.sprites.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    Sprite_Resize(index + 1);
    Sprite_Install(index, std::make_unique<CSprite>(), name);
    return index;
}

bool Sprite_Delete(int32_t index)
{
    if (!Sprite_IsValid(index))
        return false;
    SpriteTable& table = Table();
    table.sprites[static_cast<size_t>(index)].reset();
    table.names[static_cast<size_t>(index)].reset();
    RebuildMap(table);
    return true;
}

void Sprite_ResetTable()
{
    SpriteTable& table = Table();
    table.sprites.clear();
    table.names.clear();
    RebuildMap(table);
}

void Sprite_FreeAll()
{
    SpriteTable& table = Table();
    table.sprites.clear();
    table.names.clear();
    if (table.map != nullptr)
        NameHashMap_Destroy(table.map);
    table.map = nullptr;
}

void Sprite_Resize(int32_t count)
{
    SpriteTable& table = Table();
    const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
    table.sprites.resize(size);
    table.names.resize(size);
    if (table.map == nullptr)
        RebuildMap(table);
}

void Sprite_Install(int32_t index, std::unique_ptr<CSprite> sprite, const char* name)
{
    SpriteTable& table = Table();
    if (index < 0 || static_cast<size_t>(index) >= table.sprites.size())
        return;
    const auto slot = static_cast<size_t>(index);
    const bool hadName = table.names[slot] != nullptr;
    table.names[slot] = sprite != nullptr && name != nullptr ? CopyName(name) : nullptr;
    table.sprites[slot] = std::move(sprite);
    if (table.sprites[slot] != nullptr) {
        table.sprites[slot]->index = index;
        table.sprites[slot]->name = table.names[slot].get();
    }
    if (table.map == nullptr || hadName)
        RebuildMap(table);
    else if (table.names[slot] != nullptr)
        NameHashMap_Insert(table.map, table.names[slot].get(), index);
}
