// The check that no Value of compiled code outlives its step: the collector
// does not scan the C++ stack, so a Value kept past the step (in a static,
// a leaked object) holds a reference the collector cannot see. The runner
// calls it at the end of every step in debug builds and in the collector's
// torture mode.
// May call: the consoles, the collector's torture switch.
#pragma once

#include <cstdint>

// Reports on the debug console when Values are alive (once per change of
// their number) and answers how many; in torture mode a Value alive at the
// end of a step stops the process, naming the step.
int32_t GameCode_CheckNoLiveValues(const char* where);
// Whether Values are counted and the runner checks: on in debug builds and
// in the collector's torture mode (KAVO_GC_TORTURE=1 when the process
// starts), off otherwise.
bool GameCode_LiveValueChecksEnabled();
// Turns the count on or off and restarts it at 0; call it only while no
// Value lives (tests).
void GameCode_SetValueCounting(bool on);
