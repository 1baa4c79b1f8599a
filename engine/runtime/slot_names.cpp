#include "engine/runtime/slot_names.h"

#include <string>
#include <unordered_map>
#include <deque>

namespace {

struct SlotNameTable {
    std::deque<std::string> names;  // a deque: names handed out stay put
    std::unordered_map<std::string, int32_t> ids;
};

SlotNameTable& Table()
{
    static SlotNameTable table;
    return table;
}

}  // namespace

int32_t Variable_SlotIdForName(const char* name)
{
    if (name == nullptr)
        return -1;
    SlotNameTable& table = Table();
    auto [it, added] = table.ids.try_emplace(name, 0);
    if (added) {
        it->second = kSlotIdBase + static_cast<int32_t>(table.names.size());
        table.names.emplace_back(name);
    }
    return it->second;
}

int32_t Variable_FindSlotId(const char* name)
{
    if (name == nullptr)
        return -1;
    const SlotNameTable& table = Table();
    const auto it = table.ids.find(name);
    return it == table.ids.end() ? -1 : it->second;
}

int32_t Variable_IdForBuiltinOrSlot(const char* name) { return Variable_SlotIdForName(name); }

const char* Variable_NameOfId(int32_t id)
{
    const SlotNameTable& table = Table();
    const int64_t position = static_cast<int64_t>(id) - kSlotIdBase;
    if (position >= 0 && position < static_cast<int64_t>(table.names.size()))
        return table.names[static_cast<size_t>(position)].c_str();
    return "<unknown variable>";
}

void Variable_ResetNameTables(int32_t, int32_t slotCapacity)
{
    SlotNameTable& table = Table();
    table.names.clear();
    table.ids.clear();
    if (slotCapacity > 0)
        table.ids.reserve(static_cast<size_t>(slotCapacity));
}

int32_t Variable_SlotNameCount() { return static_cast<int32_t>(Table().names.size()); }
