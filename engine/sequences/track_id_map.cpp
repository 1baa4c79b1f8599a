#include "engine/sequences/track_id_map.h"

#include <unordered_map>

#include "engine/sequences/sequence_track.h"

namespace {

std::unordered_map<int32_t, CSequenceBaseTrack*>& TrackIds()
{
    static std::unordered_map<int32_t, CSequenceBaseTrack*> tracks;
    return tracks;
}

} // namespace

CSequenceBaseTrack* TrackIdMap_Find(int32_t id)
{
    const auto found = TrackIds().find(id);
    return found != TrackIds().end() ? found->second : nullptr;
}

void TrackIdMap_Add(CSequenceBaseTrack* track)
{
    if (track != nullptr)
        TrackIds()[track->m_id] = track;
}

void TrackIdMap_Remove(int32_t id) { TrackIds().erase(id); }

void TrackIdMap_Clear() { TrackIds().clear(); }
