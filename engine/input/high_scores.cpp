#include "engine/input/high_scores.h"

#include <array>
#include <string>

namespace {

constexpr const char* kDefaultName = "<nobody>";

struct HighScoreEntry {
    std::string name = kDefaultName;
    int32_t score = 0;
};

std::array<HighScoreEntry, kHighScorePlaces> g_highScores;

bool ValidPlace(int32_t place) { return place >= 1 && place <= kHighScorePlaces; }

} // namespace

void HighScore_Clear() { g_highScores.fill(HighScoreEntry{}); }

void HighScore_Add(const char* name, int32_t score)
{
    for (size_t i = 0; i < g_highScores.size(); ++i) {
        if (g_highScores[i].score >= score)
            continue;
        for (size_t j = g_highScores.size() - 1; j > i; --j)
            g_highScores[j] = g_highScores[j - 1];
        g_highScores[i] = HighScoreEntry{name != nullptr ? name : "", score};
        return;
    }
}

const char* HighScore_GetName(int32_t place)
{
    return ValidPlace(place) ? g_highScores[static_cast<size_t>(place - 1)].name.c_str() : nullptr;
}

int32_t HighScore_GetValue(int32_t place)
{
    return ValidPlace(place) ? g_highScores[static_cast<size_t>(place - 1)].score : 0;
}

void HighScore_Load() {}
void HighScore_Save() {}
