// The instance-level collision and search commands behind the query
// built-ins: probing self at another position (place tests, instance_place),
// the point, rectangle, line and ellipse searches, the instance at a point,
// the nearest and furthest instance, and instance counting.
// Targets: -3 every active instance of the current room, 0 to 99999 an
// object with its descendants, 100000 and above an instance id; any other
// value (-1, -2 included) matches nothing. Deleted, deactivated and
// destroy-pending instances are never reported.
// Invariant: a probe leaves self's x, y and bounding box exactly as it found
// them (a stale box is refreshed first), and the collision tree's entry for
// self at its real position.
// May call: the collision tree and its lazy inclusion, the geometry layer,
// the objects and the room's lists, the step's pending lists, the
// runtime-error route.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class KZObjectBase;

// One hit collected by a list query: an instance, or (from the tilemap
// tests) the ref of a tilemap element.
struct CollisionHit {
    CInstance* instance = nullptr;
    int64_t tilemapRef = 0;
    bool isTilemap = false;
};
using CollisionHitList = std::vector<CollisionHit>;

// Which search the commands take where they have a choice. kAuto lets the
// lazy inclusion decide; the other two force a route (tests compare them).
enum class CollisionRoute : int32_t { kAuto, kTree, kLists };
extern CollisionRoute g_CollisionRoute;

// The commands that move self report "current self is not an instance" when
// self is not one, and then answer true (place tests) or null. Without a
// current room they answer true or null.

// True when self at (x, y) meets no instance of target.
bool CInstance_PlaceEmpty(KZObjectBase* self, float x, float y, int32_t target);
// True when self at (x, y) meets no solid instance (self never counts).
bool CInstance_PlaceFree(KZObjectBase* self, float x, float y);
// True when CInstance_InstancePlace finds something.
bool CInstance_PlaceMeeting(KZObjectBase* self, int32_t target, float x, float y);
// The first instance of target (never self) that self at (x, y) meets, or
// null. With hits, every such instance is appended and the result is null.
CInstance* CInstance_InstancePlace(KZObjectBase* self, float x, float y, int32_t target, CollisionHitList* hits);

// Shape searches: the first instance of target whose mask (precise or box
// only) meets the shape, or null; with hits every one is appended and the
// result is null. notme skips self (self may be null or a struct).
CInstance* Command_CollisionPoint(KZObjectBase* self, float x, float y, int32_t target, bool precise, bool notme,
                                  CollisionHitList* hits);
// Corners in any order.
CInstance* Command_CollisionRectangle(KZObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notme, CollisionHitList* hits);
CInstance* Command_CollisionLine(KZObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notme, CollisionHitList* hits);
// The ellipse inscribed in the rectangle (a circle passes its square).
CInstance* Command_CollisionEllipse(KZObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CollisionHitList* hits);
// The first instance whose precise mask holds the point.
CInstance* Command_InstancePosition(float x, float y, int32_t target, CollisionHitList* hits);
bool Command_PositionOccupied(float x, float y, int32_t target);

// The instance of target whose (x, y) is nearest to (furthest from) the
// point; the earlier one in list order wins ties; null for an instance id.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
// The usable instances of target, counting pending object changes by their
// new object and instances activated this step.
int32_t Command_InstanceNumber(int32_t target);

// The line test of the tree's line search: the box covers [minX, maxX + 1)
// by [minY, maxY + 1).
bool Command_LineCrossesBox(float x1, float y1, float x2, float y2, float minX, float minY, float maxX, float maxY);
