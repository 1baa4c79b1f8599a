// The renderer's matrices: the 4 x 4 single-precision Matrix (row-major,
// points are row vectors multiplied on the left, so translation sits in
// elements 12..14 and a x b applies a first), its math and builders, the
// five current slots (view, projection, world, world-view and
// world-view-projection) and the renderer's light data.
// Invariant: slots 3 and 4 always equal world x view and world x view x
// projection; every slot write flushes the vertex batch first, so batched
// vertices draw under the matrices they were made with.
// Main thread only.
// May call: the vertex batch and the state manager's group word.
#pragma once

#include <cstdint>

struct Matrix {
    float m[16];
};

enum MatrixSlot : int32_t {
    kMatrixView = 0,
    kMatrixProjection = 1,
    kMatrixWorld = 2,
    kMatrixWorldView = 3,
    kMatrixWorldViewProjection = 4,
};
constexpr int32_t kMatrixSlotCount = 5;

Matrix Matrix_Identity();
// out = a x b; out must differ from both inputs.
void Matrix_Multiply(Matrix* out, const Matrix& a, const Matrix& b);
Matrix* Matrix_MultiplyInto(Matrix* out, const Matrix& a, const Matrix& b);
// Inverts in place; false (matrix unchanged) when the determinant is 0.
bool Matrix_Invert(Matrix* matrix);
void Matrix_BuildOrtho(Matrix* out, float width, float height, float znear, float zfar);
void Matrix_BuildPerspective(Matrix* out, float width, float height, float znear, float zfar);
void Matrix_BuildPerspectiveFov(Matrix* out, float fovRadians, float aspect, float znear, float zfar);
void Matrix_BuildLookAt(Matrix* out, const float eye[3], const float target[3], const float up[3]);
void Matrix_BuildRotationZ(Matrix* out, float degrees);

// Slot 0..4 into out (identity for another index).
void Matrix_Get(int32_t index, Matrix* out);
// Sets slot 0, 1 or 2; nothing without a device.
void Matrix_Set(int32_t index, const Matrix& matrix);
// Writes the given slots (null = unchanged); nothing without a device.
void Matrix_SetWorldViewProj(const Matrix* world, const Matrix* view, const Matrix* projection);
// All five slots, contiguous (what the transform constants upload).
const Matrix* Matrix_All();
// Slots back to identity (device start-up, tests).
void Matrix_ResetAll();
bool Matrix_ViewProjectionChanged();
void Matrix_ClearViewProjectionChanged();

// The renderer's light data: what the lighting constants upload.
struct RendererLight {
    int32_t kind = 0;  // 0 directional, 1 point
    bool enabled = false;
    float vector[3] = {};  // position, or the normalised direction (not negated)
    float range = 0.0f;
    float colour[4] = {};
};
constexpr int32_t kLightCount = 8;
void Light_SetDirectional(int32_t index, float x, float y, float z, uint32_t colour);
void Light_SetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void Light_SetEnabled(int32_t index, bool enabled);
void Light_SetAmbient(uint32_t colour);
const RendererLight* Light_GetAll();
const float* Light_GetAmbient();
void Light_ResetAll();
