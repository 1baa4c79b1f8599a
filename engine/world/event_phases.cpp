#include "engine/world/event_phases.h"

#include "engine/world/async_events.h"

#include <cmath>

#include "engine/world/collision_events.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/listed_instances.h"
#include "engine/world/step_state.h"
#include "engine/world/time_sources.h"
#include "engine/world/timelines.h"
#include "engine/sprites/sprite_table.h"

namespace {
// Instance flag: outside the room at the last outside-room test.
constexpr uint32_t kInstFlagOutsideRoom = 1u << 13;

bool HasShape(const CInstance* instance)
{
    return Sprite_IsValid(instance->i_spriteindex) || Sprite_IsValid(instance->i_maskindex);
}

// The box of an instance that has a sprite or mask, brought up to date.
struct Box {
    float left, top, right, bottom;
};
Box BoxOf(CInstance* instance)
{
    if (instance->HasFlag(kInstFlagBBoxDirty))
        Compute_BoundingBox(instance, true);
    return {instance->i_bbox[BBOX_LEFT], instance->i_bbox[BBOX_TOP], instance->i_bbox[BBOX_RIGHT],
            instance->i_bbox[BBOX_BOTTOM]};
}

bool OutsideRoom(CInstance* instance, float width, float height)
{
    if (HasShape(instance)) {
        const Box b = BoxOf(instance);
        return b.right < 0.0f || b.left > width || b.bottom < 0.0f || b.top > height;
    }
    return instance->i_x < 0.0f || instance->i_x > width || instance->i_y < 0.0f || instance->i_y > height;
}

bool CrossesRoomBoundary(CInstance* instance, float width, float height)
{
    if (HasShape(instance)) {
        const Box b = BoxOf(instance);
        return b.left < 0.0f || b.right > width || b.top < 0.0f || b.bottom > height;
    }
    return instance->i_x < 0.0f || instance->i_x > width || instance->i_y < 0.0f || instance->i_y > height;
}

// A visible view's outline: its axis-aligned box and, with a camera, the
// quad the camera sees (which may be rotated) for the precise test.
struct ViewShape {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool precise = false;
    float px[4] = {}, py[4] = {};  // the quad's corners in order
    float cx = 0.0f, cy = 0.0f;    // its centre
};

// Cameras do not exist yet: every view is a view without a camera, whose box
// is the origin and whose precise test is off.
ViewShape View_Prepare(const RoomView&) { return ViewShape{}; }

float SideValue(const ViewShape& v, int32_t edge, float qx, float qy)
{
    const int32_t nextCorner = (edge + 1) & 3;
    const float ex = v.px[nextCorner] - v.px[edge];
    const float ey = v.py[nextCorner] - v.py[edge];
    return (qy - v.py[edge]) * ex - (qx - v.px[edge]) * ey;
}

// A point exactly on an edge's line counts as inside: only a strictly
// opposite sign to the centre's is the outer side.
bool OnOuterSide(const ViewShape& v, int32_t edge, float qx, float qy)
{
    const float centre = SideValue(v, edge, v.cx, v.cy);
    const float side = SideValue(v, edge, qx, qy);
    return (centre > 0.0f && side < 0.0f) || (centre < 0.0f && side > 0.0f);
}

bool BoxAllOutsideSomeEdge(const ViewShape& v, const Box& b)
{
    const float xs[4] = {b.left, b.right, b.right, b.left};
    const float ys[4] = {b.top, b.top, b.bottom, b.bottom};
    for (int32_t edge = 0; edge < 4; ++edge) {
        int32_t outer = 0;
        for (int32_t c = 0; c < 4; ++c)
            outer += OnOuterSide(v, edge, xs[c], ys[c]) ? 1 : 0;
        if (outer == 4)
            return true;
    }
    return false;
}

bool AnyCornerOutside(const ViewShape& v, const Box& b)
{
    const float xs[4] = {b.left, b.right, b.right, b.left};
    const float ys[4] = {b.top, b.top, b.bottom, b.bottom};
    for (int32_t edge = 0; edge < 4; ++edge) {
        for (int32_t c = 0; c < 4; ++c) {
            if (OnOuterSide(v, edge, xs[c], ys[c]))
                return true;
        }
    }
    return false;
}

bool BoxMissesView(const ViewShape& v, const Box& b)
{
    return b.right < v.minX || b.left > v.maxX || b.bottom < v.minY || b.top > v.maxY;
}

bool OutsideView(CInstance* instance, const ViewShape& v)
{
    if (HasShape(instance)) {
        const Box b = BoxOf(instance);
        if (BoxMissesView(v, b))
            return true;
        return v.precise && BoxAllOutsideSomeEdge(v, b);
    }
    const float x = instance->i_x;
    const float y = instance->i_y;
    if (x < v.minX || x > v.maxX || y < v.minY || y > v.maxY)
        return true;
    if (!v.precise)
        return false;
    for (int32_t edge = 0; edge < 4; ++edge) {
        if (OnOuterSide(v, edge, x, y))
            return true;
    }
    return false;
}

bool OnViewBoundary(CInstance* instance, const ViewShape& v)
{
    if (!HasShape(instance))
        return false;
    const Box b = BoxOf(instance);
    if (BoxMissesView(v, b))
        return false;
    if (!v.precise)
        return !(b.right < v.maxX && b.left > v.minX && b.bottom < v.maxY && b.top > v.minY);
    return !BoxAllOutsideSomeEdge(v, b) && AnyCornerOutside(v, b);
}
} // namespace

void HandleStep(int32_t kind)
{
    const int64_t pass = EventPass_Begin();
    ForEachListedInstance(EVENT_STEP, kind, pass,
                          [kind](CInstance* instance) { Event_Dispatch(instance, instance, EVENT_STEP, kind); });
}

void HandleAlarm()
{
    const int64_t pass = EventPass_Begin();
    for (int32_t n = 0; n < kInstanceAlarmCount; ++n) {
        ForEachListedInstance(EVENT_ALARM, n, pass, [n](CInstance* instance) {
            if (instance->timer[n] >= 0)
                --instance->timer[n];
            if (instance->timer[n] == 0)
                Event_Dispatch(instance, instance, EVENT_ALARM, n);
        });
    }
}

void HandleOther()
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    const float width = static_cast<float>(room->m_width);
    const float height = static_cast<float>(room->m_height);

    ForEachListedInstance(EVENT_OTHER, OTHER_OUTSIDE_ROOM, EventPass_Begin(), [width, height](CInstance* instance) {
        const bool outside = OutsideRoom(instance, width, height);
        if (outside && !instance->HasFlag(kInstFlagOutsideRoom))
            Event_Dispatch(instance, instance, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
        // The event may have moved or destroyed it; the state noted is the
        // one the test saw.
        if (outside)
            instance->m_Instflags |= kInstFlagOutsideRoom;
        else
            instance->m_Instflags &= ~kInstFlagOutsideRoom;
    });

    ForEachListedInstance(EVENT_OTHER, OTHER_INTERSECT_BOUNDARY, EventPass_Begin(),
                          [width, height](CInstance* instance) {
                              if (CrossesRoomBoundary(instance, width, height))
                                  Event_Dispatch(instance, instance, EVENT_OTHER, OTHER_INTERSECT_BOUNDARY);
                          });

    if (!room->m_enableViews)
        return;
    ViewShape shapes[kRoomViewCount];
    for (int32_t v = 0; v < kRoomViewCount; ++v) {
        if (room->m_views[v].visible)
            shapes[v] = View_Prepare(room->m_views[v]);
    }
    const int64_t outsidePass = EventPass_Begin();
    for (int32_t v = 0; v < kRoomViewCount; ++v) {
        if (!room->m_views[v].visible)
            continue;
        const ViewShape& shape = shapes[v];
        ForEachListedInstance(EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + v, outsidePass, [&shape, v](CInstance* instance) {
            if (OutsideView(instance, shape))
                Event_Dispatch(instance, instance, EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + v);
        });
    }
    const int64_t boundaryPass = EventPass_Begin();
    for (int32_t v = 0; v < kRoomViewCount; ++v) {
        if (!room->m_views[v].visible)
            continue;
        const ViewShape& shape = shapes[v];
        ForEachListedInstance(EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + v, boundaryPass, [&shape, v](CInstance* instance) {
            if (OnViewBoundary(instance, shape))
                Event_Dispatch(instance, instance, EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + v);
        });
    }
}

void HandleCollision() { Collision_RunPass(); }
void Run_TimeLines() { TimeLine_RunPhase(); }
void Run_TimeSources() { TimeSource_RunStep(g_DeltaTime); }
void Run_DispatchHttpResults() { AsyncEvent_DeliverPosted(); }
