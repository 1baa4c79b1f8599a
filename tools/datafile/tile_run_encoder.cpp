#include "tools/datafile/tile_run_encoder.h"

#include <algorithm>

namespace {
constexpr size_t kMaxRepeat = 128;
constexpr size_t kMaxLiteral = 127;

void PutWord(std::vector<uint8_t>& out, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(word >> shift));
}

// How many words from `at` equal the word there (at most kMaxRepeat).
size_t EqualRun(const std::vector<uint32_t>& words, size_t at)
{
    size_t length = 1;
    while (at + length < words.size() && length < kMaxRepeat && words[at + length] == words[at])
        ++length;
    return length;
}
} // namespace

std::vector<uint8_t> TileRuns_Encode(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at < words.size()) {
        const size_t repeat = EqualRun(words, at);
        if (repeat >= 2) {
            out.push_back(static_cast<uint8_t>(0x80u | (repeat - 1)));
            PutWord(out, words[at]);
            at += repeat;
            continue;
        }
        // A literal run stops where a repeat run could start.
        size_t end = at + 1;
        while (end < words.size() && end - at < kMaxLiteral && EqualRun(words, end) < 2)
            ++end;
        out.push_back(static_cast<uint8_t>(end - at));
        for (size_t i = at; i < end; ++i)
            PutWord(out, words[i]);
        at = end;
    }
    return out;
}
