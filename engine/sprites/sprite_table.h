// The sprite table: every sprite by index, the slot names and the name map.
// Slots are never reused or moved: a deleted sprite leaves an empty slot and
// new sprites are appended. The SPRT chunk fills the table (sprite_load.h).
// Invariant: every slot that holds a sprite holds a name; the sprite's index
// is its slot and its name points at the slot's name; the name map holds
// exactly the names of the occupied slots.
// Main thread only. May call: the name map.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sprites/sprite.h"

// The sprite in a slot; null for a negative index, one past the table or an
// empty slot.
CSprite* Sprite_Get(int32_t index);
bool Sprite_IsValid(int32_t index);
// -1 when no sprite has that name.
int32_t Sprite_IndexFromName(const char* name);
// "<undefined>" for an index that names no sprite.
const char* Sprite_GetName(int32_t index);
int32_t Sprite_Count();
int32_t Sprite_CountExisting();
void Sprite_AppendIds(std::vector<int32_t>* ids);
// Appends a slot holding a new empty sprite named "__newsprite" + index.
int32_t Sprite_NewEmpty();
// False when the index names no sprite.
bool Sprite_Delete(int32_t index);
// Sizes the table to count empty slots (the first step of reading SPRT).
void Sprite_ResetTable();
void Sprite_FreeAll();
// Fills slot index (inside the table) with sprite and name; the table owns
// both from then on.
void Sprite_Install(int32_t index, std::unique_ptr<CSprite> sprite, const char* name);
// Grows or shrinks the table to count slots; new slots are empty.
void Sprite_Resize(int32_t count);
