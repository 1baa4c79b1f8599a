#include "engine/corelib/misc_family.h"

BuiltinBindings VariableBuiltins_Bindings() { return {}; }
