#include "engine/layers/effect_instances.h"

bool Fx_IsEffectInstance(const RValue*) { return false; }
