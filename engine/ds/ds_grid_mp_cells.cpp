#include "engine/ds/ds_grid_mp_cells.h"

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_tables.h"

namespace {

class DsGridCellsView final : public MpGridDsCells {
public:
    explicit DsGridCellsView(int32_t index) : m_index(index) {}

    bool Exists() const override { return Grid() != nullptr; }
    int32_t Width() const override { return Grid() != nullptr ? Grid()->Width() : 0; }
    int32_t Height() const override { return Grid() != nullptr ? Grid()->Height() : 0; }
    const RValue* Read(int32_t x, int32_t y) const override
    {
        const CDS_CellGrid* grid = Grid();
        return grid != nullptr ? grid->Cell(x, y) : nullptr;
    }
    void WriteReal(int32_t x, int32_t y, double value) override
    {
        if (CDS_CellGrid* grid = Grid()) {
            RValue real;
            RValue_InitReal(&real, value);
            grid->SetCell(x, y, &real);
        }
    }

private:
    CDS_CellGrid* Grid() const { return DsGrid_HandleTable().Get(m_index); }

    int32_t m_index;
};

} // namespace

std::unique_ptr<MpGridDsCells> DsGrid_MpCells(int32_t index) { return std::make_unique<DsGridCellsView>(index); }
