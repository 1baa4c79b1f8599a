#include "engine/corelib/misc_family.h"

BuiltinBindings ValueClone_Bindings() { return {}; }
