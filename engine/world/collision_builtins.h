// The collision and position query built-ins (collision_*, instance_place,
// instance_position, place_*, position_*, distance_to_*, point_in_*,
// rectangle_in_*) as a binding table for the "Game.." registrar, and the
// helpers they share with other query built-ins.
// Invariant: handlers read their arguments through PaddedArgs, so a call
// with fewer values than a handler reads sees undefined, never past them.
// May call: the collision commands, the tilemap tests, ds_list, the
// instance iterator, the argument getters, the runtime-error route.
#pragma once

#include <cstdint>

#include "engine/vm/builtin_family.h"
#include "engine/world/collision_queries.h"

class CInstance;
class CDS_List;

BuiltinBindings CollisionBuiltins_Bindings();

// Appends the hits to the ds_list as refs, in the order found or (ordered)
// nearest to (x, y) first by the instances' positions; ties in no fixed
// order.
void Collision_ListToDsList(const CollisionHitList& hits, CDS_List* list, bool ordered, float x, float y);
// The ref of the first hit of self's mask at (x, y) against the target
// argument (an array of targets, a tilemap, an object, an instance), or -1.
int64_t Collision_PlaceAt(CInstance* self, float x, float y, const RValue* target);
// The distance between the two instances' boxes; 1000000 for a null,
// identical, destroyed or deactivated first instance.
float Instance_BoxDistance(CInstance* a, CInstance* b);
bool Point_InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
void Polygon_Project(const float* points, int32_t count, const float axis[2], float* min, float* max);
// 0 apart, 1 the source inside the destination, 2 overlapping otherwise.
int32_t Rectangle_InRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
int32_t Rectangle_InTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                             float x3, float y3);
int32_t Rectangle_InCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius);
