// The run-length form of a tile map's words as rooms store them: runs, each
// a header byte h then its words. h with the top bit set repeats the one
// word that follows (h & 0x7F) + 1 times (1 to 128); h with the top bit
// clear is followed by h words copied as they are (0 to 127).
#pragma once

#include <cstdint>
#include <vector>

// The stored bytes of `words`: equal neighbours become repeat runs, the
// rest literal runs, each as long as a run can be.
std::vector<uint8_t> TileRuns_Encode(const std::vector<uint32_t>& words);
