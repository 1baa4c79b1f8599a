#include "engine/render/matrix.h"

#include "engine/render/shader_state.h"

#include "engine/render/display.h"
#include "engine/render/render_state.h"
#include "engine/render/vertex_batch.h"

#include <cmath>
#include <cstring>

namespace {

Matrix g_slots[kMatrixSlotCount] = {Matrix_Identity(), Matrix_Identity(), Matrix_Identity(), Matrix_Identity(),
                                    Matrix_Identity()};
bool g_viewProjectionChanged = true;
RendererLight g_lights[kLightCount];
float g_ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void Cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void RecomputeProducts(bool worldView)
{
    if (worldView)
        Matrix_Multiply(&g_slots[kMatrixWorldView], g_slots[kMatrixWorld], g_slots[kMatrixView]);
    Matrix_Multiply(&g_slots[kMatrixWorldViewProjection], g_slots[kMatrixWorldView], g_slots[kMatrixProjection]);
}

void ColourToFloats(float out[4], uint32_t colour)
{
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

} // namespace

Matrix Matrix_Identity()
{
    Matrix identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    return identity;
}

void Matrix_Multiply(Matrix* out, const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i * 4 + k] * b.m[k * 4 + j];
            out->m[i * 4 + j] = sum;
        }
    }
}

Matrix* Matrix_MultiplyInto(Matrix* out, const Matrix& a, const Matrix& b)
{
    Matrix_Multiply(out, a, b);
    return out;
}

bool Matrix_Invert(Matrix* matrix)
{
    const float* m = matrix->m;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant == 0.0f)
        return false;
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        matrix->m[i] = inv[i] * scale;
    return true;
}

void Matrix_BuildOrtho(Matrix* out, float width, float height, float znear, float zfar)
{
    *out = Matrix_Identity();
    if (width == 0.0f || height == 0.0f || znear == zfar)
        return;
    *out = Matrix{};
    out->m[0] = 2.0f / width;
    out->m[5] = 2.0f / height;
    out->m[10] = 1.0f / (zfar - znear);
    out->m[14] = znear / (znear - zfar);
    out->m[15] = 1.0f;
}

void Matrix_BuildPerspective(Matrix* out, float width, float height, float znear, float zfar)
{
    *out = Matrix_Identity();
    if (width == 0.0f || height == 0.0f || znear == zfar)
        return;
    *out = Matrix{};
    out->m[0] = 2.0f * znear / width;
    out->m[5] = 2.0f * znear / height;
    out->m[10] = zfar / (zfar - znear);
    out->m[11] = 1.0f;
    out->m[14] = -znear * zfar / (zfar - znear);
}

void Matrix_BuildPerspectiveFov(Matrix* out, float fovRadians, float aspect, float znear, float zfar)
{
    *out = Matrix_Identity();
    if (fovRadians == 0.0f || aspect == 0.0f || znear == zfar)
        return;
    *out = Matrix{};
    const float s = 1.0f / std::tan(fovRadians / 2.0f);
    out->m[0] = s / aspect;
    out->m[5] = s;
    out->m[10] = zfar / (zfar - znear);
    out->m[11] = 1.0f;
    out->m[14] = -znear * zfar / (zfar - znear);
}

void Matrix_BuildLookAt(Matrix* out, const float eye[3], const float target[3], const float up[3])
{
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(z);
    float u[3] = {up[0], up[1], up[2]};
    Normalise(u);
    float x[3];
    Cross(x, u, z);
    Normalise(x);
    float y[3];
    Cross(y, z, x);
    Normalise(y);
    *out = Matrix{};
    for (int row = 0; row < 3; ++row) {
        out->m[row * 4 + 0] = x[row];
        out->m[row * 4 + 1] = y[row];
        out->m[row * 4 + 2] = z[row];
    }
    out->m[12] = -Dot(x, eye);
    out->m[13] = -Dot(y, eye);
    out->m[14] = -Dot(z, eye);
    out->m[15] = 1.0f;
}

void Matrix_BuildRotationZ(Matrix* out, float degrees)
{
    const float a = degrees * 0.017453292f;
    *out = Matrix{};
    out->m[0] = std::cos(a);
    out->m[1] = -std::sin(a);
    out->m[4] = std::sin(a);
    out->m[5] = std::cos(a);
    out->m[10] = 1.0f;
    out->m[15] = 1.0f;
}

void Matrix_Get(int32_t index, Matrix* out)
{
    *out = index >= 0 && index < kMatrixSlotCount ? g_slots[index] : Matrix_Identity();
}

void Matrix_Set(int32_t index, const Matrix& matrix)
{
    if (index < 0 || index > kMatrixWorld || !Display_HasDevice())
        return;
    VertexBatch_Flush();
    g_slots[index] = matrix;
    RecomputeProducts(true);
    StateManager_MarkDirty(kGroupTransformConstants);
    Shader_UploadMatrices();
    if (index == kMatrixView || index == kMatrixProjection)
        g_viewProjectionChanged = true;
}

void Matrix_SetWorldViewProj(const Matrix* world, const Matrix* view, const Matrix* projection)
{
    if (!Display_HasDevice())
        return;
    VertexBatch_Flush();
    if (world != nullptr)
        g_slots[kMatrixWorld] = *world;
    if (view != nullptr)
        g_slots[kMatrixView] = *view;
    if (projection != nullptr)
        g_slots[kMatrixProjection] = *projection;
    if (view != nullptr || projection != nullptr)
        g_viewProjectionChanged = true;
    RecomputeProducts(world != nullptr || view != nullptr);
    StateManager_MarkDirty(kGroupTransformConstants);
    Shader_UploadMatrices();
}

const Matrix* Matrix_All() { return g_slots; }

void Matrix_ResetAll()
{
    for (Matrix& slot : g_slots)
        slot = Matrix_Identity();
    g_viewProjectionChanged = true;
}

bool Matrix_ViewProjectionChanged() { return g_viewProjectionChanged; }
void Matrix_ClearViewProjectionChanged() { g_viewProjectionChanged = false; }

void Light_SetDirectional(int32_t index, float x, float y, float z, uint32_t colour)
{
    if (index < 0 || index >= kLightCount)
        return;
    RendererLight& light = g_lights[index];
    light.kind = 0;
    light.vector[0] = x;
    light.vector[1] = y;
    light.vector[2] = z;
    ColourToFloats(light.colour, colour);
    StateManager_MarkDirty(kGroupLightingConstants);
}

void Light_SetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (index < 0 || index >= kLightCount)
        return;
    RendererLight& light = g_lights[index];
    light.kind = 1;
    light.vector[0] = x;
    light.vector[1] = y;
    light.vector[2] = z;
    light.range = range;
    ColourToFloats(light.colour, colour);
    StateManager_MarkDirty(kGroupLightingConstants);
}

void Light_SetEnabled(int32_t index, bool enabled)
{
    if (index < 0 || index >= kLightCount)
        return;
    g_lights[index].enabled = enabled;
    StateManager_MarkDirty(kGroupLightingConstants);
}

void Light_SetAmbient(uint32_t colour)
{
    ColourToFloats(g_ambient, colour);
    StateManager_MarkDirty(kGroupLightingConstants);
}

const RendererLight* Light_GetAll() { return g_lights; }
const float* Light_GetAmbient() { return g_ambient; }

void Light_ResetAll()
{
    for (RendererLight& light : g_lights)
        light = RendererLight{};
    g_ambient[0] = g_ambient[1] = g_ambient[2] = g_ambient[3] = 1.0f;
    StateManager_MarkDirty(kGroupLightingConstants);
}
