// CSequence: a sequence resource, as the sequence table and a sprite's frame
// sequence hold it (script-visible as object kind 8).
// Least form: the head of the record (name, loop mode, speed, speed type,
// length, origin, volume), the sequence's own index and name; tracks,
// keyframes and playback come with the sequence player.
// Invariant: a record that does not fit the bytes given reads nothing.
// May call: nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/runtime/object_base.h"

class CSequence : public KZObjectBase {
public:
    static constexpr int32_t kObjectKind = 8;
    CSequence();

    // Reads the head of a sequence resource record; false when the bytes
    // given are too few for it.
    bool ReadHead(const uint8_t* record, size_t available);

    // The name, or null when the sequence has none.
    const char* Name() const { return m_name ? m_name->c_str() : nullptr; }
    // Copies the name; null clears it.
    void SetName(const char* name);

    int32_t m_index = -1;  // the table slot the registry gave it, -1 outside the table
    uint32_t nameOffset = 0;
    int32_t loopmode = 0;
    float playbackSpeed = 0.0f;
    int32_t playbackSpeedType = 0;
    float length = 0.0f;
    float xorigin = 0.0f;
    float yorigin = 0.0f;
    float volume = 1.0f;

private:
    std::optional<std::string> m_name;
};

// Bytes of the head that ReadHead reads.
constexpr size_t kSequenceHeadSize = 32;
