// The ds_grid_* built-ins. Grids are main-thread only: nothing here takes
// "DsMutex". Every member reads its handle first and does nothing further
// after a reported bad handle.
#include "engine/ds/ds_grid_builtins.h"

#include <cmath>
#include <memory>

#include "engine/vm/builtin_arity.h"
#include "engine/ds/ds_builtins.h"
#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_tables.h"
#include "engine/ds/ds_grid_mp_cells.h"
#include "engine/paths/mp_grid.h"
#include "engine/platform/console.h"
#include "engine/runtime/runtime_error.h"

RValue* DsGrid_CellForRead(CDS_CellGrid* grid, int32_t gridIndex, int32_t x, int32_t y)
{
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr)
        RunnerConsole->Output("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                              grid->Width(), grid->Height());
    return cell;
}

bool DsGrid_StoreChecked(CDS_CellGrid* grid, int32_t gridIndex, int32_t x, int32_t y, const RValue* value,
                         RValue* previous)
{
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) {
        RunnerConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                              grid->Width(), grid->Height());
        return false;
    }
    if (previous != nullptr)
        DsValue_ReturnCopy(previous, cell);
    grid->SetCell(x, y, value);
    return true;
}

int32_t DsGrid_New(int32_t width, int32_t height)
{
    auto grid = std::make_unique<CDS_CellGrid>(0, 0);
    // A size with too many cells (or no memory) gets the same answer as a
    // negative one, rather than a grid that silently has no cells.
    if (width < 0 || height < 0 || !grid->SetSize(width, height)) {
        ReportRuntimeError("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
        return -1;
    }
    return DsTable_Add(DsGrid_HandleTable(), std::move(grid));
}

namespace {

DsHandleTable<CDS_CellGrid>& Grids() { return DsGrid_HandleTable(); }

// The grid of argument n with the slot test; *index receives the slot.
CDS_CellGrid* GridArg(const RValue* args, int32_t n, int32_t* index = nullptr)
{
    const int32_t slot = Arg_GetHandleIndex(args, n, kDsTagGrid, Grids().count, Grids().Raw(), false, false);
    if (index != nullptr)
        *index = slot;
    return Grids().Get(slot);
}

void SetReal(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

// ---------------------------------------------------------------------------
// Creation, shape and whole-grid members.

void F_DsGridCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    const int32_t width = KZGI32(a, 0);
    const int32_t height = KZGI32(a, 1);
    const int32_t index = DsGrid_New(width, height);
    RValue_Release(result);
    DsHandle_Init(result, kDsTagGrid, index);
}

void F_DsGridDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    int32_t index = -1;
    CDS_CellGrid* grid = GridArg(padded.Get(), 0, &index);
    if (grid == nullptr)
        return;
    DsTable_Remove(Grids(), index)->Destroy();
}

void F_DsGridCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    // A copy onto itself leaves the grid as it is (the class does so).
    if (CDS_CellGrid* source = GridArg(a, 1))
        grid->Copy(source);
}

void F_DsGridResize(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const int32_t width = KZGI32(a, 1);
    const int32_t height = KZGI32(a, 2);
    if (!grid->Resize(width, height))
        ReportRuntimeError("ds_grid_resize :: invalid ds_grid size (%d, %d)", width, height);
}

void F_DsGridWidth(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    SetReal(result, 0.0);
    if (CDS_CellGrid* grid = GridArg(padded.Get(), 0))
        result->real = grid->Width();
}

void F_DsGridHeight(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    SetReal(result, 0.0);
    if (CDS_CellGrid* grid = GridArg(padded.Get(), 0))
        result->real = grid->Height();
}

void F_DsGridClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_CellGrid* grid = GridArg(a, 0))
        grid->Clear(&a[1]);
}

void F_DsGridShuffle(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_CellGrid* grid = GridArg(padded.Get(), 0))
        grid->Shuffle();
}

void F_DsGridSort(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const int32_t column = KZGI32(a, 1);
    grid->SortByColumn(column, KZGB(a, 2) ? 1 : -1);
}

void F_DsGridWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_CellGrid* grid = GridArg(padded.Get(), 0))
        grid->WriteText(result);
}

void F_DsGridRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const char* text = KZGS(a, 1);
    const bool legacy = argc == 3 && KZGI32(args, 2) > 0;
    grid->ReadText(text, legacy);
}

void F_DsGridToMpGrid(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    const double source = std::trunc(KZGR(a, 0));
    const double destination = std::trunc(KZGR(a, 1));
    RValue* method = argc >= 3 ? Arg_GetMethod(args, 2, self, other) : nullptr;
    // Indices outside int32 name no grid; clamp to -1 rather than convert
    // out of range.
    const auto toIndex = [](double d) {
        return d >= 0 && d <= INT32_MAX ? static_cast<int32_t>(d) : -1;
    };
    MPGrid_FromDsGrid(toIndex(destination), DsGrid_MpCells(toIndex(source)).get(), method);
}

// ---------------------------------------------------------------------------
// Cell accessors.

void F_DsGridGetChecked(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    int32_t index = -1;
    CDS_CellGrid* grid = GridArg(a, 0, &index);
    if (grid == nullptr)
        return;
    const int32_t x = KZGI32(a, 1);
    const int32_t y = KZGI32(a, 2);
    if (const RValue* cell = DsGrid_CellForRead(grid, index, x, y))
        DsValue_ReturnCopy(result, cell);
}

// The fast pair skips the slot test and the console line, but still reads
// the slot through the table and the cell through the grid's bounds test: a
// stale handle or a bad position gives undefined rather than touching
// memory outside the grid.
void F_DsGridGetFast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    const CDS_CellGrid* grid = Grids().Get(Arg_GetRefIndex(a, 0, kDsTagGrid, false));
    if (grid == nullptr)
        return;
    if (const RValue* cell = grid->Cell(KZGI32(a, 1), KZGI32(a, 2)))
        DsValue_ReturnCopy(result, cell);
}

void F_DsGridSetFast(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.Get();
    CDS_CellGrid* grid = Grids().Get(Arg_GetRefIndex(a, 0, kDsTagGrid, false));
    if (grid != nullptr)
        grid->SetCell(KZGI32(a, 1), KZGI32(a, 2), &a[3]);
}

enum class SetForm { Plain, Pre, Post };

void SetCell(RValue* result, int32_t argc, RValue* args, SetForm form)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.Get();
    int32_t index = -1;
    CDS_CellGrid* grid = GridArg(a, 0, &index);
    if (grid == nullptr)
        return;
    const int32_t x = KZGI32(a, 1);
    const int32_t y = KZGI32(a, 2);
    // The old cell goes into a temporary: result may be what value names.
    RValue previous;
    previous.i64 = 0;
    previous.flags = 0;
    previous.kind = VALUE_UNDEFINED;
    if (!DsGrid_StoreChecked(grid, index, x, y, &a[3], form == SetForm::Post ? &previous : nullptr))
        return;
    if (form == SetForm::Post) {
        RValue_Release(result);
        *result = previous;
    } else if (form == SetForm::Pre) {
        DsValue_ReturnCopy(result, &a[3]);
    }
}

void F_DsGridSetChecked(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetCell(result, argc, args, SetForm::Plain);
}

void F_DsGridSetPre(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetCell(result, argc, args, SetForm::Pre);
}

void F_DsGridSetPost(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetCell(result, argc, args, SetForm::Post);
}

void CellOp(int32_t argc, RValue* args, int32_t op)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.Get();
    int32_t index = -1;
    CDS_CellGrid* grid = GridArg(a, 0, &index);
    if (grid == nullptr)
        return;
    const int32_t x = KZGI32(a, 1);
    const int32_t y = KZGI32(a, 2);
    grid->CellOp(index, op, x, y, &a[3]);
}

void F_DsGridAdd(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CellOp(argc, args, CDS_CellGrid::kOpAdd);
}

void F_DsGridMultiply(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CellOp(argc, args, CDS_CellGrid::kOpMultiply);
}

// ---------------------------------------------------------------------------
// Area members.

// A rectangle's corners (x1, y1, x2, y2) and a disk (x, y, radius), read from
// consecutive arguments in order, so that type errors name the first bad one.
struct GridRect {
    int32_t x1, y1, x2, y2;
};
GridRect ReadRect(const RValue* a, int32_t first)
{
    GridRect rect;
    rect.x1 = KZGI32(a, first);
    rect.y1 = KZGI32(a, first + 1);
    rect.x2 = KZGI32(a, first + 2);
    rect.y2 = KZGI32(a, first + 3);
    return rect;
}

struct GridDisk {
    double x, y, r;
};
GridDisk ReadDisk(const RValue* a, int32_t first)
{
    GridDisk disk;
    disk.x = KZGR(a, first);
    disk.y = KZGR(a, first + 1);
    disk.r = KZGR(a, first + 2);
    return disk;
}

template <int32_t Op>
void F_RegionOp(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<6> padded(argc, args);
    RValue* a = padded.Get();
    CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const GridRect rect = ReadRect(a, 1);
    grid->RegionOp(Op, rect.x1, rect.y1, rect.x2, rect.y2, &a[5]);
}

template <int32_t Op>
void F_DiskOp(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.Get();
    CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const GridDisk disk = ReadDisk(a, 1);
    grid->DiskOp(Op, disk.x, disk.y, disk.r, &a[4]);
}

template <int32_t Op>
void F_GridRegionOp(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<8> padded(argc, args);
    RValue* a = padded.Get();
    CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const CDS_CellGrid* source = GridArg(a, 1);
    if (source == nullptr)
        return;
    const GridRect rect = ReadRect(a, 2);
    const int32_t xpos = KZGI32(a, 6);
    const int32_t ypos = KZGI32(a, 7);
    grid->GridRegionOp(Op, source, rect.x1, rect.y1, rect.x2, rect.y2, xpos, ypos);
}

using RegionQuery = void (CDS_CellGrid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskQuery = void (CDS_CellGrid::*)(RValue*, double, double, double) const;
using RegionSearch = void (CDS_CellGrid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
using DiskSearch = void (CDS_CellGrid::*)(RValue*, double, double, double, const RValue*) const;

template <RegionQuery Query>
void F_RegionStat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.Get();
    const CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const GridRect rect = ReadRect(a, 1);
    (grid->*Query)(result, rect.x1, rect.y1, rect.x2, rect.y2);
}

template <DiskQuery Query>
void F_DiskStat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<4> padded(argc, args);
    RValue* a = padded.Get();
    const CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const GridDisk disk = ReadDisk(a, 1);
    (grid->*Query)(result, disk.x, disk.y, disk.r);
}

template <RegionSearch Search>
void F_RegionSearch(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<6> padded(argc, args);
    RValue* a = padded.Get();
    const CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const GridRect rect = ReadRect(a, 1);
    (grid->*Search)(result, rect.x1, rect.y1, rect.x2, rect.y2, &a[5]);
}

template <DiskSearch Search>
void F_DiskSearch(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<5> padded(argc, args);
    RValue* a = padded.Get();
    const CDS_CellGrid* grid = GridArg(a, 0);
    if (grid == nullptr)
        return;
    const GridDisk disk = ReadDisk(a, 1);
    (grid->*Search)(result, disk.x, disk.y, disk.r, &a[4]);
}

constexpr BuiltinBinding kBindings[] = {
    {"ds_grid_create", F_DsGridCreate},
    {"ds_grid_destroy", F_DsGridDestroy},
    {"ds_grid_copy", F_DsGridCopy},
    {"ds_grid_resize", F_DsGridResize},
    {"ds_grid_width", F_DsGridWidth},
    {"ds_grid_height", F_DsGridHeight},
    {"ds_grid_clear", F_DsGridClear},
    {"ds_grid_set", F_DsGridSetChecked},
    {"ds_grid_set_pre", F_DsGridSetPre},
    {"ds_grid_set_post", F_DsGridSetPost},
    {"ds_grid_add", F_DsGridAdd},
    {"ds_grid_multiply", F_DsGridMultiply},
    {"ds_grid_set_region", F_RegionOp<CDS_CellGrid::kOpSet>},
    {"ds_grid_add_region", F_RegionOp<CDS_CellGrid::kOpAdd>},
    {"ds_grid_multiply_region", F_RegionOp<CDS_CellGrid::kOpMultiply>},
    {"ds_grid_set_disk", F_DiskOp<CDS_CellGrid::kOpSet>},
    {"ds_grid_add_disk", F_DiskOp<CDS_CellGrid::kOpAdd>},
    {"ds_grid_multiply_disk", F_DiskOp<CDS_CellGrid::kOpMultiply>},
    {"ds_grid_set_grid_region", F_GridRegionOp<CDS_CellGrid::kOpSet>},
    {"ds_grid_add_grid_region", F_GridRegionOp<CDS_CellGrid::kOpAdd>},
    {"ds_grid_multiply_grid_region", F_GridRegionOp<CDS_CellGrid::kOpMultiply>},
    {"ds_grid_get", F_DsGridGetChecked},
    {"ds_grid_get_sum", F_RegionStat<&CDS_CellGrid::GetSum>},
    {"ds_grid_get_max", F_RegionStat<&CDS_CellGrid::GetMax>},
    {"ds_grid_get_min", F_RegionStat<&CDS_CellGrid::GetMin>},
    {"ds_grid_get_mean", F_RegionStat<&CDS_CellGrid::GetMean>},
    {"ds_grid_get_disk_sum", F_DiskStat<&CDS_CellGrid::GetDiskSum>},
    {"ds_grid_get_disk_max", F_DiskStat<&CDS_CellGrid::GetDiskMax>},
    {"ds_grid_get_disk_min", F_DiskStat<&CDS_CellGrid::GetDiskMin>},
    {"ds_grid_get_disk_mean", F_DiskStat<&CDS_CellGrid::GetDiskMean>},
    {"ds_grid_value_exists", F_RegionSearch<&CDS_CellGrid::ValueExists>},
    {"ds_grid_value_x", F_RegionSearch<&CDS_CellGrid::ValueX>},
    {"ds_grid_value_y", F_RegionSearch<&CDS_CellGrid::ValueY>},
    {"ds_grid_value_disk_exists", F_DiskSearch<&CDS_CellGrid::ValueDiskExists>},
    {"ds_grid_value_disk_x", F_DiskSearch<&CDS_CellGrid::ValueDiskX>},
    {"ds_grid_value_disk_y", F_DiskSearch<&CDS_CellGrid::ValueDiskY>},
    {"ds_grid_shuffle", F_DsGridShuffle},
    {"ds_grid_write", F_DsGridWrite},
    {"ds_grid_read", F_DsGridRead},
    {"ds_grid_sort", F_DsGridSort},
    {"ds_grid_to_mp_grid", F_DsGridToMpGrid},
};

} // namespace

BuiltinBindings DsGrid_Bindings() { return kBindings; }

void DsGrid_RegisterAccessors(bool flag)
{
    BuiltinFunction_Replace("ds_grid_set", flag ? F_DsGridSetChecked : F_DsGridSetFast);
    BuiltinFunction_Replace("ds_grid_get", flag ? F_DsGridGetChecked : F_DsGridGetFast);
}
