#include "engine/runner/draw_commands.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDepthLimit = 16000.0f;
constexpr float kEyeDepth = -16000.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 32000.0f;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

struct DrawCommandState {
    float depth = 0.0f;
    RegionCamera camera;
};

DrawCommandState g_drawCommands;

struct Vec3 {
    float x, y, z;
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalised(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

// A left-handed look-at matrix, row vectors.
void BuildLookAt(float* m, Vec3 eye, Vec3 target, Vec3 up)
{
    const Vec3 z = Normalised(Sub(target, eye));
    const Vec3 x = Normalised(Cross(up, z));
    const Vec3 y = Cross(z, x);
    const float values[16] = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
                              -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    std::copy(values, values + 16, m);
}

void BuildOrtho(float* m, float width, float height, float nearPlane, float farPlane)
{
    std::fill(m, m + 16, 0.0f);
    m[0] = 2.0f / width;
    m[5] = 2.0f / height;
    m[10] = 1.0f / (farPlane - nearPlane);
    m[14] = -nearPlane / (farPlane - nearPlane);
    m[15] = 1.0f;
}

} // namespace

float Depth_Clamp(float depth) { return std::clamp(depth, -kDepthLimit, kDepthLimit); }

void Draw_SetCurrentDepth(float depth) { g_drawCommands.depth = Depth_Clamp(depth); }
float Draw_GetCurrentDepth() { return g_drawCommands.depth; }

void Draw_SetRegionCamera(float x, float y, float width, float height, float angleDegrees, float verticalSign)
{
    RegionCamera& camera = g_drawCommands.camera;
    const float cx = x + width / 2.0f;
    const float cy = y + height / 2.0f;
    const float angle = -angleDegrees * kDegreesToRadians;
    BuildLookAt(camera.view, {cx, cy, kEyeDepth}, {cx, cy, 0.0f}, {std::sin(angle), std::cos(angle), 0.0f});
    camera.orthographic = true;
    camera.nearPlane = kNear;
    camera.farPlane = kFar;
    BuildOrtho(camera.projection, width, -height * verticalSign, kNear, kFar);
}

const RegionCamera& Draw_GetRegionCamera() { return g_drawCommands.camera; }
