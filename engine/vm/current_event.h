// The event being run: (type, number) and the object that defines it, or -1
// each outside any event. The world's dispatcher sets them around every
// event; error reports and debugging read them here.
// May call: nothing.
#pragma once

#include <cstdint>

extern int32_t g_EventType;
extern int32_t g_EventNumber;
extern int32_t g_EventObject;
