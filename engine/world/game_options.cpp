#include "engine/world/game_options.h"

#include <string>

#include "engine/datafile/data_block.h"
#include "engine/datafile/game_header.h"
#include "engine/sprites/sprite.h"

namespace {
constexpr int32_t kCurrentLayoutVersion = 2;
}  // namespace

void Options_Reset()
{
    g_IntegerCollisionBoxes = false;
    g_OptionFreezeOnLostFocus = false;
}

bool OPTN_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    Options_Reset();
    int32_t marker = 0;
    if (size < 4 || !block.Read(payload, &marker)) {
        GameData_LoadError("OPTN", payload, "the options chunk is empty");
        return false;
    }
    if (marker >= 0)
        return true;  // the older layout carries no collision option
    int32_t version = 0;
    uint64_t flags = 0;
    if (size < 16 || !block.Read(payload + 4, &version) || !block.Read(payload + 8, &flags)) {
        GameData_LoadError("OPTN", payload, "the option flags lie outside the chunk");
        return false;
    }
    if (version != kCurrentLayoutVersion) {
        GameData_LoadError("OPTN", payload + 4, "options layout version " + std::to_string(version) +
                                                    " is not supported (only 2 is)");
        return false;
    }
    g_IntegerCollisionBoxes = (flags & kOptionCollisionCompatibility) != 0;
    g_OptionFreezeOnLostFocus = (flags & kOptionPauseWhileNotActive) != 0;
    return true;
}
