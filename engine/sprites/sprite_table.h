// The sprite table: sprite records by index. Least form: the fields that
// instances read (frame count, size, origin, box, collision kind); the
// loader, textures, masks and skeletons come with sprites.
// Invariant: Sprite_Get answers null for a negative index, one past the
// table or an empty slot.
// May call: nothing.
#pragma once

#include <cstdint>

class CSprite {
public:
    int32_t m_numb = 0;  // frame count
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xOrigin = 0;
    int32_t m_yOrigin = 0;
    int32_t m_bbox[4] = {0, 0, 0, 0};  // left, top, right, bottom in sprite pixels
    int32_t m_collisionKind = 0;        // 0 rectangle, 1 precise, 2 rotated rectangle, 3 skeletal
    int32_t m_type = 0;                 // 2 skeletal
};

bool Sprite_Exists(int32_t index);
CSprite* Sprite_Get(int32_t index);
// Files a sprite record (the table owns it) at index, replacing any there.
void Sprite_Put(int32_t index, CSprite* sprite);
// Empties the table.
void Sprite_ResetTable();
