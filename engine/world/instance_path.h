// Starting and ending an instance's path (path_start, path_end and the path
// forms of the motion planners). No path table is loaded yet, so every path
// index names none: starting one leaves the instance without a path.
// Invariant: a path that does not exist, has no length, or a negative
// scale leaves the path index at -1.
// May call: the instance's path state, the path table once it exists.
#pragma once

#include <cstdint>

class CInstance;

// Stores the path index (a negative one ends here); for a usable path sets
// speed, position (0, or 1 for a negative speed), scale, orientation and end
// action, and the start: the current position when relative, else the
// instance moves to the path's point at that position.
void CInstance_StartPath(CInstance* instance, int32_t path, float speed, float scale, float orientation,
                         bool relative, int32_t endAction);
