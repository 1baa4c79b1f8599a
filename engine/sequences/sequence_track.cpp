#include "engine/sequences/sequence_track.h"

#include <algorithm>

bool CSequenceBaseTrack::IsVisible() const
{
    return std::find(m_tags.begin(), m_tags.end(), kTrackTagInvisible) == m_tags.end();
}
