#include "engine/corelib/math_family.h"

BuiltinBindings ArrayIteration_Bindings() { return {}; }
