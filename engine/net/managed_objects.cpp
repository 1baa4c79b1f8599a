#include "engine/net/managed_objects.h"

ManagedObjectState g_ManagedObjectState;
