#include "engine/world/motion_and_collide.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_arity.h"
#include "engine/world/instance.h"
#include "engine/world/motion_place.h"

namespace {

constexpr float kSlideDiagonal = 0.70710677f;
constexpr float kLeastMotion = 0.00001f;

// The refs met, each once, in the order met; they become the result array.
class MetRefs {
public:
    void Add(int64_t ref)
    {
        if (std::find(m_refs.begin(), m_refs.end(), ref) == m_refs.end())
            m_refs.push_back(ref);
    }

    // result (released first) becomes a new array of the refs.
    void IntoArray(RValue* result) const
    {
        RValue_Release(result);
        ArrayRecord* record = ArrayRecord_Create();
        result->arr = record;
        result->flags = 0;
        result->kind = VALUE_ARRAY;
        if (record == nullptr)
            return;
        record->owner = g_ArrayOwnerSelf;
        KZObjectBase* holder = GC_TopOwner();
        GC_WriteBarrier(holder != nullptr ? holder : g_GlobalObject, record->thing);
        const auto count = static_cast<int32_t>(m_refs.size());
        if (count == 0 || !ArrayRecord_GrowToHold(record, count - 1))
            return;
        for (int32_t i = 0; i < count; ++i) {
            record->items[i].i64 = m_refs[static_cast<size_t>(i)];
            record->items[i].flags = 0;
            record->items[i].kind = VALUE_REF;
        }
    }

private:
    std::vector<int64_t> m_refs;
};

struct ClampBox {
    float xLow, xHigh, yLow, yHigh;

    static ClampBox Around(float x0, float y0, float maxX, float maxY)
    {
        const float inf = INFINITY;
        ClampBox box{-inf, inf, -inf, inf};
        if (maxX >= 0.0f) {
            box.xLow = x0 - maxX;
            box.xHigh = x0 + maxX;
        }
        if (maxY >= 0.0f) {
            box.yLow = y0 - maxY;
            box.yHigh = y0 + maxY;
        }
        return box;
    }
    float X(float x) const { return std::clamp(x, xLow, xHigh); }
    float Y(float y) const { return std::clamp(y, yLow, yHigh); }
};

struct CollideArguments {
    float dx = 0.0f;
    float dy = 0.0f;
    int32_t iterations = 4;
    float xoff = 0.0f;
    float yoff = 0.0f;
    float maxX = -1.0f;
    float maxY = -1.0f;
};

bool Given(const RValue* args, int32_t n) { return RValue_GetKind(&args[n]) != VALUE_UNDEFINED; }

CollideArguments ReadArguments(RValue* args, int32_t argc)
{
    CollideArguments read;
    read.dx = KZGF(args, 0);
    read.dy = KZGF(args, 1);
    // The optional groups are read only when the whole group is passed.
    if (argc >= 4 && Given(args, 3))
        read.iterations = KZGI32(args, 3);
    if (argc >= 6) {
        if (Given(args, 4))
            read.xoff = KZGF(args, 4);
        if (Given(args, 5))
            read.yoff = KZGF(args, 5);
    }
    if (argc >= 8) {
        if (Given(args, 6))
            read.maxX = KZGF(args, 6);
        if (Given(args, 7))
            read.maxY = KZGF(args, 7);
    }
    return read;
}

// The moving part: straight trials, then slides, with every blocker met
// added to met.
void Collide(CInstance* instance, const CollideArguments& in, const RValue* target, MetRefs* met)
{
    const float x0 = instance->i_x;
    const float y0 = instance->i_y;
    const ClampBox clamp = ClampBox::Around(x0, y0, in.maxX, in.maxY);
    const auto tryAt = [&](float x, float y) {
        x = clamp.X(x);
        y = clamp.Y(y);
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        const int64_t blocker = MotionPlace_Blocker(instance, x, y, target);
        if (blocker != -1) {
            met->Add(blocker);
            return false;
        }
        CInstance_SetPosition(instance, x, y);
        return true;
    };

    float sx = 0.0f;
    float sy = 0.0f;
    bool slideVector = false;
    const float offsetLength = std::sqrt(in.xoff * in.xoff + in.yoff * in.yoff);
    if (std::isfinite(offsetLength) && offsetLength > 0.0f) {
        sx = in.xoff / offsetLength;
        sy = in.yoff / offsetLength;
        slideVector = true;
    }
    float remaining = std::sqrt(in.dx * in.dx + in.dy * in.dy);
    const float ux = in.dx / remaining;
    const float uy = in.dy / remaining;
    if (in.iterations <= 0)
        return;
    const float step = remaining / static_cast<float>(in.iterations);
    // iterations + 1 in 64 bits: the largest count must not wrap.
    int64_t k = static_cast<int64_t>(in.iterations) + 1;
    for (int32_t i = 0; i < in.iterations; ++i, --k) {
        if (remaining <= 0.0f)
            return;
        const float length = std::min(step, remaining);
        const float x = instance->i_x;
        const float y = instance->i_y;
        const float straightX = x + length * ux;
        const float straightY = y + length * uy;
        if (clamp.X(straightX) == x && clamp.Y(straightY) == y) {
            // Too small a step to change the position (or held by the
            // clamp box): every later step is the same free trial.
            return;
        }
        if (tryAt(straightX, straightY)) {
            remaining -= length;
            continue;
        }
        if (k < 2)
            return;
        bool slid = false;
        for (int64_t j = 1; j < k && !slid; ++j) {
            const float fj = static_cast<float>(j);
            if (slideVector) {
                slid = tryAt(x + length * kSlideDiagonal * (ux + fj * sx), y + length * kSlideDiagonal * (uy + fj * sy));
            } else {
                slid = tryAt(x + length * kSlideDiagonal * (ux + fj * uy), y + length * kSlideDiagonal * (uy - fj * ux)) ||
                       tryAt(x + length * kSlideDiagonal * (ux - fj * uy), y + length * kSlideDiagonal * (uy + fj * ux));
            }
            if (slid)
                remaining -= fj * length;
            // Once the slide runs off the finite plane every later j does.
            else if (!std::isfinite(fj * length))
                break;
        }
        if (!slid)
            return;
    }
}

} // namespace

void F_MoveAndCollide(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    const auto* selfObject = reinterpret_cast<const KZObjectBase*>(self);
    if (selfObject == nullptr || selfObject->m_kind != OBJECT_KIND_INSTANCE) {
        ReportRuntimeError("Error:: move_and_collide::current self is not an instance");
        return;
    }
    PaddedArgs<8> padded(argc, args);
    RValue* a = padded.Get();
    const CollideArguments in = ReadArguments(a, argc);
    MetRefs met;
    // A copy, so that -1 and -2 are translated without touching the caller's
    // value; released however the call ends (a report may throw).
    struct TargetCopy {
        RValue value;
        explicit TargetCopy(const RValue* from) { RValue_CopyConstruct(&value, from); }
        ~TargetCopy() { RValue_Release(&value); }
        TargetCopy(const TargetCopy&) = delete;
        TargetCopy& operator=(const TargetCopy&) = delete;
    } copy(&a[2]);
    RValue& target = copy.value;
    if (RValue_GetKind(&target) == VALUE_REAL) {
        const auto* otherObject = reinterpret_cast<const KZObjectBase*>(other);
        if (target.real == kTargetSelf)
            target.real = self->i_id;
        else if (target.real == kTargetOther && otherObject != nullptr && otherObject->m_kind == OBJECT_KIND_INSTANCE)
            target.real = other->i_id;
    }
    const bool noone = RValue_GetKind(&target) == VALUE_REAL && target.real == kTargetNoone;
    const bool finiteMotion = std::isfinite(in.dx) && std::isfinite(in.dy);
    if (!noone && MotionPlace_Blocker(self, self->i_x, self->i_y, &target) == -1 &&
        !(std::fabs(in.dx) < kLeastMotion && std::fabs(in.dy) < kLeastMotion) && finiteMotion)
        Collide(self, in, &target, &met);
    met.IntoArray(result);
}
