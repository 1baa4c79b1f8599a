// The run-length form rooms store tile maps in: runs follow each other,
// each a header byte h then its words (little-endian 32-bit). h with the
// top bit set repeats the next word (h & 0x7F) + 1 times; h with the top
// bit clear is followed by h & 0x7F words copied as they are. Runs go on
// until the map's width x height words are described; the part of the last
// run beyond them is dropped.
// May call: nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Walks the runs that describe `words` words without writing them: the
// bytes they take in *used; false when a run would read past `available`.
bool TileRuns_Measure(const uint8_t* runs, size_t available, int64_t words, size_t* used);

struct TileRunsResult {
    int64_t described = 0;  // words the runs described (more than asked when the last run went past)
    int64_t remaining = 0;  // asked minus described: 0, or negative after an overlong last run
    bool complete = true;   // false when the runs ran past `available` (the rest of `out` is zero)
};

// Decodes `count` words into `out` (count words long), reading no further
// than `available` bytes of `runs`.
TileRunsResult TileRuns_Decode(const uint8_t* runs, size_t available, uint32_t* out, int64_t count);
