// Instance geometry: the bounding box from the mask sprite, image index and
// number reads, the shape tests of an instance against another instance, a
// point, a rectangle, a line and an ellipse (rectangle, rotated rectangle
// and precise masks), and the physics body of an instance. Skeletal
// collision, paths and physics bodies come with their subsystems: no
// instance uses skeletal collision yet.
// Invariant: after Compute_BoundingBox, bit 3 (dirty) is clear; a box with a
// non-finite edge meets nothing.
// May call: the sprite table and its pixel tests, the collision tree.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
class CSprite;

// Four corners (x, y) of an instance's rotated local box: (left, top),
// (right, top), (right, bottom), (left, bottom).
struct OrientedBox {
    float x[4];
    float y[4];
};

// The sprite whose mask the instance collides with: its mask index when set,
// else its sprite; null when that names no sprite.
CSprite* CInstance_MaskSprite(const CInstance* instance);
// Recomputes i_bbox; with updateTree the collision tree re-files the
// instance from its old box.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
// Whether the two instances' masks meet: false for the same instance or a
// deleted or destroy-pending one; refresh recomputes dirty boxes first.
bool Collision_Instance(CInstance* a, CInstance* b, bool refresh);
// Whether the instance's box, shape or (precise) mask holds the point.
bool CInstance_CollidePoint(CInstance* instance, float x, float y, bool precise);
bool CInstance_CollideRect(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool CInstance_CollideLine(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool CInstance_CollideEllipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool CInstance_UsesSkeletalCollision(const CInstance* instance);

OrientedBox CInstance_OrientedBox(CInstance* instance);
// Separating-axis tests; touching counts as separated.
bool OrientedBox_Overlaps(const OrientedBox& a, const OrientedBox& b);
bool OrientedBox_OverlapsEllipse(const OrientedBox& a, float cx, float cy, float rx, float ry);
bool OrientedBox_OverlapsLine(const OrientedBox& a, float x1, float y1, float x2, float y2);
bool OrientedBox_ContainsPoint(const OrientedBox& a, float x, float y);

// After a sprite's origin or box changed: every instance of the current
// room (active and deactivated) showing that sprite gets a dirty box.
void Sprite_MarkInstancesDirty(int32_t spriteIndex);

// Moves a path-following instance along its path; true at a path end.
bool CInstance_AdvancePath(CInstance* instance);
// Recomputes the box when it is marked dirty.
void CInstance_UpdateBoundingBox(CInstance* instance, bool updateTree);
float CInstance_GetImageIndex(CInstance* instance);
float CInstance_GetImageNumber(CInstance* instance);
void CInstance_CreatePhysicsObject(CInstance* instance, CRoom* room);
// Destroys the instance's physics body, when it has one.
void CInstance_DestroyPhysicsObject(CInstance* instance);
