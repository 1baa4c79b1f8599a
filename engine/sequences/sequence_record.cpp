#include "engine/sequences/sequence_record.h"

#include <cstring>

namespace {

template <typename T>
T ReadAt(const uint8_t* bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

}  // namespace

CSequence::CSequence() : KZObjectBase(0, kSlotKindUnset) { m_kind = kObjectKind; }

void CSequence::SetName(const char* name)
{
    if (name != nullptr)
        m_name = name;
    else
        m_name.reset();
}

bool CSequence::ReadHead(const uint8_t* record, size_t available)
{
    if (record == nullptr || available < kSequenceHeadSize)
        return false;
    nameOffset = ReadAt<uint32_t>(record, 0);
    loopmode = ReadAt<int32_t>(record, 4);
    playbackSpeed = ReadAt<float>(record, 8);
    playbackSpeedType = ReadAt<int32_t>(record, 12);
    length = ReadAt<float>(record, 16);
    xorigin = static_cast<float>(ReadAt<int32_t>(record, 20));
    yorigin = static_cast<float>(ReadAt<int32_t>(record, 24));
    volume = ReadAt<float>(record, 28);
    return true;
}
