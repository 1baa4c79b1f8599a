#include "engine/paths/mp_grid.h"

#include "engine/runtime/runtime_error.h"

bool MpGrid_Exists(int32_t) { return false; }

void MpGrid_FromDsGrid(int32_t mpIndex, const CDS_CellGrid* source, RValue*)
{
    // Until the motion-planning table exists every destination is missing;
    // the size test and the marking come with it.
    if (!MpGrid_Exists(mpIndex) || source == nullptr)
        ReportRuntimeError("ds_grid_to_mp_grid :: Invalid source or destination grid");
}
