#include "engine/sequences/anim_curve_registry.h"

#include "engine/sequences/anim_curve.h"
#include "engine/sequences/asset_slots.h"

namespace {

AssetSlots<CAnimCurve>& CurveSlots()
{
    static AssetSlots<CAnimCurve> slots;
    return slots;
}

} // namespace

CAnimCurve* CAnimCurveRegistry::CurveAt(int32_t id) { return CurveSlots().At(id); }

int32_t CAnimCurveRegistry::Capacity() { return CurveSlots().Capacity(); }

CAnimCurve* CAnimCurveRegistry::FindByName(const char* name) { return CurveSlots().FindByName(name); }

void CAnimCurveRegistry::Reserve(int32_t capacity) { CurveSlots().Reserve(capacity); }

void CAnimCurveRegistry::Install(int32_t slot, std::unique_ptr<CAnimCurve> curve)
{
    CurveSlots().Install(slot, std::move(curve));
}

void CAnimCurveRegistry::Clear() { CurveSlots().Clear(); }
