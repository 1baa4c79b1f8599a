// The per-event object lists and the collision pair set, built once before
// the first room. For each event the frame's passes deliver by (type,
// number), the list holds the indices of the objects whose merged event map
// has it, so a pass visits only instances that can receive it. Building also
// marks the objects that take part in collision events and, when the game
// wants them, files the pairs of objects with a collision event between them.
// Invariant: a list holds ascending object indices, each at most once;
// objects added after the build are in no list. Lists exist for numbers 0 to
// 255 of each of the 15 event types; a number outside that has an empty list.
// May call: the object table, the memory manager, the runner console.
#pragma once

#include <cstdint>

constexpr int32_t kObjectListNumbers = 256;

// A list's indices (count entries), read in order by the passes.
struct ObjectEventList {
    int32_t* objects = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Builds every list, then runs CreateColPairs; prints "Done ObjectLists\n"
// to the silent console.
void ObjectLists_Build();
// Rebuilds type's lists for numbers 0 to lastNumber inclusive.
void ObjectLists_BuildType(int32_t type, int32_t lastNumber);
// Frees every list and empties the pair set.
void ObjectLists_Free();
// The list of (type, number); an empty list outside the table.
const ObjectEventList& ObjectLists_Get(int32_t type, int32_t number);

// Sets the collision-pair flag on every object with a collision event and on
// the other object of each such event, fills the pair set when the game
// wants pairs, and prints its timing line to the output console.
void CreateColPairs();
// The pair key of two object indices, in either order.
constexpr uint64_t ColPair_Key(int32_t a, int32_t b)
{
    const uint32_t high = static_cast<uint32_t>(a > b ? a : b);
    const uint32_t low = static_cast<uint32_t>(a > b ? b : a);
    return (static_cast<uint64_t>(high) << 32) | low;
}
bool ColPairs_Contains(int32_t a, int32_t b);
int32_t ColPairs_Count();
// Whether the header asks for collision pairs (its option bit 57). Nothing
// calls it with true yet: the header as it is read has no 64-bit option word
// that could carry bit 57, so pairs are wanted only through physics or
// managed objects until such a word is found and read.
void ColPairs_SetWanted(bool wanted);
