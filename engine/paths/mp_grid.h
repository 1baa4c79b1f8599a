// Motion-planning grids (the mp_grid_* family's cells of blocked and free
// squares) as far as other subsystems reach them. Least form: the grid table
// itself is not built yet, so no index names a live motion-planning grid and
// every conversion from a ds_grid is refused with the family's error.
// Invariant: a refused conversion changes nothing and raises exactly one
// runtime error.
// May call: the runtime error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

// Whether index names a live motion-planning grid (none exist yet).
bool MpGrid_Exists(int32_t index);

class CDS_CellGrid;

// ds_grid_to_mp_grid: marks each cell of mp_grid mpIndex blocked or free
// from cell (x, y) of the ds_grid (blocked when method, given, returns true
// for (value, x, y); else when the value read as a real is not 0). Raises
// "ds_grid_to_mp_grid :: Invalid source or destination grid" unless mpIndex
// names a live grid and the source (looked up by the caller) exists.
void MpGrid_FromDsGrid(int32_t mpIndex, const CDS_CellGrid* source, RValue* method);
