#include "engine/world/instance_record.h"

#include <climits>

#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/objects.h"

namespace {

// Bits that say which of the engine's lists this instance is on: a saved
// word cannot know them.
constexpr uint32_t kInstanceOwnFlags =
    kInstFlagOnLayer | kInstFlagInCollisionTree | kInstFlagObjectChangePending | kInstFlagOnDeactivatedList;

// Slot id and the least value record.
constexpr int64_t kLeastMemberBytes = 8;

void WriteMembers(CInstance* instance, SaveWriter& writer)
{
    const SlotHashMap* map = instance->MemberMap();
    int32_t count = 0;
    if (map != nullptr) {
        for (int32_t i = 0; i < map->capacity; ++i)
            count += map->entries[i].hash != 0 && map->entries[i].value != nullptr ? 1 : 0;
    }
    writer.S32(count);
    if (count == 0)
        return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const SlotHashEntry& entry = map->entries[i];
        if (entry.hash == 0 || entry.value == nullptr)
            continue;
        writer.S32(entry.id);
        SavedValue_Write(writer, entry.value);
    }
}

bool ReadFloats(SaveReader& reader, std::initializer_list<float*> fields)
{
    for (float* field : fields) {
        if (!reader.F32(field))
            return false;
    }
    return true;
}

} // namespace

void InstanceRecord_Write(CInstance* instance, SaveWriter& writer)
{
    if (instance->HasFlag(kInstFlagBBoxDirty))
        Compute_BoundingBox(instance, false);
    writer.S32(instance->i_id);
    writer.U32(instance->m_Instflags);
    writer.S32(instance->i_objectindex);
    writer.S32(instance->i_spriteindex);
    for (float value : {instance->i_imageindex, instance->i_imagespeed, instance->i_imagescalex,
                        instance->i_imagescaley, instance->i_imageangle, instance->i_imagealpha})
        writer.F32(value);
    writer.U32(instance->i_imageblend);
    writer.S32(instance->i_maskindex);
    writer.F32(instance->i_depth);
    for (float value : {instance->i_x, instance->i_y, instance->i_xstart, instance->i_ystart, instance->i_xprevious,
                        instance->i_yprevious, instance->i_direction, instance->i_speed, instance->i_friction,
                        instance->i_gravitydir, instance->i_gravity, instance->i_hspeed, instance->i_vspeed})
        writer.F32(value);
    for (int32_t edge : {BBOX_LEFT, BBOX_RIGHT, BBOX_TOP, BBOX_BOTTOM})
        writer.F32(instance->i_bbox[edge]);
    writer.S32(instance->HasFlag(kInstFlagPersistent) ? 1 : 0);
    for (int32_t alarm : instance->timer)
        writer.S32(alarm);
    const InstancePathState* path = instance->pPath;
    writer.S32(path != nullptr ? 1 : 0);
    if (path != nullptr) {
        writer.S32(path->i_pathindex);
        for (float value : {path->i_pathposition, path->i_pathpositionprevious, path->i_pathspeed, path->i_pathscale,
                            path->i_pathorientation})
            writer.F32(value);
        writer.S32(path->i_pathend);
        writer.F32(path->i_pathxstart);
        writer.F32(path->i_pathystart);
        writer.S32(path->i_timelineindex);
        writer.F32(path->i_timelineprevposition);
        writer.F32(path->i_timelineposition);
        writer.F32(path->i_timelinespeed);
    }
    writer.S32(instance->m_layerID);
    WriteMembers(instance, writer);
}

void CInstance_WriteRecord(CInstance* instance, IBuffer* buffer)
{
    SaveWriter writer(buffer);
    InstanceRecord_Write(instance, writer);
}

bool InstanceRecord_Read(SaveReader& reader, InstanceRecord* out)
{
    InstanceRecord& r = *out;
    if (!reader.S32(&r.id) || !reader.U32(&r.flags) || !reader.S32(&r.objectIndex) || !reader.S32(&r.spriteIndex))
        return false;
    // The id table has no place for a negative id.
    if (r.id < 0)
        return reader.Fail("an instance of id " + std::to_string(r.id));
    // The set-object step stores -1 as 0.
    const int32_t objectIndex = r.objectIndex == -1 ? 0 : r.objectIndex;
    if (!Object_Exists(objectIndex))
        return reader.Fail("an instance of object " + std::to_string(r.objectIndex) + ", which does not exist");
    if (!ReadFloats(reader, {&r.imageIndex, &r.imageSpeed, &r.xscale, &r.yscale, &r.angle, &r.alpha}) ||
        !reader.U32(&r.blend) || !reader.S32(&r.maskIndex) || !reader.F32(&r.depth))
        return false;
    if (!ReadFloats(reader, {&r.x, &r.y, &r.xstart, &r.ystart, &r.xprevious, &r.yprevious, &r.direction, &r.speed,
                             &r.friction, &r.gravityDirection, &r.gravity, &r.hspeed, &r.vspeed}))
        return false;
    if (!ReadFloats(reader, {&r.bbox[BBOX_LEFT], &r.bbox[BBOX_RIGHT], &r.bbox[BBOX_TOP], &r.bbox[BBOX_BOTTOM]}))
        return false;
    int32_t flag = 0;
    if (!reader.S32(&flag))
        return false;
    r.persistent = flag != 0;
    for (int32_t& alarm : r.alarms) {
        if (!reader.S32(&alarm))
            return false;
    }
    if (!reader.S32(&flag))
        return false;
    r.hasPath = flag != 0;
    if (r.hasPath) {
        InstancePathState& p = r.path;
        if (!reader.S32(&p.i_pathindex) ||
            !ReadFloats(reader, {&p.i_pathposition, &p.i_pathpositionprevious, &p.i_pathspeed, &p.i_pathscale,
                                 &p.i_pathorientation}) ||
            !reader.S32(&p.i_pathend) || !ReadFloats(reader, {&p.i_pathxstart, &p.i_pathystart}) ||
            !reader.S32(&p.i_timelineindex) ||
            !ReadFloats(reader, {&p.i_timelineprevposition, &p.i_timelineposition, &p.i_timelinespeed}))
            return false;
    }
    int32_t members = 0;
    if (!reader.S32(&r.layerId) || !reader.Count(&members, kLeastMemberBytes, "member count"))
        return false;
    r.members.resize(static_cast<size_t>(members));
    for (auto& [slot, value] : r.members) {
        if (!reader.S32(&slot))
            return false;
        // A member map files id + 1 as its hash, and a hash of 0 is an empty
        // entry: the largest id has no place in it.
        if (slot < 0 || slot == INT32_MAX)
            return reader.Fail("member slot id " + std::to_string(slot));
        if (!SavedValue_Read(reader, &value))
            return false;
    }
    return true;
}

void InstanceRecord_Apply(CInstance* instance, const InstanceRecord& r, bool addToObjectLists)
{
    instance->i_id = r.id;
    CInstance_SetObject(instance, r.objectIndex, addToObjectLists && (r.flags & kInstFlagDeactivated) == 0);
    // The set-object step takes the object's settings; the record's own win.
    instance->m_Instflags = (r.flags & ~kInstanceOwnFlags) | (instance->m_Instflags & kInstanceOwnFlags);
    instance->i_lastImageNumber = -1.0f;
    instance->i_spriteindex = r.spriteIndex;
    instance->i_imageindex = r.imageIndex;
    instance->i_imagespeed = r.imageSpeed;
    instance->i_imagescalex = r.xscale;
    instance->i_imagescaley = r.yscale;
    instance->i_imageangle = r.angle;
    instance->i_imagealpha = r.alpha;
    instance->i_imageblend = r.blend;
    instance->i_maskindex = r.maskIndex;
    instance->i_depth = r.depth;
    instance->i_x = r.x;
    instance->i_y = r.y;
    instance->i_xstart = r.xstart;
    instance->i_ystart = r.ystart;
    instance->i_xprevious = r.xprevious;
    instance->i_yprevious = r.yprevious;
    instance->i_direction = r.direction;
    instance->i_speed = r.speed;
    instance->i_friction = r.friction;
    instance->i_gravitydir = r.gravityDirection;
    instance->i_gravity = r.gravity;
    instance->i_hspeed = r.hspeed;
    instance->i_vspeed = r.vspeed;
    for (int32_t edge = 0; edge < 4; ++edge)
        instance->i_bbox[edge] = r.bbox[edge];
    if (r.persistent)
        instance->m_Instflags |= kInstFlagPersistent;
    else
        instance->m_Instflags &= ~kInstFlagPersistent;
    for (int32_t i = 0; i < kInstanceAlarmCount; ++i)
        instance->timer[i] = r.alarms[i];
    if (r.hasPath) {
        const InstancePathState& p = r.path;
        CInstance_SetPathIndex(instance, p.i_pathindex);
        CInstance_SetPathPosition(instance, p.i_pathposition);
        CInstance_SetPathPositionPrevious(instance, p.i_pathpositionprevious);
        CInstance_SetPathSpeed(instance, p.i_pathspeed);
        CInstance_SetPathScale(instance, p.i_pathscale);
        CInstance_SetPathOrientation(instance, p.i_pathorientation);
        CInstance_SetPathEndAction(instance, p.i_pathend);
        CInstance_SetPathXStart(instance, p.i_pathxstart);
        CInstance_SetPathYStart(instance, p.i_pathystart);
        CInstance_SetTimelineIndex(instance, p.i_timelineindex);
        CInstance_SetTimelinePrevPosition(instance, p.i_timelineprevposition);
        CInstance_SetTimelinePosition(instance, p.i_timelineposition);
        CInstance_SetTimelineSpeed(instance, p.i_timelinespeed);
    }
    instance->m_layerID = r.layerId;
    if (!r.members.empty()) {
        GCOwnerScope owner(instance);
        for (const auto& [slot, saved] : r.members) {
            RValue value;
            SavedValue_ToRValue(saved, &value, instance);
            if (RValue* member = KZObjectBase_GetOrAddSlot(instance, slot))
                RValue_Assign(member, &value);
            RValue_Release(&value);
        }
    }
}

bool CInstance_ReadRecord(CInstance* instance, IBuffer* buffer, bool addToObjectLists)
{
    SaveReader reader(buffer);
    InstanceRecord record;
    if (!InstanceRecord_Read(reader, &record))
        return false;
    InstanceRecord_Apply(instance, record, addToObjectLists);
    return true;
}
