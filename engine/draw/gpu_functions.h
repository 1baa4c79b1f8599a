// The "3D.." family of built-ins: the matrix built-ins (the current view,
// projection and world matrices, builders, products, the script matrix
// stack) and the light built-ins. The GPU state built-ins join this family
// with the scripts' GPU state; this registrar holds the matrices and lights.
// Main thread only.
// May call: the renderer's matrices and lights, the built-in registry, the
// runtime's arrays, the current room (its size for a perspective view).
#pragma once

#include <cstdint>

void GPUFunctions_Register();

// The script-side light table of slot 0..7 (what draw_light_get reads).
struct ScriptLight {
    int32_t kind = 0;
    float enabled = 0.0f;
    float direction[4] = {};
    float positionRange[4] = {};
    float colour[4] = {};
};
const ScriptLight* GPUFunctions_Light(int32_t index);
// The matrix stack's current index (0 = empty).
int32_t GPUFunctions_MatrixStackIndex();
