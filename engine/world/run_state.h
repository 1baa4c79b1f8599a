// The run state that the built-in variables score, lives, health and their
// captions read and write; the runner resets it at start-up.
// May call: nothing.
#pragma once

#include <string>

// Run-state values of the built-in variables score, lives, health and the
// captions.
struct RunState {
    double score = 0;
    double lives = -1;
    double health = 100.0;
    bool showScore = true;
    bool showLives = false;
    bool showHealth = false;
    std::string captionScore = "Score: '";
    std::string captionLives = "Lives: ";
    std::string captionHealth = "Health: ";
};
extern RunState g_RunState;
