#include "engine/corelib/math_family.h"

BuiltinBindings MathRandom_Bindings() { return {}; }
