#include "engine/paths/mp_grid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/runtime/conversions.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/runtime_error.h"

namespace {

// The grid table: slot i holds grid id i, null when empty.
struct MPGridState {
    std::vector<std::unique_ptr<CGrid>> grids;
};

MPGridState& GridState()
{
    static MPGridState state;
    return state;
}

// Whole-number division truncating toward zero, held to int32: pixel
// positions far outside the grid must not overflow the subtraction.
int32_t CellOf(int64_t position, int32_t origin, int32_t size)
{
    const int64_t cell = (position - origin) / size;
    return static_cast<int32_t>(std::clamp<int64_t>(cell, INT32_MIN, INT32_MAX));
}

// The same in single precision for box edges; values beyond int32 (and
// NaN, which meets no cell) are held before converting.
int32_t CellOfFloat(float value, float lowLimit, float highLimit)
{
    if (std::isnan(value))
        return lowLimit < 0.0f ? INT32_MIN : INT32_MAX;
    const float clamped = std::clamp(std::trunc(value), lowLimit, highLimit);
    return static_cast<int32_t>(clamped);
}

// A copy of a value for a call's argument list, released on leaving.
struct CallArguments {
    RValue values[3];
    CallArguments(const RValue* cell, int32_t x, int32_t y)
    {
        RValue_CopyConstruct(&values[0], cell);
        RValue_InitReal(&values[1], x);
        RValue_InitReal(&values[2], y);
    }
    ~CallArguments()
    {
        for (RValue& value : values)
            RValue_Release(&value);
    }
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;
};

struct CallResult {
    RValue value;
    CallResult() { RValue_InitUnset(&value); }
    ~CallResult() { RValue_Release(&value); }
    CallResult(const CallResult&) = delete;
    CallResult& operator=(const CallResult&) = delete;
};

} // namespace

std::unique_ptr<CGrid> CGrid::Create(int32_t left, int32_t top, int32_t hcount, int32_t vcount, int32_t cellWidth,
                                     int32_t cellHeight)
{
    if (hcount <= 0 || vcount <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return nullptr;
    if (static_cast<int64_t>(hcount) * vcount > kMaxCells)
        return nullptr;
    auto grid = std::make_unique<CGrid>();
    grid->m_left = left;
    grid->m_top = top;
    grid->m_hcount = hcount;
    grid->m_vcount = vcount;
    grid->m_cellWidth = cellWidth;
    grid->m_cellHeight = cellHeight;
    try {
        grid->m_cells.assign(static_cast<size_t>(hcount) * static_cast<size_t>(vcount), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return grid;
}

void CGrid::ClearAll() { std::fill(m_cells.begin(), m_cells.end(), 0); }

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    const int32_t firstColumn = std::max(CellOf(std::min(x1, x2), m_left, m_cellWidth), 0);
    const int32_t lastColumn = std::min(CellOf(std::max(x1, x2), m_left, m_cellWidth), m_hcount - 1);
    const int32_t firstRow = std::max(CellOf(std::min(y1, y2), m_top, m_cellHeight), 0);
    const int32_t lastRow = std::min(CellOf(std::max(y1, y2), m_top, m_cellHeight), m_vcount - 1);
    for (int32_t h = firstColumn; h <= lastColumn; ++h)
        for (int32_t v = firstRow; v <= lastRow; ++v)
            At(h, v) = value;
}

CGrid::CellRange CGrid::BoxCells(float left, float top, float right, float bottom, float inset) const
{
    const float width = static_cast<float>(m_cellWidth);
    const float height = static_cast<float>(m_cellHeight);
    const float gridLeft = static_cast<float>(m_left);
    const float gridTop = static_cast<float>(m_top);
    // Past ±2^30 no cell of an int32 grid can be reached; holding there
    // keeps the conversions defined.
    constexpr float kFarCell = 1073741824.0f;
    CellRange range{};
    range.firstColumn = std::max(CellOfFloat((inset + left - gridLeft) / width, -kFarCell, kFarCell), 0);
    range.lastColumn = std::min(CellOfFloat((right - inset - gridLeft) / width, -kFarCell, kFarCell), m_hcount - 1);
    range.firstRow = std::max(CellOfFloat((inset + top - gridTop) / height, -kFarCell, kFarCell), 0);
    range.lastRow = std::min(CellOfFloat((bottom - inset - gridTop) / height, -kFarCell, kFarCell), m_vcount - 1);
    return range;
}

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcount, int32_t vcount, int32_t cellWidth, int32_t cellHeight)
{
    std::unique_ptr<CGrid> grid = CGrid::Create(left, top, hcount, vcount, cellWidth, cellHeight);
    if (!grid) {
        ReportRuntimeError("mp_grid_create :: invalid grid (%d x %d cells of %d x %d)", hcount, vcount, cellWidth,
                           cellHeight);
        return -1;
    }
    auto& grids = GridState().grids;
    for (size_t slot = 0; slot < grids.size(); ++slot) {
        if (!grids[slot]) {
            grids[slot] = std::move(grid);
            return static_cast<int32_t>(slot);
        }
    }
    grids.push_back(std::move(grid));
    return static_cast<int32_t>(grids.size() - 1);
}

CGrid* MPGrid_Get(int32_t id)
{
    auto& grids = GridState().grids;
    if (id < 0 || static_cast<size_t>(id) >= grids.size())
        return nullptr;
    return grids[static_cast<size_t>(id)].get();
}

void MPGrid_Destroy(int32_t id)
{
    if (MPGrid_Get(id) != nullptr)
        GridState().grids[static_cast<size_t>(id)].reset();
}

void MPGrid_ClearAll(int32_t id)
{
    if (CGrid* grid = MPGrid_Get(id))
        grid->ClearAll();
}

void MPGrid_AddCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* grid = MPGrid_Get(id))
        grid->Set(h, v, -1);
}

void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* grid = MPGrid_Get(id))
        grid->Set(h, v, 0);
}

int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v)
{
    const CGrid* grid = MPGrid_Get(id);
    return grid != nullptr ? grid->Get(h, v) : -1;
}

void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MPGrid_Get(id))
        grid->SetRectangle(x1, y1, x2, y2, -1);
}

void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MPGrid_Get(id))
        grid->SetRectangle(x1, y1, x2, y2, 0);
}

bool MPGrid_Path(int32_t, void*, int32_t, int32_t, int32_t, int32_t, bool) { return false; }

void MPGrid_Draw(int32_t) {}

int32_t MPGrid_Stats(int32_t* highestIndex, int32_t* slotCount)
{
    const auto& grids = GridState().grids;
    int32_t live = 0;
    int32_t highest = -1;
    for (size_t slot = 0; slot < grids.size(); ++slot) {
        if (grids[slot]) {
            ++live;
            highest = static_cast<int32_t>(slot);
        }
    }
    if (highestIndex != nullptr)
        *highestIndex = highest;
    if (slotCount != nullptr)
        *slotCount = static_cast<int32_t>(grids.size());
    return live;
}

void MPGrid_FreeAll() { GridState() = MPGridState{}; }

void MPGrid_FromDsGrid(int32_t id, const MpGridDsCells* source, const RValue* method)
{
    CGrid* grid = MPGrid_Get(id);
    if (grid == nullptr || source == nullptr || !source->Exists()) {
        ReportRuntimeError("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return;
    }
    if (source->Width() != grid->HCount() || source->Height() != grid->VCount()) {
        ReportRuntimeError("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return;
    }
    const int32_t width = grid->HCount();
    const int32_t height = grid->VCount();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const RValue* cell = source->Read(x, y);
            // The called function may have destroyed either grid: stop at
            // the first cell that is no longer there.
            if (cell == nullptr)
                return;
            bool blocked = false;
            if (method == nullptr) {
                blocked = RValue_ToReal(cell) != 0.0;
            } else {
                CallArguments arguments(cell, x, y);
                CallResult result;
                Method_CallValue(nullptr, nullptr, &result.value, method, 3, arguments.values);
                blocked = RValue_ToBool(&result.value);
            }
            grid = MPGrid_Get(id);
            if (grid == nullptr || !grid->Inside(x, y))
                return;
            grid->At(x, y) = blocked ? -1 : 0;
        }
    }
}

void MPGrid_ToDsGrid(int32_t id, MpGridDsCells* destination)
{
    const CGrid* grid = MPGrid_Get(id);
    if (grid == nullptr || destination == nullptr || !destination->Exists()) {
        ReportRuntimeError("Invalid source or destination grid");
        return;
    }
    if (destination->Width() != grid->HCount() || destination->Height() != grid->VCount()) {
        ReportRuntimeError("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t y = 0; y < grid->VCount(); ++y)
        for (int32_t x = 0; x < grid->HCount(); ++x)
            destination->WriteReal(x, y, grid->Get(x, y) < 0 ? -1.0 : 0.0);
}
