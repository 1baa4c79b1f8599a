// The instance record: one instance as a saved game keeps it (identity,
// flags, image and motion state, bounding box, alarms, path and timeline
// state, layer, and its members by slot id). Writing goes straight to the
// buffer; reading first takes the whole record into an InstanceRecord, with
// every count checked against the bytes left and the object index checked
// against the object table, and only then changes an instance.
// May call: instances and their setters, the objects table, the geometry
// layer, the saved-value reader and writer, the collector's owner stack.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/world/instance.h"
#include "engine/world/save_values.h"

class IBuffer;

struct InstanceRecord {
    int32_t id = 0;
    uint32_t flags = 0;
    int32_t objectIndex = 0;
    int32_t spriteIndex = -1;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
    float alpha = 1.0f;
    uint32_t blend = 0xFFFFFF;
    int32_t maskIndex = -1;
    float depth = 0.0f;
    float x = 0.0f, y = 0.0f, xstart = 0.0f, ystart = 0.0f, xprevious = 0.0f, yprevious = 0.0f;
    float direction = 0.0f, speed = 0.0f, friction = 0.0f, gravityDirection = 270.0f, gravity = 0.0f;
    float hspeed = 0.0f, vspeed = 0.0f;
    float bbox[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
    bool persistent = false;
    int32_t alarms[kInstanceAlarmCount] = {};
    bool hasPath = false;
    InstancePathState path;
    int32_t layerId = -1;
    std::vector<std::pair<int32_t, SavedValue>> members;
};

void CInstance_WriteRecord(CInstance* instance, IBuffer* buffer);
void InstanceRecord_Write(CInstance* instance, SaveWriter& writer);
// False (the reader holding the message) for a short or damaged record or
// an object index that names no object.
bool InstanceRecord_Read(SaveReader& reader, InstanceRecord* out);
// Fills the instance from the record: the flags replace its own except bit
// 10, the object goes through the set-object step (joining the object's
// lists when addToObjectLists and the record is not deactivated), path
// fields through their setters, members into own slots. Besides bit 10 the
// bits of list membership (15, 18, 19) stay the instance's own: a saved word
// cannot know which lists a new instance is on.
void InstanceRecord_Apply(CInstance* instance, const InstanceRecord& record, bool addToObjectLists);
// Read and apply in one; false (nothing changed) when the record is bad.
bool CInstance_ReadRecord(CInstance* instance, IBuffer* buffer, bool addToObjectLists);
