#include "engine/assets/sequence_args.h"

#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sequences/anim_curve.h"
#include "engine/sequences/anim_curve_registry.h"
#include "engine/sequences/sequence_record.h"
#include "engine/sequences/sequence_registry.h"
#include "engine/sequences/sequence_track.h"
#include "engine/sequences/track_id_map.h"
#include "engine/vm/builtin_args.h"
#include "engine/world/asset_names.h"

namespace {

// The argument's object when it is of this asset's object kind; null for
// an object of another kind.
template <typename Asset>
Asset* ObjectOfKind(const RValue& argument)
{
    KZObjectBase* object = argument.obj;
    return object != nullptr && object->m_kind == Asset::kObjectKind ? static_cast<Asset*>(object) : nullptr;
}

bool IsObject(const RValue& argument) { return RValue_GetKind(&argument) == VALUE_OBJECT; }

// A reading of an argument, and whether the reading reported the argument.
// The readers answer a value even after a report (0 for a value that is no
// number), which must not then name an asset; the caller's own error flag
// is kept.
template <typename Read>
bool ReadReported(Read read)
{
    const bool earlier = Error_Happened();
    Error_ClearHappened();
    read();
    const bool reported = Error_Happened();
    if (earlier)
        Error_SetHappened(true);
    return reported;
}

// Argument n as a handle of refType checked against capacity; -1 when it
// was reported.
int32_t CheckedSlot(const RValue* args, int32_t n, int32_t refType, int32_t capacity)
{
    int32_t index = -1;
    const bool reported =
        ReadReported([&] { index = Arg_GetHandleIndex(args, n, refType, capacity, nullptr, false, false); });
    return !reported && index >= 0 && index < capacity ? index : -1;
}

const char* SequenceAssetName(int32_t index)
{
    const CSequence* sequence = CSequenceRegistry::SequenceAt(index);
    return sequence != nullptr ? sequence->Name() : nullptr;
}

const char* CurveAssetName(int32_t index)
{
    const CAnimCurve* curve = CAnimCurveRegistry::CurveAt(index);
    return curve != nullptr ? curve->Name() : nullptr;
}

} // namespace

CSequence* Sequence_FromArg(const RValue* args, int32_t n)
{
    const RValue& argument = args[n];
    if (IsObject(argument))
        return ObjectOfKind<CSequence>(argument);
    if (RValue_GetKind(&argument) == VALUE_STRING)
        return CSequenceRegistry::FindByName(KZGS(args, n));
    const int32_t slot = CheckedSlot(args, n, kRefTypeSequence, CSequenceRegistry::Capacity());
    return CSequenceRegistry::SequenceAt(slot);
}

CAnimCurve* AnimCurve_FromArg(const RValue* args, int32_t n)
{
    const RValue& argument = args[n];
    if (IsObject(argument))
        return ObjectOfKind<CAnimCurve>(argument);
    const int32_t slot = CheckedSlot(args, n, kRefTypeAnimCurve, CAnimCurveRegistry::Capacity());
    return CAnimCurveRegistry::CurveAt(slot);
}

CSequenceBaseTrack* SequenceTrack_FromArg(const RValue* args, int32_t n)
{
    const RValue& argument = args[n];
    if (IsObject(argument))
        return ObjectOfKind<CSequenceBaseTrack>(argument);
    int32_t id = 0;
    if (ReadReported([&] { id = KZGI32(args, n); }))
        return nullptr;
    return TrackIdMap_Find(id);
}

void SequenceAssets_InstallNames()
{
    Asset_SetNameReader(ASSET_SEQUENCE, SequenceAssetName);
    Asset_SetNameReader(ASSET_ANIMCURVE, CurveAssetName);
}
