#include "engine/vm/current_event.h"

int32_t g_EventType = -1;
int32_t g_EventNumber = -1;
int32_t g_EventObject = -1;
