// The options chunk: its layout chosen by the sign of the first word, only
// version 2 of the current layout accepted, bit 27 the integer-box option.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/datafile/data_block.h"
#include "engine/platform/console.h"
#include "engine/sprites/sprite.h"
#include "engine/world/game_options.h"

namespace {

struct OptionsCase {
    const char* what;
    int32_t marker;
    int32_t version;
    uint64_t flags;
    bool loads;
    bool integerBoxes;
};

TEST(GameOptions, TheLayoutVersionAndTheCollisionBit)
{
    const OptionsCase cases[] = {
        {"current layout with bit 27", -1, 2, 1ull << 27, true, true},
        {"current layout without it", -1, 2, (1ull << 26) | (1ull << 28), true, false},
        {"another version is refused", -1, 3, 1ull << 27, false, false},
        {"older layout: no collision word", 0, 2, 1ull << 27, true, false},
    };
    Console_SetOutputCallback([](const char*) {});
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> chunk(64, 0);
        std::memcpy(&chunk[0], &c.marker, 4);
        std::memcpy(&chunk[4], &c.version, 4);
        std::memcpy(&chunk[8], &c.flags, 8);
        g_IntegerCollisionBoxes = true;
        const DataBlock block(chunk.data(), chunk.size());
        EXPECT_EQ(OPTN_Load(block, 0, static_cast<uint32_t>(chunk.size())), c.loads);
        EXPECT_EQ(g_IntegerCollisionBoxes, c.integerBoxes);
    }
    const std::vector<uint8_t> cut(8, 0xFF);
    EXPECT_FALSE(OPTN_Load(DataBlock(cut.data(), cut.size()), 0, 8)) << "flags past the chunk";
    Console_SetOutputCallback(nullptr);
    g_IntegerCollisionBoxes = false;
}

}  // namespace
