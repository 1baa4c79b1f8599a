#include "engine/world/motion_place.h"

#include "engine/world/collision_builtins.h"
#include "engine/world/collision_queries.h"
#include "engine/world/instance.h"

bool MotionPlace_Free(CInstance* instance, float x, float y, bool againstAll)
{
    return againstAll ? CInstance_PlaceEmpty(instance, x, y, -3) : CInstance_PlaceFree(instance, x, y);
}

bool MotionPlace_Meets(CInstance* instance, float x, float y, int32_t target)
{
    return CInstance_PlaceMeeting(instance, target, x, y);
}

int64_t MotionPlace_Blocker(CInstance* instance, float x, float y, const RValue* target)
{
    return Collision_PlaceAt(instance, x, y, target);
}
