// Motion-planning grids (the mp_grid_* family): a regular grid of cells laid
// over an area of the room, each cell blocked (-1) or free (0), kept in a
// table whose ids are slot indices. Cells are marked one at a time, by pixel
// rectangle, by an instance's box (the world layer walks the box's cells
// through CGrid::BoxCells) or copied from and to a ds_grid, which this layer
// reaches only through the MpGridDsCells view that the ds layer lends it.
// Least: no path assets exist yet, so MPGrid_Path finds no route and
// MPGrid_Draw draws nothing.
// Invariant: between operations every cell is -1 or 0; a grid's cell count
// fits int32 and its sizes are positive (MPGrid_Create refuses others).
// May call: the runtime error report, the method call route.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/runtime/rvalue.h"

class CGrid {
public:
    // Most cells one grid may hold (4 bytes each).
    static constexpr int64_t kMaxCells = int64_t{1} << 28;

    // Null when a size is not positive or the cells do not fit.
    static std::unique_ptr<CGrid> Create(int32_t left, int32_t top, int32_t hcount, int32_t vcount,
                                         int32_t cellWidth, int32_t cellHeight);
    CGrid() = default;
    virtual ~CGrid() = default;

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }
    int32_t HCount() const { return m_hcount; }
    int32_t VCount() const { return m_vcount; }

    bool Inside(int32_t h, int32_t v) const { return h >= 0 && h < m_hcount && v >= 0 && v < m_vcount; }
    // Column-major: column h, row v. The caller keeps (h, v) inside.
    int32_t& At(int32_t h, int32_t v) { return m_cells[static_cast<size_t>(h) * static_cast<size_t>(m_vcount) + static_cast<size_t>(v)]; }
    int32_t Get(int32_t h, int32_t v) const { return Inside(h, v) ? m_cells[static_cast<size_t>(h) * static_cast<size_t>(m_vcount) + static_cast<size_t>(v)] : -1; }
    void Set(int32_t h, int32_t v, int32_t value)
    {
        if (Inside(h, v))
            At(h, v) = value;
    }

    void ClearAll();
    // Every cell meeting the pixel rectangle (corners in any order) := value.
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);

    // The cell range that a box in room pixels covers once inset by e on
    // every side, held to the grid; empty (first > last) when it misses.
    struct CellRange {
        int32_t firstColumn, lastColumn, firstRow, lastRow;
    };
    CellRange BoxCells(float left, float top, float right, float bottom, float inset) const;

private:
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_cellWidth = 1;
    int32_t m_cellHeight = 1;
    int32_t m_hcount = 0;
    int32_t m_vcount = 0;
    std::vector<int32_t> m_cells;
};

// The grid table. Ids are slot indices; a create takes the lowest empty
// slot, or grows the table by one.
// A new grid's id; -1 (reported) for a size the grid cannot have.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcount, int32_t vcount, int32_t cellWidth,
                      int32_t cellHeight);
// The live grid of id, or null.
CGrid* MPGrid_Get(int32_t id);
void MPGrid_Destroy(int32_t id);
void MPGrid_ClearAll(int32_t id);
void MPGrid_AddCell(int32_t id, int32_t h, int32_t v);
void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v);
// -1 for a bad id or a cell outside the grid.
int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v);
void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Least: no route is ever found while no path asset exists.
bool MPGrid_Path(int32_t id, void* path, int32_t xStart, int32_t yStart, int32_t xGoal, int32_t yGoal,
                 bool allowDiagonals);
// Least: draws nothing.
void MPGrid_Draw(int32_t id);
// The number of live grids; the highest live id (-1 when none) and the slot
// count go to the out-parameters.
int32_t MPGrid_Stats(int32_t* highestIndex, int32_t* slotCount);
void MPGrid_FreeAll();

// A ds_grid as the conversions see it. Cell reads and writes look the grid
// up afresh: a method called between cells may have destroyed it.
class MpGridDsCells {
public:
    virtual ~MpGridDsCells() = default;
    virtual bool Exists() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Null once the grid is gone or (x, y) is outside it.
    virtual const RValue* Read(int32_t x, int32_t y) const = 0;
    // Releases the cell's value and stores the real; nothing once gone.
    virtual void WriteReal(int32_t x, int32_t y, double value) = 0;
};

// ds_grid_to_mp_grid: marks each cell of grid id from cell (x, y) of the
// source: blocked when method (given) returns true for (value, x, y), else
// when the value read as a real is not exactly 0. A missing grid on either
// side or differing sizes are reported and change nothing.
void MPGrid_FromDsGrid(int32_t id, const MpGridDsCells* source, const RValue* method);
// mp_grid_to_ds_grid: writes -1 or 0 of each cell into the destination.
void MPGrid_ToDsGrid(int32_t id, MpGridDsCells* destination);
