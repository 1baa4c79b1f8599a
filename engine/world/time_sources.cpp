#include "engine/world/time_sources.h"

bool TimeSource_Exists(int32_t id) { return id >= kTimeSourceGlobal && id <= kTimeSourceCallLater; }
