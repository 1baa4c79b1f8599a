#include "engine/corelib/misc_family.h"

BuiltinBindings DateBuiltins_Bindings() { return {}; }
