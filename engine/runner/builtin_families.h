// The built-in function families in their fixed registration order: the
// order fixes every built-in's id, so a family is only ever appended or
// filled in place.
// May call: every family's registrar.
#pragma once

// Registers every family in order, then the internal "@@" built-ins, unless
// the table is already filled (a second load without the shutdown between).
void InitVSLFunctions();
