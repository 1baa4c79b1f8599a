#include "engine/sequences/sequence_registry.h"

#include "engine/sequences/asset_slots.h"
#include "engine/sequences/sequence_record.h"

namespace {

AssetSlots<CSequence>& SequenceSlots()
{
    static AssetSlots<CSequence> slots;
    return slots;
}

} // namespace

CSequence* CSequenceRegistry::SequenceAt(int32_t index) { return SequenceSlots().At(index); }

int32_t CSequenceRegistry::Capacity() { return SequenceSlots().Capacity(); }

CSequence* CSequenceRegistry::FindByName(const char* name) { return SequenceSlots().FindByName(name); }

void CSequenceRegistry::Reserve(int32_t capacity) { SequenceSlots().Reserve(capacity); }

void CSequenceRegistry::Install(int32_t slot, std::unique_ptr<CSequence> sequence)
{
    SequenceSlots().Install(slot, std::move(sequence));
}

void CSequenceRegistry::Clear() { SequenceSlots().Clear(); }
