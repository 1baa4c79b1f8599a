// The collision tree of the room's instance boxes. Least form: the two calls
// instances make when their shape or solidity changes; the R-tree, its dirty
// list and its searches come with rooms and collisions.
// Invariant: instance flag bit 15 is set exactly while the instance is filed
// in the tree.
// May call: instances.
#pragma once

class CInstance;

// Queues an instance whose position, box, mask or solidity changed for the
// box and tree update that runs before collision work.
void CollisionTree_MarkDirty(CInstance* instance);
// Takes the instance out of the tree (when bit 15 is set) and clears bit 15.
void CollisionTree_RemoveInstance(CInstance* instance);
