// The collision and position query built-ins.
#include "engine/world/collision_builtins.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/ds/ds_builtins.h"
#include "engine/ds/ds_list.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_arity.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/objects.h"
#include "engine/world/query_targets.h"
#include "engine/world/tilemap_collision.h"

namespace {

constexpr float kFarAway = 1000000.0f;
constexpr const char* kCollisionTest = "Collision test";

// The shapes the collision_* family tests.
enum class Shape { kPoint, kRectangle, kEllipse, kLine };

struct ShapeQuery {
    Shape shape;
    float x1, y1, x2, y2;
    bool precise;
    bool notme;
};

// One target element against the shape: the first hit (tilemap or
// instance) or, with hits, every one appended. Returns the hit's ref or -1.
int64_t TestShape(CInstance* self, const ShapeQuery& q, const QueryTarget& target, CollisionHitList* hits)
{
    if (target.isTilemap) {
        bool hit = false;
        switch (q.shape) {
        case Shape::kPoint:
            hit = Tilemap_PointPlace(q.x1, q.y1, target.tilemapRef, hits);
            break;
        case Shape::kRectangle:
            hit = Tilemap_CollisionRect(q.x1, q.y1, q.x2, q.y2, target.tilemapRef, hits, q.precise);
            break;
        case Shape::kEllipse:
            hit = Tilemap_CollisionEllipse(q.x1, q.y1, q.x2, q.y2, target.tilemapRef, hits, q.precise);
            break;
        case Shape::kLine:
            hit = Tilemap_CollisionLine(q.x1, q.y1, q.x2, q.y2, target.tilemapRef, hits, q.precise);
            break;
        }
        return hit ? target.tilemapRef : -1;
    }
    KZObjectBase* caller = QuerySelf_Object(self);
    const int32_t t = target.value;
    CInstance* found = nullptr;
    switch (q.shape) {
    case Shape::kPoint:
        found = Command_CollisionPoint(caller, q.x1, q.y1, t, q.precise, q.notme, hits);
        break;
    case Shape::kRectangle:
        found = Command_CollisionRectangle(caller, q.x1, q.y1, q.x2, q.y2, t, q.precise, q.notme, hits);
        break;
    case Shape::kEllipse:
        found = Command_CollisionEllipse(caller, q.x1, q.y1, q.x2, q.y2, t, q.precise, q.notme, hits);
        break;
    case Shape::kLine:
        found = Command_CollisionLine(caller, q.x1, q.y1, q.x2, q.y2, t, q.precise, q.notme, hits);
        break;
    }
    return found != nullptr ? RefValue_Make(kRefTypeInstance, found->i_id) : -1;
}

void ReturnHit(RValue* result, int64_t ref)
{
    if (ref == -1)
        QueryResult_Real(result, kNoone);
    else
        QueryResult_Ref(result, ref);
}

void SingleShape(RValue* result, CInstance* self, const ShapeQuery& q, const RValue* target, const char* handleError)
{
    int64_t ref = -1;
    QueryTargets_ForEach(target, handleError, [&](const QueryTarget& t) {
        ref = TestShape(self, q, t, nullptr);
        return ref == -1;
    });
    ReturnHit(result, ref);
}

// The ds_list argument; null (reported) when it names no list.
CDS_List* ListArgument(const RValue* args, int32_t n)
{
    return DsList_GetChecked(Arg_GetRefIndex(args, n, kRefTypeDsList, true));
}

void ListShape(RValue* result, CInstance* self, const ShapeQuery& q, const RValue* target, const char* handleError,
               CDS_List* list, bool ordered, float refX, float refY)
{
    CollisionHitList hits;
    QueryTargets_ForEach(target, handleError, [&](const QueryTarget& t) {
        TestShape(self, q, t, &hits);
        return true;
    });
    Collision_ListToDsList(hits, list, ordered, refX, refY);
    QueryResult_Real(result, static_cast<double>(hits.size()));
}

// notme counts only for an instance self.
bool NotMe(CInstance* self, const RValue* args, int32_t n)
{
    const bool notme = KZGB(args, n);
    return notme && QuerySelf_Instance(self) != nullptr;
}

// ---------------------------------------------------------------------------
// collision_*

void F_CollisionPoint(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<5> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    const ShapeQuery q{Shape::kPoint, x, y, x, y, KZGB(a, 3), NotMe(self, a, 4)};
    SingleShape(result, self, q, &a[2], "collision_point");
}

void F_CollisionPointList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<7> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    const ShapeQuery q{Shape::kPoint, x, y, x, y, KZGB(a, 3), NotMe(self, a, 4)};
    CDS_List* list = ListArgument(a, 5);
    if (list == nullptr)
        return;
    ListShape(result, self, q, &a[2], "collision_point_list", list, KZGB(a, 6), x, y);
}

void F_CollisionRectangle(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<7> padded(argc, argv);
    const RValue* a = padded.Get();
    const ShapeQuery q{Shape::kRectangle, KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGB(a, 5),
                       NotMe(self, a, 6)};
    SingleShape(result, self, q, &a[4], "collision_rectangle");
}

void F_CollisionRectangleList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<9> padded(argc, argv);
    const RValue* a = padded.Get();
    const ShapeQuery q{Shape::kRectangle, KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGB(a, 5),
                       NotMe(self, a, 6)};
    CDS_List* list = ListArgument(a, 7);
    if (list == nullptr)
        return;
    ListShape(result, self, q, &a[4], "collision_rectangle_list", list, KZGB(a, 8), (q.x1 + q.x2) / 2.0f,
              (q.y1 + q.y2) / 2.0f);
}

void F_CollisionCircle(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<6> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1), r = KZGF(a, 2);
    const ShapeQuery q{Shape::kEllipse, x - r, y - r, x + r, y + r, KZGB(a, 4), NotMe(self, a, 5)};
    SingleShape(result, self, q, &a[3], kCollisionTest);
}

void F_CollisionCircleList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<8> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1), r = KZGF(a, 2);
    const ShapeQuery q{Shape::kEllipse, x - r, y - r, x + r, y + r, KZGB(a, 4), NotMe(self, a, 5)};
    CDS_List* list = ListArgument(a, 6);
    if (list == nullptr)
        return;
    ListShape(result, self, q, &a[3], kCollisionTest, list, KZGB(a, 7), x, y);
}

void F_CollisionEllipse(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<7> padded(argc, argv);
    const RValue* a = padded.Get();
    const ShapeQuery q{Shape::kEllipse, KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGB(a, 5), NotMe(self, a, 6)};
    SingleShape(result, self, q, &a[4], kCollisionTest);
}

void F_CollisionEllipseList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<9> padded(argc, argv);
    const RValue* a = padded.Get();
    const ShapeQuery q{Shape::kEllipse, KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGB(a, 5), NotMe(self, a, 6)};
    CDS_List* list = ListArgument(a, 7);
    if (list == nullptr)
        return;
    ListShape(result, self, q, &a[4], kCollisionTest, list, KZGB(a, 8), (q.x1 + q.x2) / 2.0f, (q.y1 + q.y2) / 2.0f);
}

void F_CollisionLine(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<7> padded(argc, argv);
    const RValue* a = padded.Get();
    const ShapeQuery q{Shape::kLine, KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGB(a, 5), NotMe(self, a, 6)};
    SingleShape(result, self, q, &a[4], "collision_line");
}

void F_CollisionLineList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<9> padded(argc, argv);
    const RValue* a = padded.Get();
    const ShapeQuery q{Shape::kLine, KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGB(a, 5), NotMe(self, a, 6)};
    CDS_List* list = ListArgument(a, 7);
    if (list == nullptr)
        return;
    ListShape(result, self, q, &a[4], "collision_line_list", list, KZGB(a, 8), q.x1, q.y1);
}

// ---------------------------------------------------------------------------
// instance_place, instance_position, place_*, position_*

// One target element of a placement probe; with hits, every hit appended.
int64_t PlaceTarget(CInstance* self, float x, float y, const QueryTarget& target, CollisionHitList* hits)
{
    if (target.isTilemap) {
        CInstance* instance = QuerySelf_Require(self);
        if (instance == nullptr)
            return -1;
        return Tilemap_InstancePlace(instance, x, y, target.tilemapRef, hits, true) ? target.tilemapRef : -1;
    }
    CInstance* found = CInstance_InstancePlace(QuerySelf_Object(self), x, y, target.value, hits);
    return found != nullptr ? RefValue_Make(kRefTypeInstance, found->i_id) : -1;
}

// -1 and -2 in a real target argument become self's and other's ids.
void TranslateSelfOther(RValue* target, CInstance* self, CInstance* other)
{
    if (RValue_GetKind(target) != VALUE_REAL)
        return;
    CInstance* who = nullptr;
    if (target->real == -1.0)
        who = QuerySelf_Instance(self);
    else if (target->real == -2.0)
        who = QuerySelf_Instance(other);
    if (who != nullptr)
        target->real = who->i_id;
}

void F_InstancePlace(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<3> padded(argc, argv);
    const RValue* a = padded.Get();
    const int64_t ref = Collision_PlaceAt(self, KZGF(a, 0), KZGF(a, 1), &a[2]);
    ReturnHit(result, ref);
}

void F_InstancePlaceList(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<5> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    CDS_List* list = ListArgument(a, 3);
    if (list == nullptr)
        return;
    CollisionHitList hits;
    QueryTargets_ForEach(&a[2], "instance_place_list", [&](const QueryTarget& t) {
        PlaceTarget(self, x, y, t, &hits);
        return true;
    });
    Collision_ListToDsList(hits, list, KZGB(a, 4), x, y);
    QueryResult_Real(result, static_cast<double>(hits.size()));
}

void F_PlaceMeeting(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<3> padded(argc, argv);
    RValue* a = padded.Get();
    TranslateSelfOther(&a[2], self, other);
    const int64_t ref = Collision_PlaceAt(self, KZGF(a, 0), KZGF(a, 1), &a[2]);
    QueryResult_Real(result, ref != -1 ? 1.0 : 0.0);
}

void F_PlaceFree(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    QueryResult_Real(result, CInstance_PlaceFree(QuerySelf_Object(self), KZGF(a, 0), KZGF(a, 1)) ? 1.0 : 0.0);
}

void F_PlaceEmpty(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<3> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    if (argc >= 3)
        QueryResult_Real(result, Collision_PlaceAt(self, x, y, &a[2]) == -1 ? 1.0 : 0.0);
    else
        QueryResult_Real(result, CInstance_PlaceEmpty(QuerySelf_Object(self), x, y, -3) ? 1.0 : 0.0);
}

// round(v / snap) to the nearest integer (ties to even) as int32.
bool OnGrid(double v, double snap)
{
    if (!(snap > 0.0))
        return true;
    const double steps = std::nearbyint(v / snap);
    // Out of the int32 range (or NaN) the position lies on no grid.
    if (!(steps >= -2147483648.0 && steps <= 2147483647.0))
        return false;
    return std::fabs(v - static_cast<double>(static_cast<int32_t>(steps)) * snap) < 0.001;
}

void F_PlaceSnapped(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    const double hsnap = KZGR(a, 0), vsnap = KZGR(a, 1);
    CInstance* instance = QuerySelf_Require(self);
    if (instance == nullptr)
        return;
    const bool snapped = OnGrid(instance->i_x, hsnap) && OnGrid(instance->i_y, vsnap);
    QueryResult_Real(result, snapped ? 1.0 : 0.0);
}

void F_InstancePosition(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<3> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    int64_t ref = -1;
    QueryTargets_ForEach(&a[2], "instance_position", [&](const QueryTarget& t) {
        if (t.isTilemap) {
            if (Tilemap_PointPlace(x, y, t.tilemapRef, nullptr))
                ref = t.tilemapRef;
        } else if (CInstance* found = Command_InstancePosition(x, y, t.value, nullptr)) {
            ref = RefValue_Make(kRefTypeInstance, found->i_id);
        }
        return ref == -1;
    });
    ReturnHit(result, ref);
}

// Registered with 4 arguments; the fifth (ordered) is read when given.
void F_InstancePositionList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<5> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    CDS_List* list = ListArgument(a, 3);
    if (list == nullptr)
        return;
    const bool ordered = argc >= 5 && KZGB(a, 4);
    CollisionHitList hits;
    QueryTargets_ForEach(&a[2], "instance_position_list", [&](const QueryTarget& t) {
        if (t.isTilemap)
            Tilemap_PointPlace(x, y, t.tilemapRef, &hits);
        else
            Command_InstancePosition(x, y, t.value, &hits);
        return true;
    });
    Collision_ListToDsList(hits, list, ordered, x, y);
    QueryResult_Real(result, static_cast<double>(hits.size()));
}

void F_PositionEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    QueryResult_Real(result, Command_PositionOccupied(KZGF(a, 0), KZGF(a, 1), -3) ? 0.0 : 1.0);
}

void F_PositionMeeting(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<3> padded(argc, argv);
    RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    TranslateSelfOther(&a[2], self, other);
    const ShapeQuery q{Shape::kPoint, x, y, x, y, true, false};
    int64_t ref = -1;
    QueryTargets_ForEach(&a[2], "position_meeting", [&](const QueryTarget& t) {
        ref = TestShape(self, q, t, nullptr);
        return ref == -1;
    });
    QueryResult_Real(result, ref != -1 ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Distances

void F_DistanceToObject(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const RValue* a = padded.Get();
    const int32_t target = KZGI32(a, 0);
    CInstance* instance = QuerySelf_Require(self);
    if (instance == nullptr)
        return;
    float distance = kFarAway;
    InstanceIterator it;
    it.Begin(target, self, other, false);
    for (CInstance* candidate = it.Current(); candidate != nullptr; it.Next(), candidate = it.Current()) {
        if ((candidate->m_Instflags & (kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy)) != 0 ||
            candidate == instance)
            continue;
        distance = std::min(distance, Instance_BoxDistance(candidate, instance));
    }
    QueryResult_Real(result, distance);
}

void F_DistanceToPoint(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    const double x = KZGR(a, 0), y = KZGR(a, 1);
    CInstance* instance = QuerySelf_Require(self);
    if (instance == nullptr)
        return;
    CInstance_UpdateBoundingBox(instance, true);
    const float* box = instance->i_bbox;
    double dx = 0.0, dy = 0.0;
    if (x < box[BBOX_LEFT])
        dx = x - box[BBOX_LEFT];
    else if (x > box[BBOX_RIGHT])
        dx = x - box[BBOX_RIGHT];
    if (y < box[BBOX_TOP])
        dy = y - box[BBOX_TOP];
    else if (y > box[BBOX_BOTTOM])
        dy = y - box[BBOX_BOTTOM];
    QueryResult_Real(result, std::hypot(dx, dy));
}

// ---------------------------------------------------------------------------
// Geometry

void F_PointInRectangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<6> padded(argc, argv);
    const RValue* a = padded.Get();
    const float px = KZGF(a, 0), py = KZGF(a, 1);
    const bool inside = KZGF(a, 2) <= px && px <= KZGF(a, 4) && KZGF(a, 3) <= py && py <= KZGF(a, 5);
    QueryResult_Real(result, inside ? 1.0 : 0.0);
}

void F_PointInTriangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<8> padded(argc, argv);
    const RValue* a = padded.Get();
    const bool inside =
        Point_InTriangle(KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGF(a, 4), KZGF(a, 5), KZGF(a, 6), KZGF(a, 7));
    QueryResult_Real(result, inside ? 1.0 : 0.0);
}

void F_PointInCircle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<5> padded(argc, argv);
    const RValue* a = padded.Get();
    const float dx = KZGF(a, 0) - KZGF(a, 2), dy = KZGF(a, 1) - KZGF(a, 3);
    QueryResult_Real(result, std::sqrt(dx * dx + dy * dy) <= KZGF(a, 4) ? 1.0 : 0.0);
}

void F_RectangleInRectangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<8> padded(argc, argv);
    const RValue* a = padded.Get();
    QueryResult_Real(result, Rectangle_InRectangle(KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGF(a, 4),
                                                   KZGF(a, 5), KZGF(a, 6), KZGF(a, 7)));
}

void F_RectangleInTriangle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<10> padded(argc, argv);
    const RValue* a = padded.Get();
    QueryResult_Real(result, Rectangle_InTriangle(KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGF(a, 4),
                                                  KZGF(a, 5), KZGF(a, 6), KZGF(a, 7), KZGF(a, 8), KZGF(a, 9)));
}

void F_RectangleInCircle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<7> padded(argc, argv);
    const RValue* a = padded.Get();
    QueryResult_Real(result, Rectangle_InCircle(KZGF(a, 0), KZGF(a, 1), KZGF(a, 2), KZGF(a, 3), KZGF(a, 4),
                                                KZGF(a, 5), KZGF(a, 6)));
}

constexpr BuiltinBinding kCollisionBindings[] = {
    {"place_free", F_PlaceFree},
    {"place_empty", F_PlaceEmpty},
    {"place_meeting", F_PlaceMeeting},
    {"place_snapped", F_PlaceSnapped},
    {"distance_to_point", F_DistanceToPoint},
    {"distance_to_object", F_DistanceToObject},
    {"collision_point", F_CollisionPoint},
    {"collision_point_list", F_CollisionPointList},
    {"collision_rectangle", F_CollisionRectangle},
    {"collision_rectangle_list", F_CollisionRectangleList},
    {"collision_circle", F_CollisionCircle},
    {"collision_circle_list", F_CollisionCircleList},
    {"collision_ellipse", F_CollisionEllipse},
    {"collision_ellipse_list", F_CollisionEllipseList},
    {"collision_line", F_CollisionLine},
    {"collision_line_list", F_CollisionLineList},
    {"instance_position", F_InstancePosition},
    {"instance_position_list", F_InstancePositionList},
    {"instance_place", F_InstancePlace},
    {"instance_place_list", F_InstancePlaceList},
    {"position_empty", F_PositionEmpty},
    {"position_meeting", F_PositionMeeting},
    {"point_in_rectangle", F_PointInRectangle},
    {"point_in_triangle", F_PointInTriangle},
    {"point_in_circle", F_PointInCircle},
    {"rectangle_in_rectangle", F_RectangleInRectangle},
    {"rectangle_in_triangle", F_RectangleInTriangle},
    {"rectangle_in_circle", F_RectangleInCircle},
};

} // namespace

BuiltinBindings CollisionBuiltins_Bindings() { return kCollisionBindings; }

// ---------------------------------------------------------------------------
// Shared helpers

int64_t Collision_PlaceAt(CInstance* self, float x, float y, const RValue* target)
{
    int64_t ref = -1;
    QueryTargets_ForEach(target, kCollisionTest, [&](const QueryTarget& t) {
        ref = PlaceTarget(self, x, y, t, nullptr);
        return ref == -1;
    });
    return ref;
}

void Collision_ListToDsList(const CollisionHitList& hits, CDS_List* list, bool ordered, float x, float y)
{
    struct Entry {
        int64_t ref;
        float distance;
    };
    std::vector<Entry> entries;
    entries.reserve(hits.size());
    for (const CollisionHit& hit : hits) {
        Entry entry{0, 0.0f};
        float px = 0.0f, py = 0.0f;
        bool placed = false;
        if (hit.isTilemap) {
            entry.ref = hit.tilemapRef;
            placed = Tilemap_ElementPosition(hit.tilemapRef, &px, &py);
        } else {
            entry.ref = RefValue_Make(kRefTypeInstance, hit.instance != nullptr ? hit.instance->i_id : -1);
            if (hit.instance != nullptr) {
                px = hit.instance->i_x;
                py = hit.instance->i_y;
                placed = true;
            }
        }
        if (ordered && placed) {
            const float dx = px - x, dy = py - y;
            entry.distance = dx * dx + dy * dy;
        }
        entries.push_back(entry);
    }
    if (ordered) {
        // NaN distances would break the ordering: they sort last.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (std::isnan(a.distance) || std::isnan(b.distance))
                return !std::isnan(a.distance) && std::isnan(b.distance);
            return a.distance < b.distance;
        });
    }
    for (const Entry& entry : entries) {
        RValue value;
        value.i64 = entry.ref;
        value.flags = 0;
        value.kind = VALUE_REF;
        list->Add(&value);
    }
}

float Instance_BoxDistance(CInstance* a, CInstance* b)
{
    if (a == nullptr || a == b || a->HasFlag(kInstFlagDeleted) || a->HasFlag(kInstFlagDeactivated) || b == nullptr)
        return kFarAway;
    CInstance_UpdateBoundingBox(a, true);
    CInstance_UpdateBoundingBox(b, true);
    const float* ab = a->i_bbox;
    const float* bb = b->i_bbox;
    float dx = 0.0f, dy = 0.0f;
    if (ab[BBOX_RIGHT] < bb[BBOX_LEFT])
        dx = ab[BBOX_RIGHT] - bb[BBOX_LEFT];
    else if (ab[BBOX_LEFT] > bb[BBOX_RIGHT])
        dx = ab[BBOX_LEFT] - bb[BBOX_RIGHT];
    if (ab[BBOX_BOTTOM] < bb[BBOX_TOP])
        dy = ab[BBOX_BOTTOM] - bb[BBOX_TOP];
    else if (ab[BBOX_TOP] > bb[BBOX_BOTTOM])
        dy = ab[BBOX_TOP] - bb[BBOX_BOTTOM];
    return std::sqrt(dx * dx + dy * dy);
}

bool Point_InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float ex = x2 - x1, ey = y2 - y1;
    const float fx = x3 - x1, fy = y3 - y1;
    const float wx = px - x1, wy = py - y1;
    const float ee = ex * ex + ey * ey, ef = ex * fx + ey * fy, ff = fx * fx + fy * fy;
    const float we = wx * ex + wy * ey, wf = wx * fx + wy * fy;
    const float inv = 1.0f / (ee * ff - ef * ef);
    const float t = (ee * wf - we * ef) * inv;
    const float s = (we * ff - wf * ef) * inv;
    return t >= 0.0f && s >= 0.0f && s + t < 1.0f;
}

void Polygon_Project(const float* points, int32_t count, const float axis[2], float* min, float* max)
{
    for (int32_t i = 0; i < count; ++i) {
        const float d = points[2 * i] * axis[0] + points[2 * i + 1] * axis[1];
        if (i == 0 || d < *min)
            *min = d;
        if (i == 0 || d > *max)
            *max = d;
    }
}

int32_t Rectangle_InRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2)
{
    if (sx1 > sx2)
        std::swap(sx1, sx2);
    if (sy1 > sy2)
        std::swap(sy1, sy2);
    if (dx1 > dx2)
        std::swap(dx1, dx2);
    if (dy1 > dy2)
        std::swap(dy1, dy2);
    if (sx1 >= dx1 && sx2 <= dx2 && sy1 >= dy1 && sy2 <= dy2)
        return 1;
    // Any corner of either inside the other, or a cross-shaped overlap,
    // comes to overlapping closed intervals on both axes.
    if (sx1 <= dx2 && dx1 <= sx2 && sy1 <= dy2 && dy1 <= sy2)
        return 2;
    return 0;
}

int32_t Rectangle_InTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                             float x3, float y3)
{
    const float rect[8] = {sx1, sy1, sx2, sy1, sx2, sy2, sx1, sy2};
    int32_t inside = 0;
    for (int32_t i = 0; i < 4; ++i)
        inside += Point_InTriangle(rect[2 * i], rect[2 * i + 1], x1, y1, x2, y2, x3, y3) ? 1 : 0;
    if (inside == 4)
        return 1;
    if (inside > 0)
        return 2;
    const float triangle[6] = {x1, y1, x2, y2, x3, y3};
    const float axes[5][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {y1 - y2, x2 - x1}, {y2 - y3, x3 - x2}, {y3 - y1, x1 - x3}};
    for (const auto& axis : axes) {
        float tmin = 0.0f, tmax = 0.0f, rmin = 0.0f, rmax = 0.0f;
        Polygon_Project(triangle, 3, axis, &tmin, &tmax);
        Polygon_Project(rect, 4, axis, &rmin, &rmax);
        if (tmin >= rmax || rmin >= tmax)
            return 0;
    }
    return 2;
}

int32_t Rectangle_InCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius)
{
    const float nx = std::clamp(cx, std::min(sx1, sx2), std::max(sx1, sx2));
    const float ny = std::clamp(cy, std::min(sy1, sy2), std::max(sy1, sy2));
    const float r2 = radius * radius;
    auto within = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2; };
    if (!within(nx, ny))
        return 0;
    return within(sx1, sy1) && within(sx2, sy1) && within(sx2, sy2) && within(sx1, sy2) ? 1 : 2;
}
