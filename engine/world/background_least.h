// Least tile sets, as tile-map collision reads them, behind the names the
// background table will have (Background_Get). Until backgrounds are loaded
// from the data file, tests fill the table.
// Invariant: a lookup of a missing index gives null.
// May call: nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A tile set record.
struct CBackground {
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t framesPerTile = 1;
    std::vector<int32_t> animation;  // tile x framesPerTile + frame -> image number (0: none)
    int32_t collisionSpriteIndex = -1;
};

// Null for a negative index, one past the table or an empty slot.
CBackground* Background_Get(int32_t index);
void Background_SetLeast(int32_t index, std::unique_ptr<CBackground> record);
void Background_ClearLeast();
