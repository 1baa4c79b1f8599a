// The ds_grid_* built-ins' routines that other files call: the switch
// between the checked and the fast cell accessors behind "ds_grid_get" and
// "ds_grid_set", and the checked store that the compiled-code entries share.
// Invariant: whichever accessor pair is installed, a cell is only read or
// written when the grid is live and the position lies inside it; the checked
// pair says so on the output console, the fast pair stays silent.
// May call: the built-in function table, the grid handle table, the grid
// class, the output console.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CDS_CellGrid;

// A new grid of width × height real-0 cells in the grid table; its slot.
// A negative size, or one with too many cells, raises "ds_grid_create ::
// invalid ds_grid size (%d, %d)" and gives -1 (no grid is made).
int32_t DsGrid_New(int32_t width, int32_t height);

// Installs the checked accessors (flag true) or the fast ones (flag false)
// under "ds_grid_get" and "ds_grid_set"; nothing for a name not registered.
void DsGrid_RegisterAccessors(bool flag);

// Cell (x, y) of grid (slot index gridIndex) with the out-of-bounds lines:
// the reading line and null when outside.
RValue* DsGrid_CellForRead(CDS_CellGrid* grid, int32_t gridIndex, int32_t x, int32_t y);
// Stores a copy of value into cell (x, y) by the container store pattern;
// outside the grid the writing line and false (nothing written). previous,
// when given, receives a copy of the old cell before the store.
bool DsGrid_StoreChecked(CDS_CellGrid* grid, int32_t gridIndex, int32_t x, int32_t y, const RValue* value,
                         RValue* previous);
