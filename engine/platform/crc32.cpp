#include "engine/platform/crc32.h"

#include <array>

namespace {

using CrcTable = std::array<uint32_t, 256>;

CrcTable MakeTable()
{
    CrcTable table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// A function-local static: thread-safe first use, so callers that run before
// start-up (or on other threads) still see a complete table.
const CrcTable& Table()
{
    static const CrcTable table = MakeTable();
    return table;
}

} // namespace

void CRC32_BuildTable() { (void)Table(); }

uint32_t CRC32_Compute(const void* bytes, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    if (bytes == nullptr)
        return crc;
    const CrcTable& table = Table();
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

uint32_t CRC32_ComputeString(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    if (text == nullptr)
        return crc;
    const CrcTable& table = Table();
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        crc = table[(crc ^ *p) & 0xFFu] ^ (crc >> 8);
    return crc;
}
