#include "engine/paths/mp_grid.h"

#include "engine/ds/ds_tables.h"
#include "engine/vm/runtime_error.h"

bool MpGrid_Exists(int32_t) { return false; }

void MpGrid_FromDsGrid(int32_t mpIndex, int32_t dsIndex, RValue*)
{
    // Until the motion-planning table exists every destination is missing;
    // the size test and the marking come with it.
    if (!MpGrid_Exists(mpIndex) || DsGrid_HandleTable().Get(dsIndex) == nullptr)
        ReportRuntimeError("ds_grid_to_mp_grid :: Invalid source or destination grid");
}
