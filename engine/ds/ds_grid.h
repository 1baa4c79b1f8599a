// CDS_CellGrid: the storage behind ds_grid handles, a width × height
// rectangle of script values addressed by column x and row y (cell (x, y) is
// element x + y × width). Besides single cells it works on whole rectangles
// and disks: set, add or multiply a value, combine a rectangle of another
// grid (or of itself), minimum, maximum, mean, sum, value searches, sorting
// rows by a column, shuffling, resizing, copying and clearing.
// Invariant: the cell array holds exactly width × height live values (none
// when either is 0), and width × height never exceeds kMaxCells, so no index
// computation overflows; region and disk work clips to the grid; every
// collectable value stored is owned by the grid's proxy.
// May call: the memory manager, the value routines and comparison, the
// container proxy, the random source, the output console, the number getter.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class DS_GCProxy;

// On at start; release mode turns it off. While on, minimum and maximum
// searches warn about grids that mix strings and numbers, and the compiled
// code's cell entries test the handle and the position with messages.
extern bool g_CheckedMode;

class CDS_CellGrid {
public:
    // Cell operation codes of ApplyOp and every region, disk and grid op.
    enum Op : int32_t {
        kOpSet = 1,
        kOpAdd = 2,
        kOpMultiply = 3,
    };

    // A size whose cell count exceeds this is refused (the byte count and
    // x + y × width would overflow the 32-bit arithmetic of callers).
    static constexpr int64_t kMaxCells = INT32_MAX;

    CDS_CellGrid(int32_t width, int32_t height);
    ~CDS_CellGrid();
    CDS_CellGrid(const CDS_CellGrid&) = delete;
    CDS_CellGrid& operator=(const CDS_CellGrid&) = delete;

    // Whether width × height is a size the grid can hold (both above 0 and
    // at most kMaxCells cells).
    static bool SizeFits(int32_t width, int32_t height);

    // Releases every cell; then a new array of real 0 cells. A size with
    // width or height of 0 or less leaves no cells (and a negative size reads
    // as 0); a size that does not fit leaves an empty 0 × 0 grid. Returns
    // false when the size did not fit or memory was short.
    bool SetSize(int32_t width, int32_t height);
    // Releases every cell and the proxy; 0 × 0.
    void Destroy();

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    // The cell at (x, y), or null outside the grid. Both the checked and the
    // unchecked cell entries of compiled code go through these, so even with
    // checking off a bad position never reaches memory outside the array.
    RValue* Cell(int32_t x, int32_t y) const;
    // Stores a copy of value into cell (x, y) (old value released); false
    // (nothing written) outside the grid.
    bool SetCell(int32_t x, int32_t y, const RValue* value);

    // op on one cell, with the store pattern. Unknown ops do nothing.
    void ApplyOp(int32_t op, RValue* cell, const RValue* value);
    // op on cell (x, y); outside the grid prints the out-of-bounds line
    // naming gridIndex and changes nothing.
    void CellOp(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value);
    void RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void DiskOp(int32_t op, double cx, double cy, double radius, const RValue* value);
    // op of each cell of source's rectangle onto the cell at the same offset
    // from (x, y) here; source may be this grid.
    void GridRegionOp(int32_t op, const CDS_CellGrid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t x, int32_t y);

    void Clear(const RValue* value);
    // Keeps the cells inside both sizes in place; new cells are the real 0.
    // Returns false (grid unchanged) when the size does not fit.
    bool Resize(int32_t width, int32_t height);
    void Copy(const CDS_CellGrid* source);

    void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(RValue* result, double cx, double cy, double radius) const;
    void GetDiskMin(RValue* result, double cx, double cy, double radius) const;
    void GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMean(RValue* result, double cx, double cy, double radius) const;
    void GetDiskSum(RValue* result, double cx, double cy, double radius) const;

    void ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueDiskExists(RValue* result, double cx, double cy, double radius, const RValue* value) const;
    void ValueDiskX(RValue* result, double cx, double cy, double radius, const RValue* value) const;
    void ValueDiskY(RValue* result, double cx, double cy, double radius, const RValue* value) const;

    // direction 1 ascending, -1 descending; nothing unless 0 <= column <
    // width. Not re-entrant (the comparator reads process-wide state).
    void SortByColumn(int32_t column, int32_t direction);
    // width × height × 8 random exchanges drawn from the runtime's source.
    void Shuffle();

    // The text form (written with the container text format).
    void WriteText(RValue* result) const;
    bool ReadText(const char* text, bool legacy);

    DS_GCProxy* Proxy() const { return m_proxy; }
    // Queues every cell for marking, row by row.
    void QueueMarks() const;

private:
    // Calls visit(x, y, cell) over the clipped rectangle, columns outer, until
    // visit returns true.
    template <typename F>
    void VisitRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F&& visit) const;
    template <typename F>
    void VisitDisk(double cx, double cy, double radius, F&& visit) const;
    void ReleaseCells();
    void StoreInto(RValue* cell, const RValue* value);

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DS_GCProxy* m_proxy = nullptr;
};
