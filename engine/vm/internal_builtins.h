// The internal built-ins that the script compiler lowers language constructs
// to: object and array literals, new, typeof, instanceof, delete, throw and
// try blocks, and access to self, other, the global object and null. Their
// names are wrapped in "@@" so that no script can name them. The same
// registrar adds the test-harness names ("$PRINT", "$FAIL", "$ERROR",
// "ERROR", "testFailed") and exception_unhandled_handler.
// Invariant: every handler has the registered built-in's signature and
// leaves a defined result; a wrong argument is a run-time error, never a
// crash.
// May call: the built-in registry, the script table, the object model and
// script-object layer, method calls, arrays, the instance iterator, the
// exceptions, the run-time error report, the consoles.
#pragma once

#include <cstdint>

class CInstance;
class KZObjectBase;
struct RValue;

// Registers every internal built-in, in the table's fixed order.
void InternalBuiltins_Register();

// The first instance that id names for self and other, or null.

// The type name "@@typeof@@" gives for value ("number", "string", ...).
const char* InternalBuiltins_TypeName(const RValue* value);
