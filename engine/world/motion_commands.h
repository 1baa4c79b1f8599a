// The instance commands behind move_bounce_*, move_contact_*,
// move_outside_*, move_towards_point and move_snap: they move the calling
// instance one pixel at a time, or change its motion, by probing positions
// with the place tests ("all" forms: no instance at all there; otherwise no
// solid instance there).
// Invariant: a self that is not an instance is reported ("current self is
// not an instance") and nothing else happens; no command moves an instance
// to a position that is not finite.
// May call: the place tests, the instance's motion and position setters, the
// runtime error report.
#pragma once

#include <cstdint>

class CInstance;

// Most one-pixel steps a contact or outside move takes when given no
// positive distance.
constexpr int32_t kMotionDefaultSteps = 1000;

// The step count for a maximum distance: 1,000 for 0 or less (or NaN), else
// the distance rounded (ties to even) and held to int32.
int32_t Motion_StepCount(float maxDistance);

void Command_MoveBounce(CInstance* self, bool advanced, bool againstAll);
void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool againstAll);
void Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool againstAll);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveSnap(CInstance* self, int32_t hgrid, int32_t vgrid);

// Self as an instance, or null after reporting "current self is not an
// instance".
CInstance* Motion_RequireInstance(CInstance* self);
