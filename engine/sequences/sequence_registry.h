// CSequenceRegistry: the sequence table (sequences by index, up to its
// capacity) and the entries the step calls for a room's sequence instances.
// Least form: no sequence is loaded or made yet, so the table is empty
// outside tests; Install is how a loader (and tests) put one in a slot.
// Main thread only. May call: nothing.
#pragma once

#include <cstdint>
#include <memory>

class CRoom;
class CSequence;

class CSequenceRegistry {
public:
    // Runs event (type, number) of the room's sequence instances.
    static void FireRoomEvent(CRoom* room, int type, int number);

    // The sequence in the slot, or null (empty slot or outside the table).
    static CSequence* SequenceAt(int32_t index);
    static int32_t Capacity();
    // The first sequence, from slot 0 up, whose name is set and equal.
    static CSequence* FindByName(const char* name);

    // Grows the table to at least capacity slots.
    static void Reserve(int32_t capacity);
    // Puts the sequence in the slot, which becomes its own index.
    static void Install(int32_t slot, std::unique_ptr<CSequence> sequence);
    // Frees every sequence and empties the table.
    static void Clear();
};
