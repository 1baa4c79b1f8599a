// GameBytes: the block a game data file is read into. A byte vector whose
// storage comes from the memory manager without its zero fill and whose
// resize leaves new bytes unset: the read overwrites every byte at once, so
// filling tens of megabytes with zeros first (twice: the allocation, then
// the vector) only costs time. Everything else is std::vector's, and a plain
// byte vector (what the data-file writer makes) can be assigned to it.
// May call: the memory manager (through UnfilledAllocator).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/datafile/unfilled_allocator.h"

class GameBytes : public std::vector<uint8_t, UnfilledAllocator<uint8_t>> {
public:
    using Base = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;
    using Base::Base;
    using Base::operator=;

    GameBytes& operator=(const std::vector<uint8_t>& bytes)
    {
        assign(bytes.begin(), bytes.end());
        return *this;
    }
};
