#include "engine/runner/draw_commands.h"

#include "engine/render/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kEyeDepth = -16000.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 32000.0f;
constexpr float kRegionDegreesToRadians = 3.1415927f / 180.0f;

struct DrawCommandState {
    RegionCamera camera;
};

DrawCommandState g_drawCommands;

} // namespace

void Draw_SetRegionCamera(float x, float y, float width, float height, float angleDegrees, float verticalSign)
{
    RegionCamera& camera = g_drawCommands.camera;
    const float cx = x + width / 2.0f;
    const float cy = y + height / 2.0f;
    const float angle = -angleDegrees * kRegionDegreesToRadians;
    const float eye[3] = {cx, cy, kEyeDepth};
    const float target[3] = {cx, cy, 0.0f};
    const float up[3] = {std::sin(angle), std::cos(angle), 0.0f};
    Matrix view;
    Matrix_BuildLookAt(&view, eye, target, up);
    Matrix projection;
    Matrix_BuildOrtho(&projection, width, -height * verticalSign, kNear, kFar);
    std::memcpy(camera.view, view.m, sizeof camera.view);
    std::memcpy(camera.projection, projection.m, sizeof camera.projection);
    camera.orthographic = true;
    camera.nearPlane = kNear;
    camera.farPlane = kFar;
}

const RegionCamera& Draw_GetRegionCamera() { return g_drawCommands.camera; }
