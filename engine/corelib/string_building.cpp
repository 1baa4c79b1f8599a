#include "engine/corelib/math_family.h"

BuiltinBindings StringBuilding_Bindings() { return {}; }
