// CSequenceBaseTrack: what every track of a sequence has, and the tests of
// its tags that sequence evaluation and layer drawing make.
// Least form: a track holds only its tag list; keyframes, child tracks and
// evaluation come with the sequence player.
// Main thread only. May call: nothing.
#pragma once

#include <cstdint>
#include <vector>

// The kinds a track's tag may have.
enum SequenceTrackTagKind : int32_t {
    kTrackTagLink = 0,
    kTrackTagInvisible = 1,
    kTrackTagDisable = 2,
};

class CSequenceBaseTrack {
public:
    // False when the track carries an invisible tag; true otherwise, also
    // for a track without tags.
    bool IsVisible() const;

    std::vector<int32_t> m_tags;  // tag kinds, in the track's order
};
