#include "engine/corelib/math_family.h"

BuiltinBindings ArrayAccess_Bindings() { return {}; }
