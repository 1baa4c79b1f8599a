#include "engine/world/room_views.h"

int32_t g_ViewCurrent = 0;
WorldViewHooks g_WorldViewHooks;
