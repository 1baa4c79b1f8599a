// The extension functions' side of the function id space (ids from 500000):
// name lookup and the count of the external function table. Least form: no
// extension package is loaded yet, so the table is empty; calls of an
// extension id are refused with a clear error by CallExtensionFunction.
// May call: nothing.
#pragma once

#include <cstdint>

// The index of the extension function named exactly `name`, or -1.
int32_t Extension_FindFunction(const char* name);
int32_t Extension_GetFunctionCount();
