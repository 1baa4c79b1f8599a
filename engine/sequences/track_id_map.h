// The process-wide map from track id to track: how a track travels as a
// plain number through scripts. The map does not own the tracks; a track
// leaves it before it is freed.
// Least form: tracks are made by the sequence player, which is not here yet,
// so the map stays empty outside tests.
// Main thread only. May call: nothing.
#pragma once

#include <cstdint>

class CSequenceBaseTrack;

// The track with this id, or null when none has it.
CSequenceBaseTrack* TrackIdMap_Find(int32_t id);
// Files the track under its id (replacing whatever had that id).
void TrackIdMap_Add(CSequenceBaseTrack* track);
// Takes the id out of the map; nothing when it is absent.
void TrackIdMap_Remove(int32_t id);
void TrackIdMap_Clear();
