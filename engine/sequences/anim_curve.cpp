#include "engine/sequences/anim_curve.h"

CAnimCurve::CAnimCurve() : KZObjectBase(0, kSlotKindUnset) { m_kind = kObjectKind; }

void CAnimCurve::SetName(const char* name)
{
    if (name != nullptr)
        m_name = name;
    else
        m_name.reset();
}
