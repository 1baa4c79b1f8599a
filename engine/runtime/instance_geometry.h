// Instance geometry: the bounding box from the mask sprite, image index and
// number reads, and the physics body of an instance. Least form: boxes of
// axis-aligned, unrotated and rotated rectangle masks without per-frame mask
// data or skeletons; the collision tests and physics bodies come with
// collisions and physics.
// Invariant: after Compute_BoundingBox, bit 3 (dirty) is clear.
// May call: the sprite table, the collision tree.
#pragma once

class CInstance;
class CRoom;

// Recomputes i_bbox; with updateTree the collision tree re-files the
// instance from its old box.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
// Recomputes the box when it is marked dirty.
void CInstance_UpdateBoundingBox(CInstance* instance, bool updateTree);
float CInstance_GetImageIndex(CInstance* instance);
float CInstance_GetImageNumber(CInstance* instance);
void CInstance_CreatePhysicsObject(CInstance* instance, CRoom* room);
// Destroys the instance's physics body, when it has one.
void CInstance_DestroyPhysicsObject(CInstance* instance);
