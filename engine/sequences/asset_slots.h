// The slot table that sequences and animation curves are kept in: a slot
// per index up to the table's capacity, each empty or owning one asset that
// records the slot as its own index.
// Invariant: a filled slot's asset has m_index equal to the slot.
// Main thread only. May call: nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

template <typename Asset>
class AssetSlots {
public:
    // The asset in the slot, or null for an empty slot or an index outside
    // the capacity.
    Asset* At(int32_t index) const
    {
        return index >= 0 && index < Capacity() ? m_slots[static_cast<size_t>(index)].get() : nullptr;
    }
    int32_t Capacity() const { return static_cast<int32_t>(m_slots.size()); }
    // Grows the table to at least this many slots (never shrinks it).
    void Reserve(int32_t capacity)
    {
        if (capacity > Capacity())
            m_slots.resize(static_cast<size_t>(capacity));
    }
    // Puts the asset in the slot (freeing any there), growing the table to
    // reach it; a negative slot is refused and the asset freed.
    void Install(int32_t slot, std::unique_ptr<Asset> asset)
    {
        if (slot < 0)
            return;
        Reserve(slot + 1);
        if (asset != nullptr)
            asset->m_index = slot;
        m_slots[static_cast<size_t>(slot)] = std::move(asset);
    }
    // The first filled slot's asset whose name is set and equal
    // (byte-for-byte), scanning from slot 0; null when none.
    Asset* FindByName(const char* name) const
    {
        if (name == nullptr)
            return nullptr;
        for (const std::unique_ptr<Asset>& asset : m_slots)
            if (asset != nullptr && asset->Name() != nullptr && std::strcmp(asset->Name(), name) == 0)
                return asset.get();
        return nullptr;
    }
    // Frees every asset and drops every slot.
    void Clear() { m_slots.clear(); }

private:
    std::vector<std::unique_ptr<Asset>> m_slots;
};
