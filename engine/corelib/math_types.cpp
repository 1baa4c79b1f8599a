#include "engine/corelib/math_family.h"

BuiltinBindings MathTypes_Bindings() { return {}; }
