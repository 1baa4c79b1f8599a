// Effect instances, least form: the effects manager and its script-side
// effect objects do not exist yet, so no value is an effect instance. The
// layer code asks through this one question so that it keeps its shape
// when effects arrive.
// May call: nothing.
#pragma once

struct RValue;

// Whether the value is an effect instance object (none exist yet: false).
bool Fx_IsEffectInstance(const RValue* value);
