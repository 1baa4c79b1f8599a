// Marking the cells of a motion-planning grid that an instance covers.
// Cells are only ever blocked here, never freed.
// May call: the grid table, the instance's box and shape tests.
#pragma once

#include <cstdint>

class CInstance;

// Blocks every cell of grid id under the instance's box; with precise (or a
// rotated-rectangle sprite mask standing in for no mask of its own) a cell
// is blocked only when the instance's shape meets it. A bad id or a null
// instance does nothing.
void MPGrid_AddInstance(int32_t id, CInstance* instance, bool precise);
