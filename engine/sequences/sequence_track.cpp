#include "engine/sequences/sequence_track.h"

#include <algorithm>

CSequenceBaseTrack::CSequenceBaseTrack() : KZObjectBase(0, kSlotKindUnset) { m_kind = kObjectKind; }

bool CSequenceBaseTrack::IsVisible() const
{
    return std::find(m_tags.begin(), m_tags.end(), kTrackTagInvisible) == m_tags.end();
}

void CSequenceBaseTrack::SetName(const char* name)
{
    if (name != nullptr)
        m_name = name;
    else
        m_name.reset();
}
