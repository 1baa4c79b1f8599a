// Saving and loading the whole game: the save area's files and buffers hold
// the header, globals, rooms with their instances, and the run state; a load
// is queued and carried out at the start of the next step.
// Main thread only.
#pragma once

#include <cstdint>

// game_save: writes the game into the save area's file of that name.
void Game_SaveToFile(const char* fileName);
// game_save_buffer: writes the game at the buffer's cursor; false when no
// buffer has that index.
bool Game_SaveToBuffer(int32_t bufferIndex);
// game_load: queues a load of the save area's file of that name.
void Game_LoadFromFile(const char* fileName);
// game_load_buffer: queues a load from the buffer; false when none has that
// index (or a file load is already queued).
bool Game_LoadFromBuffer(int32_t bufferIndex);
