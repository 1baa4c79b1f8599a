#include "engine/corelib/math_family.h"

BuiltinBindings ArraySorting_Bindings() { return {}; }
