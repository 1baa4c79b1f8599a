// The save form of the global variables that the save-state built-ins use:
// the global count (s32), the value of each global (the value save form),
// the flag count (s32) and each flag byte (s32).
// Invariant: what Debug_WriteGlobals writes, Variable_LoadGlobals reads
// back; a save of another global count is refused before anything changes.
// May call: the buffer interface, the value save form, the name tables, the
// global object, the run-time error report.
#pragma once

class IBuffer;

void Debug_WriteGlobals(IBuffer* buffer);
// False, with "Save game format has changed", when the saved count is not
// the current number of globals.
bool Variable_LoadGlobals(IBuffer* buffer);
