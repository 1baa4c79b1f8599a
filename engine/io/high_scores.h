// The high-score table: ten places, best first, each a name and a score,
// kept in "hiscore.dat" in the save area: "HISC", the file's length, then
// ten records {name length, the name padded with 0xF0 to a multiple of 4,
// score}, all little-endian. Cleared at start-up, loaded while the built-ins
// are registered ("HighScore.."), saved at shutdown when changed.
// Invariant: places outside 1-10 read as "" and 0; a file is used only when
// it starts "HISC" and is at least as long as its length word, and its
// reading stops at a name over 256 bytes or the end of the data. The save is
// crash-safe (the old file stays whole when it fails).
// May call: whole files, the consoles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void HighScore_Clear();
// Inserts below the scores that are at least as high; nothing when all ten are.
void HighScore_Add(const char* name, int32_t score);
// Place 1-10; null for no name or a place outside 1-10.
const char* HighScore_GetName(int32_t place);
// Place 1-10; 0 outside.
int32_t HighScore_GetValue(int32_t place);
bool HighScore_IsDirty();
void HighScore_Load();
// Writes the file when the table changed; the flag is cleared either way.
void HighScore_Save();

// The file image of the table, and the reader of one (both for tests and
// the file itself).
std::vector<uint8_t> HighScore_Serialise();
void HighScore_ReadImage(const uint8_t* data, int32_t size);
