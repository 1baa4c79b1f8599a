// Loading a comma-separated text file into a new ds_grid (load_csv) and the
// string cell setter it fills the grid with. Rows end at "\n", "\r" or
// "\r\n" outside quotes; blank lines are no rows; fields split at ','
// outside quotes; a quoted part may hold commas and line breaks, and two
// quotes inside it are one quote character.
// Invariant: the grid's width is fixed by the first row (extra fields of
// later rows are dropped, missing ones leave the real 0); the file is looked
// up in the save area first, then among the game's own files, and a name
// that would leave either folder is not opened.
// May call: the save-area mapping, the runner's game folder, the grid class
// and the grid entries.
#pragma once

#include <cstdint>

class CDS_CellGrid;

// Sets cell (column, row) to a new string holding a copy of text; nothing
// outside the grid (or for a null grid or text).
void DsGrid_SetCellString(CDS_CellGrid* grid, int32_t column, int32_t row, const char* text);

// A new grid filled from the named file; its index, or -1 when no readable
// file has the name.
int32_t Csv_LoadToGrid(const char* fileName);
