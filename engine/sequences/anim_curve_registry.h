// CAnimCurveRegistry: the animation-curve table (curves by id, the id being
// the slot, up to its capacity).
// Least form: no curve is loaded or made yet, so the table is empty outside
// tests; Install is how a loader (and tests) put one in a slot.
// Main thread only. May call: nothing.
#pragma once

#include <cstdint>
#include <memory>

class CAnimCurve;

class CAnimCurveRegistry {
public:
    // The curve with this id, or null (empty slot or outside the table).
    static CAnimCurve* CurveAt(int32_t id);
    static int32_t Capacity();
    // The first curve, from slot 0 up, whose name is set and equal.
    static CAnimCurve* FindByName(const char* name);

    // Grows the table to at least capacity slots.
    static void Reserve(int32_t capacity);
    // Puts the curve in the slot, which becomes its id.
    static void Install(int32_t slot, std::unique_ptr<CAnimCurve> curve);
    // Frees every curve and empties the table.
    static void Clear();
};
