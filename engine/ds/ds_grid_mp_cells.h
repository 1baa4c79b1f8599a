// The view of a ds_grid that the motion-planning grids convert from and to:
// the grid is looked up by its slot on every access, so a view outlives a
// grid destroyed while a conversion runs a script between cells.
// May call: the ds_grid handle table.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/paths/mp_grid.h"

// A view of ds_grid slot index (which may name no grid: Exists is false).
std::unique_ptr<MpGridDsCells> DsGrid_MpCells(int32_t index);
