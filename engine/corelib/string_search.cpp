#include "engine/corelib/math_family.h"

BuiltinBindings StringSearch_Bindings() { return {}; }
