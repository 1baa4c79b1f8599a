// Instance geometry: the bounding box from the mask sprite, image index and
// number reads, the shape tests between instances, and the physics body of
// an instance. Least form: boxes of axis-aligned, unrotated and rotated
// rectangle masks without per-frame mask data or skeletons; an instance
// without a mask sprite keeps the box it was given. The shape tests answer
// "no contact" until the collision geometry exists; paths and physics
// bodies come with paths and physics.
// Invariant: after Compute_BoundingBox, bit 3 (dirty) is clear.
// May call: the sprite table, the collision tree.
#pragma once

class CInstance;
class CRoom;

// Recomputes i_bbox; with updateTree the collision tree re-files the
// instance from its old box.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
// Whether the two instances' masks meet: false for the same instance or a
// deleted or destroy-pending one; refresh recomputes dirty boxes first.
bool Collision_Instance(CInstance* a, CInstance* b, bool refresh);
// Whether the instance's mask (precise) or box contains the point.
bool CInstance_CollidePoint(CInstance* instance, float x, float y, bool precise);
// Moves a path-following instance along its path; true at a path end.
bool CInstance_AdvancePath(CInstance* instance);
// Recomputes the box when it is marked dirty.
void CInstance_UpdateBoundingBox(CInstance* instance, bool updateTree);
float CInstance_GetImageIndex(CInstance* instance);
float CInstance_GetImageNumber(CInstance* instance);
void CInstance_CreatePhysicsObject(CInstance* instance, CRoom* room);
// Destroys the instance's physics body, when it has one.
void CInstance_DestroyPhysicsObject(CInstance* instance);
