#include "engine/world/motion_steps.h"

#include <cmath>

#include "engine/world/instance.h"
#include "engine/world/motion_place.h"

namespace {

constexpr float kPiSingle = 3.1415927f;

PotentialSettings g_PotentialSettingsState;

// A bound for the numbers the settings take: NaN and values below 1 read as 1.
float AtLeastOne(float value) { return value >= 1.0f ? value : 1.0f; }

float WrapDegrees(float angle)
{
    float wrapped = std::fmod(angle, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    return wrapped;
}

bool PointIsFinite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// Heads for the point, then moves there.
void MoveTo(CInstance* instance, float x, float y)
{
    CInstance_SetDirection(instance, Motion_PointDirection(instance->i_x, instance->i_y, x, y));
    CInstance_SetPosition(instance, x, y);
}

// The free test for a point a planner may move to: a point that is not a
// finite position is never free, so no planner moves an instance off the
// number line.
bool FreeAt(CInstance* instance, float x, float y, int32_t target, bool checkAll)
{
    return PointIsFinite(x, y) && CInstance_MotionFree(instance, x, y, target, checkAll);
}

} // namespace

PotentialSettings& Motion_Potential() { return g_PotentialSettingsState; }

void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot)
{
    g_PotentialSettingsState.maxRotation = AtLeastOne(maxRotation);
    g_PotentialSettingsState.rotationStep = AtLeastOne(rotationStep);
    g_PotentialSettingsState.ahead = AtLeastOne(ahead);
    g_PotentialSettingsState.onSpot = onSpot;
}

void Motion_ResetPotentialSettings() { g_PotentialSettingsState = PotentialSettings{}; }

float Motion_PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f)
            return 270.0f;
        return dy < 0.0f ? 90.0f : 0.0f;
    }
    const float a = std::atan2(dy, dx) * 180.0f / kPiSingle;
    return a <= 0.0f ? -a : 360.0f - a;
}

bool CInstance_LinearStep(CInstance* instance, float xGoal, float yGoal, float stepSize, int32_t target, bool checkAll)
{
    if (instance->i_x == xGoal && instance->i_y == yGoal)
        return true;
    const float dx = xGoal - instance->i_x;
    const float dy = yGoal - instance->i_y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    float x = xGoal;
    float y = yGoal;
    bool reached = true;
    if (!(distance <= stepSize)) {
        x = instance->i_x + dx * stepSize / distance;
        y = instance->i_y + dy * stepSize / distance;
        reached = false;
    }
    if (FreeAt(instance, x, y, target, checkAll))
        MoveTo(instance, x, y);
    return reached;
}

bool CInstance_PotentialTryDirection(CInstance* instance, float angle, float stepSize, int32_t target, bool checkAll)
{
    const PotentialSettings& settings = g_PotentialSettingsState;
    float turn = std::fabs(WrapDegrees(angle) - WrapDegrees(instance->i_direction));
    if (turn > 180.0f)
        turn = 360.0f - turn;
    if (turn > settings.maxRotation)
        return false;
    const float r = angle * kPiSingle / 180.0f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    const float reach = stepSize * settings.ahead;
    if (!FreeAt(instance, instance->i_x + c * reach, instance->i_y - s * reach, target, checkAll))
        return false;
    const float x = instance->i_x + c * stepSize;
    const float y = instance->i_y - s * stepSize;
    if (!FreeAt(instance, x, y, target, checkAll))
        return false;
    CInstance_SetDirection(instance, WrapDegrees(angle));
    MoveTo(instance, x, y);
    return true;
}

bool CInstance_PotentialStep(CInstance* instance, float xGoal, float yGoal, float stepSize, int32_t target,
                             bool checkAll)
{
    if (instance->i_x == xGoal && instance->i_y == yGoal)
        return true;
    const float dx = xGoal - instance->i_x;
    const float dy = yGoal - instance->i_y;
    if (std::sqrt(dx * dx + dy * dy) <= stepSize) {
        if (FreeAt(instance, xGoal, yGoal, target, checkAll))
            MoveTo(instance, xGoal, yGoal);
        return true;
    }
    if (!PointIsFinite(xGoal, yGoal))
        return false;
    const PotentialSettings& settings = g_PotentialSettingsState;
    const float goalDirection = Motion_PointDirection(instance->i_x, instance->i_y, xGoal, yGoal);
    for (float s = 0.0f; s < 180.0f; s += settings.rotationStep) {
        if (CInstance_PotentialTryDirection(instance, goalDirection - s, stepSize, target, checkAll) ||
            CInstance_PotentialTryDirection(instance, goalDirection + s, stepSize, target, checkAll))
            return false;
    }
    if (settings.onSpot)
        CInstance_SetDirection(instance, instance->i_direction + settings.maxRotation);
    return false;
}

bool CInstance_MotionFree(CInstance* instance, float x, float y, int32_t target, bool checkAll)
{
    if (target == -3)
        return MotionPlace_Free(instance, x, y, checkAll);
    return !MotionPlace_Meets(instance, x, y, target);
}
