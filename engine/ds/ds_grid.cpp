#include "engine/ds/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_tables.h"
#include "engine/platform/console.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/random.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_compare.h"
#include "engine/vm/builtin_args.h"

bool g_CheckedMode = true;

namespace {

constexpr uint32_t kKindWordString = VALUE_STRING;
constexpr uint32_t kKindWordReal = VALUE_REAL;

double CellAsReal(const RValue* value)
{
    return value->kind == kKindWordReal ? value->real : RValue_ToReal(value);
}

void SetReal(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

// The sort comparator's state: process-wide, as the C library sort takes no
// context.
const CDS_CellGrid* g_SortGrid = nullptr;
int32_t g_SortColumn = 0;
int32_t g_SortDirection = 1;

int CompareRows(const void* a, const void* b)
{
    const int32_t rowA = *static_cast<const int32_t*>(a);
    const int32_t rowB = *static_cast<const int32_t*>(b);
    return RValue_Compare(g_SortGrid->Cell(g_SortColumn, rowA), g_SortGrid->Cell(g_SortColumn, rowB), g_DsPrecision,
                          false) *
           g_SortDirection;
}

// Which warning a minimum or maximum search prints for mixed cells.
const char* const kWarnMax = "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n";
const char* const kWarnMin = "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n";
const char* const kWarnDiskMin =
    "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n";

// Tracks the best cell of a minimum (sign 1) or maximum (sign -1) search.
struct BestCell {
    int32_t sign;
    const RValue* best = nullptr;
    bool mixed = false;

    void Visit(const RValue* cell)
    {
        if (best == nullptr) {
            best = cell;
            return;
        }
        if (g_CheckedMode && ((best->kind == kKindWordString) != (cell->kind == kKindWordString)))
            mixed = true;
        const int32_t order = RValue_Compare(best, cell, g_DsPrecision, false);
        if (sign < 0 ? order < 0 : order > 0)
            best = cell;
    }

    void Finish(RValue* result, const char* warning) const
    {
        if (mixed)
            RunnerConsole->Output("%s", warning);
        if (best != nullptr && best != result) {
            RValue copy;
            RValue_CopyConstruct(&copy, best);
            RValue_Release(result);
            *result = copy;
        }
    }
};

} // namespace

CDS_CellGrid::CDS_CellGrid(int32_t width, int32_t height) { SetSize(width, height); }

CDS_CellGrid::~CDS_CellGrid() { Destroy(); }

bool CDS_CellGrid::SizeFits(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && static_cast<int64_t>(width) * height <= kMaxCells;
}

void CDS_CellGrid::ReleaseCells()
{
    const int64_t cells = static_cast<int64_t>(m_width) * m_height;
    if (m_cells == nullptr)
        return;
    for (int64_t i = 0; i < cells; ++i)
        RValue_Release(&m_cells[i]);
}

bool CDS_CellGrid::SetSize(int32_t width, int32_t height)
{
    ReleaseCells();
    Mem_Free(m_cells);
    m_cells = nullptr;
    if (width <= 0 || height <= 0) {
        // No array: a size that still claimed cells would send every cell
        // access into freed memory.
        m_width = std::max(width, 0);
        m_height = std::max(height, 0);
        return true;
    }
    if (!SizeFits(width, height)) {
        m_width = 0;
        m_height = 0;
        return false;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(RValue);
    // Zero-filled memory is the real 0 in every cell.
    m_cells = static_cast<RValue*>(KAVO_ALLOC(bytes, true));
    if (m_cells == nullptr) {
        m_width = 0;
        m_height = 0;
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void CDS_CellGrid::Destroy()
{
    ReleaseCells();
    Mem_Free(m_cells);
    m_cells = nullptr;
    m_width = 0;
    m_height = 0;
    DsProxy_Release(m_proxy);
}

RValue* CDS_CellGrid::Cell(int32_t x, int32_t y) const
{
    // Unsigned, so a negative position is outside as well.
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(m_width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(m_height) || m_cells == nullptr)
        return nullptr;
    return &m_cells[static_cast<int64_t>(y) * m_width + x];
}

void CDS_CellGrid::StoreInto(RValue* cell, const RValue* value)
{
    // The old value goes after the copy: value may be the cell itself, or
    // live inside what the cell holds.
    const RValue old = *cell;
    DsProxy_Store(m_proxy, kDsKindGrid, this, cell, value);
    RValue oldCopy = old;
    RValue_Release(&oldCopy);
}

bool CDS_CellGrid::SetCell(int32_t x, int32_t y, const RValue* value)
{
    RValue* cell = Cell(x, y);
    if (cell == nullptr)
        return false;
    StoreInto(cell, value);
    return true;
}

void CDS_CellGrid::ApplyOp(int32_t op, RValue* cell, const RValue* value)
{
    switch (op) {
    case kOpSet:
        StoreInto(cell, value);
        break;
    case kOpAdd: {
        if (cell->kind == kKindWordString && value->kind == kKindWordString) {
            char buffer[1024];
            std::snprintf(buffer, sizeof(buffer), "%s%s", RValue_StringTextOrEmpty(cell),
                          RValue_StringTextOrEmpty(value));
            RValue joined;
            joined.flags = 0;
            RValue_InitStringCopy(&joined, buffer);
            RValue_Release(cell);
            *cell = joined;
            break;
        }
        const uint32_t cellKind = RValue_GetKind(cell);
        const uint32_t valueKind = RValue_GetKind(value);
        if (cellKind != VALUE_OBJECT && valueKind != VALUE_OBJECT && cellKind != VALUE_STRING &&
            valueKind != VALUE_STRING) {
            const double sum = CellAsReal(cell) + CellAsReal(value);
            RValue_Release(cell);
            RValue_InitReal(cell, sum);
        } else {
            StoreInto(cell, value);
        }
        break;
    }
    case kOpMultiply: {
        if (cell->kind == kKindWordString || value->kind == kKindWordString)
            break;
        const double product = CellAsReal(cell) * CellAsReal(value);
        RValue_Release(cell);
        RValue_InitReal(cell, product);
        break;
    }
    default:
        break;
    }
}

void CDS_CellGrid::CellOp(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value)
{
    RValue* cell = Cell(x, y);
    if (cell == nullptr) {
        RunnerConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                              m_width, m_height);
        return;
    }
    ApplyOp(op, cell, value);
}

template <typename F>
void CDS_CellGrid::VisitRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F&& visit) const
{
    if (m_cells == nullptr)
        return;
    const int32_t xLo = std::max(std::min(x1, x2), 0);
    const int32_t xHi = std::min(m_width - 1, std::max(x1, x2));
    const int32_t yLo = std::max(std::min(y1, y2), 0);
    const int32_t yHi = std::min(m_height - 1, std::max(y1, y2));
    for (int32_t x = xLo; x <= xHi; ++x) {
        for (int32_t y = yLo; y <= yHi; ++y) {
            if (visit(x, y, &m_cells[static_cast<int64_t>(y) * m_width + x]))
                return;
        }
    }
}

template <typename F>
void CDS_CellGrid::VisitDisk(double cx, double cy, double radius, F&& visit) const
{
    if (m_cells == nullptr || std::isnan(cx) || std::isnan(cy) || std::isnan(radius))
        return;
    // Clipped as doubles first: a centre far outside must not overflow the
    // conversion to int.
    const double xLo = std::max(0.0, std::floor(cx - radius));
    const double xHi = std::min(static_cast<double>(m_width - 1), std::ceil(cx + radius));
    const double yLo = std::max(0.0, std::floor(cy - radius));
    const double yHi = std::min(static_cast<double>(m_height - 1), std::ceil(cy + radius));
    if (xLo > xHi || yLo > yHi)
        return;
    const double r2 = radius * radius;
    for (auto x = static_cast<int32_t>(xLo); x <= static_cast<int32_t>(xHi); ++x) {
        const double dx = x - cx;
        for (auto y = static_cast<int32_t>(yLo); y <= static_cast<int32_t>(yHi); ++y) {
            const double dy = y - cy;
            if (dx * dx + dy * dy > r2)
                continue;
            if (visit(x, y, &m_cells[static_cast<int64_t>(y) * m_width + x]))
                return;
        }
    }
}

void CDS_CellGrid::RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    // A copy, so that a value read from one of the cells survives that
    // cell's overwrite.
    RValue held;
    RValue_CopyConstruct(&held, value);
    VisitRegion(x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        ApplyOp(op, cell, &held);
        return false;
    });
    RValue_Release(&held);
}

void CDS_CellGrid::DiskOp(int32_t op, double cx, double cy, double radius, const RValue* value)
{
    RValue held;
    RValue_CopyConstruct(&held, value);
    VisitDisk(cx, cy, radius, [&](int32_t, int32_t, RValue* cell) {
        ApplyOp(op, cell, &held);
        return false;
    });
    RValue_Release(&held);
}

void CDS_CellGrid::GridRegionOp(int32_t op, const CDS_CellGrid* source, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, int32_t x, int32_t y)
{
    if (source == nullptr || source->m_cells == nullptr || m_cells == nullptr)
        return;
    // 64-bit so that corners and offsets near the int range cannot wrap.
    int64_t sx0 = std::max<int64_t>(std::min(x1, x2), 0);
    int64_t sx1 = std::min<int64_t>(source->m_width - 1, std::max(x1, x2));
    int64_t sy0 = std::max<int64_t>(std::min(y1, y2), 0);
    int64_t sy1 = std::min<int64_t>(source->m_height - 1, std::max(y1, y2));
    const int64_t dx0 = std::max<int64_t>(x, 0);
    const int64_t dy0 = std::max<int64_t>(y, 0);
    if (x < 0)
        sx0 -= x;
    if (y < 0)
        sy0 -= y;
    if (dx0 + (sx1 - sx0) > m_width - 1)
        sx1 = m_width - 1 + sx0 - dx0;
    if (dy0 + (sy1 - sy0) > m_height - 1)
        sy1 = m_height - 1 + sy0 - dy0;
    const int64_t ox = dx0 - sx0;
    const int64_t oy = dy0 - sy0;
    if (source->m_proxy != nullptr)
        DsProxy_Ensure(m_proxy, kDsKindGrid, this);
    GCOwnerScope owner(m_proxy);
    // Walks away from the destination so that, on one grid, no source cell
    // is overwritten before it is read.
    const bool xDown = dx0 > sx0;
    const bool yDown = dy0 > sy0;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        const int64_t sx = xDown ? sx1 - i : sx0 + i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            const int64_t sy = yDown ? sy1 - j : sy0 + j;
            const int64_t tx = sx + ox;
            const int64_t ty = sy + oy;
            if (tx < 0 || tx >= m_width || ty < 0 || ty >= m_height || sx < 0 || sx >= source->m_width || sy < 0 ||
                sy >= source->m_height)
                continue;
            ApplyOp(op, &m_cells[ty * m_width + tx], &source->m_cells[sy * source->m_width + sx]);
        }
    }
}

void CDS_CellGrid::Clear(const RValue* value)
{
    RValue held;
    RValue_CopyConstruct(&held, value);
    VisitRegion(0, 0, m_width - 1, m_height - 1, [&](int32_t, int32_t, RValue* cell) {
        StoreInto(cell, &held);
        return false;
    });
    RValue_Release(&held);
}

bool CDS_CellGrid::Resize(int32_t width, int32_t height)
{
    const int32_t newWidth = std::max(width, 0);
    const int32_t newHeight = std::max(height, 0);
    RValue* cells = nullptr;
    if (newWidth > 0 && newHeight > 0) {
        if (!SizeFits(newWidth, newHeight))
            return false;
        cells = static_cast<RValue*>(
            KAVO_ALLOC(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * sizeof(RValue), true));
        if (cells == nullptr)
            return false;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            RValue* old = &m_cells[static_cast<int64_t>(y) * m_width + x];
            if (x < newWidth && y < newHeight)
                cells[static_cast<int64_t>(y) * newWidth + x] = *old;
            else
                RValue_Release(old);
        }
    }
    Mem_Free(m_cells);
    m_cells = cells;
    m_width = newWidth;
    m_height = newHeight;
    return true;
}

void CDS_CellGrid::Copy(const CDS_CellGrid* source)
{
    if (source == nullptr || source == this)
        return;
    SetSize(source->m_width, source->m_height);
    if (source->m_proxy != nullptr)
        DsProxy_Ensure(m_proxy, kDsKindGrid, this);
    if (m_cells == nullptr || source->m_cells == nullptr)
        return;
    const int64_t cells = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < cells; ++i)
        DsProxy_CopyInto(m_proxy, &m_cells[i], &source->m_cells[i]);
}

void CDS_CellGrid::GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    BestCell best{-1};
    VisitRegion(x1, y1, x2, y2, [&](int32_t, int32_t, const RValue* cell) {
        best.Visit(cell);
        return false;
    });
    best.Finish(result, kWarnMax);
}

void CDS_CellGrid::GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    BestCell best{1};
    VisitRegion(x1, y1, x2, y2, [&](int32_t, int32_t, const RValue* cell) {
        best.Visit(cell);
        return false;
    });
    best.Finish(result, kWarnMin);
}

void CDS_CellGrid::GetDiskMax(RValue* result, double cx, double cy, double radius) const
{
    BestCell best{-1};
    VisitDisk(cx, cy, radius, [&](int32_t, int32_t, const RValue* cell) {
        best.Visit(cell);
        return false;
    });
    best.Finish(result, kWarnMax);
}

void CDS_CellGrid::GetDiskMin(RValue* result, double cx, double cy, double radius) const
{
    BestCell best{1};
    VisitDisk(cx, cy, radius, [&](int32_t, int32_t, const RValue* cell) {
        best.Visit(cell);
        return false;
    });
    best.Finish(result, kWarnDiskMin);
}

void CDS_CellGrid::GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    double sum = 0.0;
    int64_t count = 0;
    VisitRegion(x1, y1, x2, y2, [&](int32_t, int32_t, const RValue* cell) {
        if (cell->kind == kKindWordReal) {
            sum += cell->real;
            ++count;
        }
        return false;
    });
    SetReal(result, count > 0 ? sum / static_cast<double>(count) : 0.0);
}

void CDS_CellGrid::GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    double sum = 0.0;
    VisitRegion(x1, y1, x2, y2, [&](int32_t, int32_t, const RValue* cell) {
        // Read as argument 1 of the running built-in, which reports a cell
        // that is no number and counts it 0.
        sum += KZGR(cell, 0);
        return false;
    });
    SetReal(result, sum);
}

void CDS_CellGrid::GetDiskMean(RValue* result, double cx, double cy, double radius) const
{
    double sum = 0.0;
    int64_t count = 0;
    VisitDisk(cx, cy, radius, [&](int32_t, int32_t, const RValue* cell) {
        if (cell->kind == kKindWordReal) {
            sum += cell->real;
            ++count;
        }
        return false;
    });
    SetReal(result, count > 0 ? sum / static_cast<double>(count) : 0.0);
}

void CDS_CellGrid::GetDiskSum(RValue* result, double cx, double cy, double radius) const
{
    double sum = 0.0;
    VisitDisk(cx, cy, radius, [&](int32_t, int32_t, const RValue* cell) {
        if (cell->kind == kKindWordReal)
            sum += cell->real;
        return false;
    });
    SetReal(result, sum);
}

namespace {
enum class Found { kExists, kX, kY };

template <typename Visitor>
void SearchValue(RValue* result, Found what, const RValue* value, Visitor&& walk)
{
    SetReal(result, what == Found::kExists ? 0.0 : -1.0);
    walk([&](int32_t x, int32_t y, const RValue* cell) {
        if (RValue_Compare(cell, value, g_DsPrecision, false) != 0)
            return false;
        SetReal(result, what == Found::kExists ? 1.0 : what == Found::kX ? x : y);
        return true;
    });
}
} // namespace

void CDS_CellGrid::ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          const RValue* value) const
{
    SearchValue(result, Found::kExists, value, [&](auto&& visit) { VisitRegion(x1, y1, x2, y2, visit); });
}

void CDS_CellGrid::ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          const RValue* value) const
{
    SearchValue(result, Found::kX, value, [&](auto&& visit) { VisitRegion(x1, y1, x2, y2, visit); });
}

void CDS_CellGrid::ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          const RValue* value) const
{
    SearchValue(result, Found::kY, value, [&](auto&& visit) { VisitRegion(x1, y1, x2, y2, visit); });
}

void CDS_CellGrid::ValueDiskExists(RValue* result, double cx, double cy, double radius, const RValue* value) const
{
    SearchValue(result, Found::kExists, value, [&](auto&& visit) { VisitDisk(cx, cy, radius, visit); });
}

void CDS_CellGrid::ValueDiskX(RValue* result, double cx, double cy, double radius, const RValue* value) const
{
    SearchValue(result, Found::kX, value, [&](auto&& visit) { VisitDisk(cx, cy, radius, visit); });
}

void CDS_CellGrid::ValueDiskY(RValue* result, double cx, double cy, double radius, const RValue* value) const
{
    SearchValue(result, Found::kY, value, [&](auto&& visit) { VisitDisk(cx, cy, radius, visit); });
}

void CDS_CellGrid::SortByColumn(int32_t column, int32_t direction)
{
    if (column < 0 || column >= m_width || m_cells == nullptr)
        return;
    const size_t rowBytes = static_cast<size_t>(m_width) * sizeof(RValue);
    auto* rows = static_cast<int32_t*>(KAVO_ALLOC(static_cast<size_t>(m_height) * sizeof(int32_t), false));
    auto* saved = static_cast<RValue*>(KAVO_ALLOC(rowBytes * static_cast<size_t>(m_height), false));
    if (rows == nullptr || saved == nullptr) {
        Mem_Free(rows);
        Mem_Free(saved);
        return;
    }
    for (int32_t r = 0; r < m_height; ++r)
        rows[r] = r;
    g_SortGrid = this;
    g_SortColumn = column;
    g_SortDirection = direction;
    std::qsort(rows, static_cast<size_t>(m_height), sizeof(int32_t), CompareRows);
    g_SortGrid = nullptr;
    // Whole rows move as raw bytes: a permutation neither adds nor drops a
    // reference.
    std::memcpy(static_cast<void*>(saved), m_cells, rowBytes * static_cast<size_t>(m_height));
    for (int32_t r = 0; r < m_height; ++r) {
        if (rows[r] != r)
            std::memcpy(static_cast<void*>(&m_cells[static_cast<int64_t>(r) * m_width]),
                        &saved[static_cast<int64_t>(rows[r]) * m_width], rowBytes);
    }
    Mem_Free(saved);
    Mem_Free(rows);
}

void CDS_CellGrid::Shuffle()
{
    if (m_cells == nullptr)
        return;
    const int64_t swaps = static_cast<int64_t>(m_width) * m_height * 8;
    for (int64_t i = 0; i < swaps; ++i) {
        const auto x1 = static_cast<int32_t>(Random_Int(m_width));
        const auto x2 = static_cast<int32_t>(Random_Int(m_width));
        const auto y1 = static_cast<int32_t>(Random_Int(m_height));
        const auto y2 = static_cast<int32_t>(Random_Int(m_height));
        if (x1 == x2 && y1 == y2)
            continue;
        // Both cells stay in this grid under the same owner, so exchanging
        // the values whole is the store pattern's net effect.
        std::swap(m_cells[static_cast<int64_t>(y1) * m_width + x1], m_cells[static_cast<int64_t>(y2) * m_width + x2]);
    }
}

void CDS_CellGrid::QueueMarks() const
{
    if (m_cells == nullptr)
        return;
    const int64_t cells = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < cells; ++i)
        DsProxy_QueueValue(&m_cells[i]);
}
