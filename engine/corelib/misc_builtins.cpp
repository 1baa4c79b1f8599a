#include "engine/corelib/misc_family.h"

BuiltinBindings MiscBuiltins_Bindings() { return {}; }
