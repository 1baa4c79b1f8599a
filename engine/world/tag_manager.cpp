#include "engine/world/tag_manager.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "engine/datafile/data_block.h"
#include "engine/platform/console.h"
#include "engine/runtime/containers/open_hash_map.h"
#include "engine/world/asset_names.h"

namespace {

constexpr const char* kTagsChunk = "TAGS";

// The asset map's hash: 1 - key x 1640531535 in 32-bit arithmetic.
struct TagAssetKeyTraits {
    using Key = int32_t;
    static constexpr bool kCompareKeys = true;
    static constexpr uint32_t Hash(int32_t key) { return 1u - static_cast<uint32_t>(key) * 1640531535u; }
    static constexpr bool Equal(int32_t a, int32_t b) { return a == b; }
};

struct TagState {
    // The interned texts; a deque never moves what it holds.
    std::deque<std::string> texts;
    OpenHashMap<const char*, const char*, OpenHashTextKey> tagSet{OpenHashMap<const char*, const char*,
                                                                              OpenHashTextKey>::kDefaultCapacity};
    std::deque<TagList> lists;
    OpenHashMap<int32_t, TagList*, TagAssetKeyTraits> assets{
        OpenHashMap<int32_t, TagList*, TagAssetKeyTraits>::kDefaultCapacity};
};

std::unique_ptr<TagState>& State()
{
    static std::unique_ptr<TagState> state;
    return state;
}

TagState& Tags()
{
    std::unique_ptr<TagState>& state = State();
    if (state == nullptr)
        state = std::make_unique<TagState>();
    return *state;
}

const char* FindTag(TagState& tags, const std::string& text)
{
    const char* const* found = tags.tagSet.Find(text.c_str());
    return found != nullptr ? *found : nullptr;
}

const char* InternTag(TagState& tags, const std::string& text)
{
    if (const char* found = FindTag(tags, text))
        return found;
    const char* stored = tags.texts.emplace_back(text).c_str();
    tags.tagSet.Insert(stored, stored);
    return stored;
}

TagList* ListOf(TagState& tags, int32_t index, int32_t kind)
{
    TagList** found = tags.assets.Find(TagManager_AssetKey(index, kind));
    return found != nullptr ? *found : nullptr;
}

bool Holds(const TagList& list, const char* tag)
{
    return std::find(list.items.begin(), list.items.end(), tag) != list.items.end();
}

bool HoldsAny(const TagList& list, const std::vector<const char*>& tags)
{
    return std::any_of(tags.begin(), tags.end(), [&](const char* tag) { return Holds(list, tag); });
}

// The word at `at` of the chunk; false (reported) outside the chunk.
bool ChunkWord(const DataBlock& block, size_t payload, uint32_t size, size_t at, uint32_t* out, const char* what)
{
    if (at + 4 > payload + size || !block.Read(at, out)) {
        GameData_LoadError(kTagsChunk, at, std::string(what) + " outside the chunk");
        return false;
    }
    return true;
}

// The text a reference at `at` names (empty for 0); false (reported) when it
// names no text of the file.
bool ReferencedText(const DataBlock& block, size_t at, uint32_t reference, std::string* out)
{
    if (block.ReadString(reference, out))
        return true;
    GameData_LoadError(kTagsChunk, at, "a text reference " + std::to_string(reference) + " that names no text");
    return false;
}

bool ReadChunk(const DataBlock& block, size_t payload, uint32_t size, TagState& tags)
{
    uint32_t count = 0;
    if (!ChunkWord(block, payload, size, payload + 4, &count, "the tag count"))
        return false;
    if (static_cast<uint64_t>(count) * 4 + 12 > size) {
        GameData_LoadError(kTagsChunk, payload + 4, std::to_string(count) + " tags do not fit the chunk");
        return false;
    }
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = payload + 8 + 4 * static_cast<size_t>(i);
        uint32_t reference = 0;
        if (!ChunkWord(block, payload, size, at, &reference, "a tag") || !ReferencedText(block, at, reference, &text))
            return false;
        if (reference != 0)
            InternTag(tags, text);
    }
    const size_t assetsAt = payload + 8 + 4 * static_cast<size_t>(count);
    uint32_t assets = 0;
    if (!ChunkWord(block, payload, size, assetsAt, &assets, "the asset count"))
        return false;
    if (static_cast<uint64_t>(assets) * 4 + (assetsAt + 4 - payload) > size) {
        GameData_LoadError(kTagsChunk, assetsAt, std::to_string(assets) + " tagged assets do not fit the chunk");
        return false;
    }
    for (uint32_t i = 0; i < assets; ++i) {
        const size_t at = assetsAt + 4 + 4 * static_cast<size_t>(i);
        uint32_t record = 0;
        uint32_t key = 0;
        uint32_t tagCount = 0;
        if (!ChunkWord(block, payload, size, at, &record, "an asset reference"))
            return false;
        if (!block.Read(record, &key) || !block.Read(static_cast<size_t>(record) + 4, &tagCount) ||
            !block.Contains(static_cast<size_t>(record) + 8, static_cast<size_t>(tagCount) * 4)) {
            GameData_LoadError(kTagsChunk, at, "an asset record at " + std::to_string(record) + " outside the file");
            return false;
        }
        TagList& list = tags.lists.emplace_back();
        list.items.reserve(tagCount);
        for (uint32_t t = 0; t < tagCount; ++t) {
            const size_t wordAt = static_cast<size_t>(record) + 8 + 4 * static_cast<size_t>(t);
            uint32_t reference = 0;
            block.Read(wordAt, &reference);
            if (!ReferencedText(block, wordAt, reference, &text))
                return false;
            if (reference != 0)
                list.items.push_back(InternTag(tags, text));
        }
        tags.assets.Insert(static_cast<int32_t>(key), &list);
    }
    return true;
}

} // namespace

int32_t TagManager_AssetKey(int32_t index, int32_t kind)
{
    return static_cast<int32_t>((static_cast<uint32_t>(kind) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFFu));
}

bool TAGS_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    TagManager_Reset();
    auto loaded = std::make_unique<TagState>();
    uint32_t version = 0;
    if (!ChunkWord(block, payload, size, payload, &version, "the version"))
        return false;
    if (version != static_cast<uint32_t>(kTagsVersion)) {
        RunnerConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", static_cast<int32_t>(version), kTagsVersion);
        return true;
    }
    if (!ReadChunk(block, payload, size, *loaded))
        return false;
    State() = std::move(loaded);
    return true;
}

void TagManager_Reset() { State().reset(); }

std::vector<const char*> TagManager_ResolveTags(const std::vector<std::string>& texts, bool create)
{
    TagState& tags = Tags();
    std::vector<const char*> resolved;
    resolved.reserve(texts.size());
    for (const std::string& text : texts) {
        const char* tag = FindTag(tags, text);
        if (tag == nullptr && create && !text.empty())
            tag = InternTag(tags, text);
        if (tag != nullptr)
            resolved.push_back(tag);
    }
    return resolved;
}

bool TagManager_AddTags(int32_t index, int32_t kind, const std::vector<std::string>& texts)
{
    if (index < 0)
        return false;
    TagState& tags = Tags();
    TagList* list = ListOf(tags, index, kind);
    if (list == nullptr) {
        list = &tags.lists.emplace_back();
        tags.assets.Insert(TagManager_AssetKey(index, kind), list);
    }
    const size_t before = list->items.size();
    for (const char* tag : TagManager_ResolveTags(texts, true)) {
        if (!Holds(*list, tag))
            list->items.push_back(tag);
    }
    return list->items.size() > before;
}

bool TagManager_HasTags(int32_t index, int32_t kind, const std::vector<std::string>& texts, bool all)
{
    TagList* list = ListOf(Tags(), index, kind);
    if (list == nullptr)
        return false;
    const std::vector<const char*> resolved = TagManager_ResolveTags(texts, false);
    if (all && resolved.size() < texts.size())
        return false;
    if (resolved.empty())
        return all;
    for (const char* tag : resolved) {
        const bool held = Holds(*list, tag);
        if (all && !held)
            return false;
        if (!all && held)
            return true;
    }
    return all;
}

std::vector<std::string> TagManager_GetAssetNames(const std::vector<std::string>& texts)
{
    std::vector<std::string> names;
    const std::vector<const char*> resolved = TagManager_ResolveTags(texts, false);
    if (resolved.empty())
        return names;
    const auto& assets = Tags().assets;
    for (int32_t slot = 0; slot < assets.Capacity(); ++slot) {
        const auto& entry = assets.Entries()[slot];
        if (entry.hash == 0 || !HoldsAny(*entry.value, resolved))
            continue;
        const auto key = static_cast<uint32_t>(entry.key);
        if (const char* name = Asset_GetName(static_cast<int32_t>(key & 0xFFFFFFu), static_cast<int32_t>(key >> 24)))
            names.emplace_back(name);
    }
    return names;
}

std::vector<int32_t> TagManager_GetAssetIds(const std::vector<std::string>& texts, int32_t kind)
{
    std::vector<int32_t> ids;
    const std::vector<const char*> resolved = TagManager_ResolveTags(texts, false);
    if (resolved.empty())
        return ids;
    const auto& assets = Tags().assets;
    for (int32_t slot = 0; slot < assets.Capacity(); ++slot) {
        const auto& entry = assets.Entries()[slot];
        if (entry.hash == 0)
            continue;
        const auto key = static_cast<uint32_t>(entry.key);
        if (kind != -1 && static_cast<int32_t>(key >> 24) != kind)
            continue;
        if (HoldsAny(*entry.value, resolved))
            ids.push_back(static_cast<int32_t>(key & 0xFFFFFFu));
    }
    return ids;
}

const TagList* TagManager_GetTags(int32_t index, int32_t kind) { return ListOf(Tags(), index, kind); }

bool TagManager_ClearTags(int32_t index, int32_t kind)
{
    TagList* list = index >= 0 ? ListOf(Tags(), index, kind) : nullptr;
    if (list == nullptr)
        return false;
    list->items.clear();
    return true;
}

bool TagManager_RemoveTags(int32_t index, int32_t kind, const std::vector<std::string>& texts)
{
    TagList* list = index >= 0 ? ListOf(Tags(), index, kind) : nullptr;
    if (list == nullptr)
        return false;
    bool removed = false;
    for (const char* tag : TagManager_ResolveTags(texts, false)) {
        auto found = std::find(list->items.begin(), list->items.end(), tag);
        if (found == list->items.end())
            continue;
        *found = list->items.back();
        list->items.pop_back();
        removed = true;
    }
    return removed;
}
