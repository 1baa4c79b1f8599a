// CSequence: a sequence resource as a sprite's frame sequence holds it.
// Least form: only the head of the record is read (name, loop mode, speed,
// speed type, length, origin, volume); tracks, keyframes and playback come
// with the sequence player.
// Invariant: a record that does not fit the bytes given reads nothing.
// May call: nothing.
#pragma once

#include <cstddef>
#include <cstdint>

class CSequence {
public:
    // Reads the head of a sequence resource record; false when the bytes
    // given are too few for it.
    bool ReadHead(const uint8_t* record, size_t available);

    uint32_t nameOffset = 0;
    int32_t loopmode = 0;
    float playbackSpeed = 0.0f;
    int32_t playbackSpeedType = 0;
    float length = 0.0f;
    float xorigin = 0.0f;
    float yorigin = 0.0f;
    float volume = 1.0f;
};

// Bytes of the head that ReadHead reads.
constexpr size_t kSequenceHeadSize = 32;
