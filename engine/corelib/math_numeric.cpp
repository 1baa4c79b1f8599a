#include "engine/corelib/math_family.h"

BuiltinBindings MathNumeric_Bindings() { return {}; }
