#include "engine/world/motion_commands.h"

#include <cmath>

#include "engine/runtime/runtime_error.h"
#include "engine/world/instance.h"
#include "engine/world/motion_place.h"

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// The unit step in a direction in degrees (y grows downwards).
void UnitStep(float direction, float* dx, float* dy)
{
    const float r = direction * kDegreesToRadians;
    *dx = std::cos(r);
    *dy = -std::sin(r);
}

bool ProbeFree(CInstance* self, float x, float y, bool againstAll)
{
    return std::isfinite(x) && std::isfinite(y) && MotionPlace_Free(self, x, y, againstAll);
}

} // namespace

CInstance* Motion_RequireInstance(CInstance* self)
{
    const auto* object = reinterpret_cast<const KZObjectBase*>(self);
    if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE) {
        ReportRuntimeError("current self is not an instance");
        return nullptr;
    }
    return self;
}

int32_t Motion_StepCount(float maxDistance)
{
    if (!(maxDistance > 0.0f))
        return kMotionDefaultSteps;
    const double rounded = std::rint(static_cast<double>(maxDistance));
    return rounded >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(rounded);
}

void Command_MoveBounce(CInstance* self, bool advanced, bool againstAll)
{
    CInstance* instance = Motion_RequireInstance(self);
    if (instance == nullptr)
        return;
    bool blocked = false;
    if (!MotionPlace_Free(instance, instance->i_x, instance->i_y, againstAll)) {
        CInstance_SetPosition(instance, instance->i_xprevious, instance->i_yprevious);
        blocked = true;
    }
    const float x = instance->i_x;
    const float y = instance->i_y;
    const float speed = instance->i_speed;
    if (advanced) {
        const float rounded = std::rint(instance->i_direction / 10.0f) * 10.0f;
        const auto probe = [&](float degrees) {
            const float r = degrees * kDegreesToRadians;
            return ProbeFree(instance, x + std::cos(r) * speed, y - std::sin(r) * speed, againstAll);
        };
        float g = rounded;
        for (int32_t i = 0; i < 35; ++i) {
            g -= 10.0f;
            if (probe(g))
                break;
            blocked = true;
        }
        float f = rounded;
        for (int32_t i = 0; i < 35; ++i) {
            f += 10.0f;
            if (probe(f)) {
                if (!blocked)
                    return;
                break;
            }
            blocked = true;
        }
        CInstance_SetDirection(instance, f + g + 180.0f - rounded);
        return;
    }
    const float hspeed = instance->i_hspeed;
    const float vspeed = instance->i_vspeed;
    const bool horizontalFree = ProbeFree(instance, x + hspeed, y, againstAll);
    const bool verticalFree = ProbeFree(instance, x, y + vspeed, againstAll);
    bool reverseH = false;
    bool reverseV = false;
    if (!horizontalFree) {
        reverseH = true;
        reverseV = !verticalFree;
    } else if (!verticalFree) {
        reverseV = true;
    } else if (!ProbeFree(instance, x + hspeed, y + vspeed, againstAll)) {
        reverseH = true;
        reverseV = true;
    }
    if (reverseH)
        CInstance_SetHSpeed(instance, -hspeed);
    if (reverseV)
        CInstance_SetVSpeed(instance, -vspeed);
}

void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool againstAll)
{
    CInstance* instance = Motion_RequireInstance(self);
    if (instance == nullptr || !MotionPlace_Free(instance, instance->i_x, instance->i_y, againstAll))
        return;
    float dx = 0.0f;
    float dy = 0.0f;
    UnitStep(direction, &dx, &dy);
    const int32_t steps = Motion_StepCount(maxDistance);
    for (int32_t i = 0; i < steps; ++i) {
        const float x = instance->i_x + dx;
        const float y = instance->i_y + dy;
        // Far enough out a step no longer changes the position: the rest
        // of the steps would all be the same probe.
        if ((x == instance->i_x && y == instance->i_y) || !ProbeFree(instance, x, y, againstAll))
            return;
        CInstance_SetPosition(instance, x, y);
    }
}

void Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool againstAll)
{
    CInstance* instance = Motion_RequireInstance(self);
    if (instance == nullptr || MotionPlace_Free(instance, instance->i_x, instance->i_y, againstAll))
        return;
    float dx = 0.0f;
    float dy = 0.0f;
    UnitStep(direction, &dx, &dy);
    const int32_t steps = Motion_StepCount(maxDistance);
    for (int32_t i = 0; i < steps; ++i) {
        const float x = instance->i_x + dx;
        const float y = instance->i_y + dy;
        if ((x == instance->i_x && y == instance->i_y) || !std::isfinite(x) || !std::isfinite(y))
            return;
        CInstance_SetPosition(instance, x, y);
        if (MotionPlace_Free(instance, x, y, againstAll))
            return;
    }
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    CInstance* instance = Motion_RequireInstance(self);
    if (instance == nullptr)
        return;
    CInstance_SetHSpeed(instance, x - instance->i_x);
    CInstance_SetVSpeed(instance, y - instance->i_y);
    CInstance_SetSpeed(instance, speed);
}

void Command_MoveSnap(CInstance* self, int32_t hgrid, int32_t vgrid)
{
    CInstance* instance = Motion_RequireInstance(self);
    if (instance == nullptr)
        return;
    float x = instance->i_x;
    float y = instance->i_y;
    if (hgrid > 0)
        x = std::rint(x / static_cast<float>(hgrid)) * static_cast<float>(hgrid);
    if (vgrid > 0)
        y = std::rint(y / static_cast<float>(vgrid)) * static_cast<float>(vgrid);
    CInstance_SetPosition(instance, x, y);
}
