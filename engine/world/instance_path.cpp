#include "engine/world/instance_path.h"

#include "engine/paths/path_assets.h"
#include "engine/world/instance.h"

namespace {

// A path with points and a length; none exists until paths are loaded.
bool PathUsable(int32_t path) { return path >= 0 && path < Path_Count(); }

} // namespace

void CInstance_StartPath(CInstance* instance, int32_t path, float speed, float scale, float orientation,
                         bool relative, int32_t endAction)
{
    if (instance == nullptr)
        return;
    CInstance_SetPathIndex(instance, path);
    if (path < 0)
        return;
    if (!PathUsable(path) || scale < 0.0f) {
        CInstance_SetPathIndex(instance, -1);
        return;
    }
    const float position = speed >= 0.0f ? 0.0f : 1.0f;
    CInstance_SetPathSpeed(instance, speed);
    CInstance_SetPathPosition(instance, position);
    CInstance_SetPathPositionPrevious(instance, position);
    CInstance_SetPathScale(instance, scale);
    CInstance_SetPathOrientation(instance, orientation);
    CInstance_SetPathEndAction(instance, endAction);
    // With a path table: relative starts at the current position, absolute
    // moves to the path's point at the position.
    (void)relative;
    CInstance_SetPathXStart(instance, instance->i_x);
    CInstance_SetPathYStart(instance, instance->i_y);
}
