#include "engine/runtime/nursery.h"

void Nursery_Reset() {}
