// The two local planners that move an instance towards a goal while keeping
// it out of collisions: the linear step (straight at the goal, stopping when
// the next spot is taken) and the potential-field step (fanning out left and
// right of the goal's direction within a turn limit, with a look-ahead
// point), and the potential settings they share for the whole run.
// Invariant: the numeric settings are never below 1. All arithmetic is in
// single precision.
// May call: the place tests, the instance's position and direction setters.
#pragma once

#include <cstdint>

class CInstance;

struct PotentialSettings {
    float maxRotation = 30.0f;  // degrees one step may turn
    float rotationStep = 10.0f; // degrees between candidate directions
    float ahead = 3.0f;         // steps ahead of the look-ahead point
    bool onSpot = true;         // turn on the spot when nothing works
};

// The settings of the run (mp_potential_settings changes them).
PotentialSettings& Motion_Potential();
// Stores the settings, each number raised to 1 when below.
void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// Back to the start-of-run values.
void Motion_ResetPotentialSettings();

// Direction from (x1, y1) to (x2, y2) in degrees in [0, 360), y down.
float Motion_PointDirection(float x1, float y1, float x2, float y2);

// Whether the instance would be free at (x, y): target -3 with checkAll
// meets no instance, -3 without it no solid instance, any other target
// does not meet that target.
bool CInstance_MotionFree(CInstance* instance, float x, float y, int32_t target, bool checkAll);

// One linear step; true when the goal was within the step (or reached).
bool CInstance_LinearStep(CInstance* instance, float xGoal, float yGoal, float stepSize, int32_t target,
                          bool checkAll);
// One potential-field step; true when the goal was within the step.
bool CInstance_PotentialStep(CInstance* instance, float xGoal, float yGoal, float stepSize, int32_t target,
                             bool checkAll);
// Turns to angle and moves one step when the turn is allowed and both the
// look-ahead point and the step point are free.
bool CInstance_PotentialTryDirection(CInstance* instance, float angle, float stepSize, int32_t target,
                                     bool checkAll);
