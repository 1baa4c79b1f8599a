// The collision event pass of a step in a room without a physics world.
// Collision_RunPass is the whole pass: the frame's HandleCollision phase
// (event_phases.cpp) calls it and nothing else. It flushes the collision
// tree's dirty list, searches the tree for every instance on the event list,
// records the pairs whose objects have a collision event with each other in
// either direction, then runs the pairs in the order recorded: both events,
// with the solid rule (a solid pair is put back to its previous positions
// before the events, and moves on by its speed afterwards only when that no
// longer collides).
// Invariant: a pair is recorded once per pass (the second instance of a pair
// was already tested from its own side when its stamp equals the pass
// stamp); the pair array stays allocated between passes.
// Main thread, inside the frame lock. May call: the collision tree, the
// geometry layer, instances, objects, event dispatch.
#pragma once

#include <cstdint>

class CInstance;

struct CollisionPair {
    CInstance* instance;
    CInstance* other;
};

// The pass (see above).
void Collision_RunPass();
// The tree-search callback that records a candidate pair for instance
// (the context); always true, so the search goes on.
bool Collision_CollectPair(CInstance* found, void* instance);
// Runs one recorded pair.
void Collision_HandlePair(const CollisionPair& pair);

// The pairs recorded by the last pass, in order (for tests and the
// developer overlay).
int32_t Collision_PairCount();
const CollisionPair* Collision_Pairs();
// Frees the pair array (game end).
void Collision_FreePairs();
