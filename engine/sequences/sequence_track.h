// CSequenceBaseTrack: what every track of a sequence has (script-visible as
// object kind 10), and the tests of its tags that sequence evaluation and
// layer drawing make.
// Least form: a track holds its id, name and tag list; its type, keyframes,
// child tracks and evaluation come with the sequence player.
// Main thread only. May call: nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/object_base.h"

// The kinds a track's tag may have.
enum SequenceTrackTagKind : int32_t {
    kTrackTagLink = 0,
    kTrackTagInvisible = 1,
    kTrackTagDisable = 2,
};

class CSequenceBaseTrack : public KZObjectBase {
public:
    static constexpr int32_t kObjectKind = 10;
    CSequenceBaseTrack();

    // False when the track carries an invisible tag; true otherwise, also
    // for a track without tags.
    bool IsVisible() const;

    // The name, or null when the track has none.
    const char* Name() const { return m_name ? m_name->c_str() : nullptr; }
    // Copies the name; null clears it.
    void SetName(const char* name);

    int32_t m_id = -1;             // its key in the track-id map
    std::vector<int32_t> m_tags;  // tag kinds, in the track's order

private:
    std::optional<std::string> m_name;
};
