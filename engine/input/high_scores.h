// The high-score table: ten places, best first, each a name and a score.
// Least form: the table lives in memory for the run; reading and writing
// "hiscore.dat" come with the file layer, behind these same names.
// Invariant: places are 1-10; names are never null here ("<nobody>" when
// cleared).
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kHighScorePlaces = 10;

// Every place "<nobody>" with score 0.
void HighScore_Clear();
// Inserts above the first place with a lower score (an equal score does not
// count); nothing when no place has a lower one.
void HighScore_Add(const char* name, int32_t score);
// The name and score of a place 1-10; null and 0 outside.
const char* HighScore_GetName(int32_t place);
int32_t HighScore_GetValue(int32_t place);
// Least forms of the file's load and save: nothing is read or written.
void HighScore_Load();
void HighScore_Save();
