#include "engine/corelib/math_family.h"

BuiltinBindings MathMethods_Bindings() { return {}; }
