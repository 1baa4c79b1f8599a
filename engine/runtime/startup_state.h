// The runner's global state that exists before the host's entry runs and
// that no subsystem table owns: the random generator's start-up state and the
// fixed texts. Everything here is constant-initialised (no constructor runs),
// so it is valid whatever order the other static initialisers take.
// Invariant: until a seed is set, g_RandomState holds the sixteen words of the
// start-up sequence below and index 0.
// May call: nothing (the texts are constant string records).
#pragma once

#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_record.h"

#include <cstdint>

struct RandomState {
    uint32_t words[16];
    uint32_t index;
    uint32_t seed;  // the seed word last set (0 at start)
};

// s starts at 0; each word is the top half of s × 214013 + 2531011 (mod 2^32),
// and that word becomes s for the next one.
constexpr RandomState RandomState_StartupValue()
{
    RandomState state{};
    uint32_t s = 0;
    for (uint32_t& word : state.words) {
        s = (s * 214013u + 2531011u) >> 16;
        word = s;
    }
    state.index = 0;
    state.seed = 0;
    return state;
}

extern RandomState g_RandomState;

// Constant string values: their records carry the constant bit, so copies may
// count references but the text is never freed.
extern RValue g_DefaultFontName;       // "Times New Roman"
extern RValue g_DefaultHighscoreName;  // "<nobody>"

// The rollback link's status words: "DISCONNECTED", "INTERRUPTED", "RESUMED".
extern const char* const g_RollbackLinkStatusText[3];
