// Asset tags: the set of known tag texts and, per asset, its list of tags,
// filled from the TAGS chunk and changed at run time. An asset is keyed by
// (kind << 24) | (index & 0xFFFFFF), kinds as the asset family numbers them
// (engine/world/asset_names.h). A tag is its text's one interned copy, so
// two tags are the same tag when they are the same pointer. Both maps are
// the engine's open-addressing maps, walked in slot order. Before any TAGS
// chunk (or after a bad one) every operation acts on empty maps.
// The chunk's version, counts and every reference are checked: a bad one is
// a load error naming the chunk and offset; another version prints its line
// and leaves the maps empty without failing the load.
// May call: the data block, the engine's hash map, asset names, consoles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DataBlock;

constexpr int32_t kTagsVersion = 1;

struct TagList {
    std::vector<const char*> items;
};

bool TAGS_Load(const DataBlock& block, size_t payload, uint32_t size);
void TagManager_Reset();

int32_t TagManager_AssetKey(int32_t index, int32_t kind);
// Replaces the texts by their tags, dropping the unknown ones (with create,
// a text that is not empty becomes a new tag instead); the tags kept.
std::vector<const char*> TagManager_ResolveTags(const std::vector<std::string>& texts, bool create);
bool TagManager_AddTags(int32_t index, int32_t kind, const std::vector<std::string>& texts);
bool TagManager_HasTags(int32_t index, int32_t kind, const std::vector<std::string>& texts, bool all);
std::vector<std::string> TagManager_GetAssetNames(const std::vector<std::string>& texts);
// kind -1: every kind.
std::vector<int32_t> TagManager_GetAssetIds(const std::vector<std::string>& texts, int32_t kind);
// Null when the asset has no list.
const TagList* TagManager_GetTags(int32_t index, int32_t kind);
bool TagManager_ClearTags(int32_t index, int32_t kind);
bool TagManager_RemoveTags(int32_t index, int32_t kind, const std::vector<std::string>& texts);
