#include "engine/render/shader_state.h"

#include "engine/render/matrix.h"
#include "engine/render/render_state.h"
#include "engine/render/shader_program.h"
#include "engine/render/shader_table.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/runtime_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kTypeCodeTransposed = 1;

struct ShaderState {
    ShaderRecord* pending = nullptr;
    ShaderRecord* current = nullptr;
    bool switchPending = false;
    int32_t baseTextureStage = 0;
    ShaderErrorHook errorHook = nullptr;
};
ShaderState g_shaderState;

ShaderProgram* CurrentProgram()
{
    return g_shaderState.current != nullptr ? ShaderProgram_Get(g_shaderState.current->program) : nullptr;
}

bool WriteCurrent(int32_t handle, const void* data, int64_t bytes)
{
    ShaderProgram* program = CurrentProgram();
    if (program == nullptr || handle < 0 || handle >= static_cast<int32_t>(program->uniforms.size()))
        return false;
    const int32_t clamped = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
    return ShaderProgram_WriteUniform(program, handle, data, clamped,
                                      g_shaderState.current->typeCode == kTypeCodeTransposed);
}

// The number of values a uniform holds: rows x columns x max(elements, 1).
int64_t UniformCapacity(int32_t handle)
{
    const ShaderProgram* program = CurrentProgram();
    if (program == nullptr || handle < 0 || handle >= static_cast<int32_t>(program->uniforms.size()))
        return 0;
    const ShaderUniform& uniform = program->uniforms[static_cast<size_t>(handle)];
    return int64_t{uniform.rows} * uniform.columns * std::max(uniform.elements, 1);
}

void UploadBuiltins(const ShaderRecord* record)
{
    const int32_t* handles = record->builtinUniforms;
    const Matrix* slots = Matrix_All();
    if (handles[kUniformMatrices] >= 0)
        Shader_SetUniformMatrices(handles[kUniformMatrices], kMatrixSlotCount, &slots[0].m[0]);
    if (handles[kUniformAmbientColour] >= 0) {
        const float* ambient = Light_GetAmbient();
        Shader_SetUniformFloats(handles[kUniformAmbientColour], 4, ambient);
    }
    const RendererLight* lights = Light_GetAll();
    float directions[4 * kLightCount] = {};
    float colours[4 * kLightCount] = {};
    float positions[4 * kLightCount] = {};
    for (int32_t i = 0; i < kLightCount; ++i) {
        const RendererLight& light = lights[i];
        float* direction = &directions[4 * i];
        float* position = &positions[4 * i];
        if (light.kind == 0) {
            std::copy(light.vector, light.vector + 3, direction);
        } else {
            std::copy(light.vector, light.vector + 3, position);
            position[3] = light.range;
        }
        const float enable = light.enabled ? 1.0f : 0.0f;
        for (int c = 0; c < 4; ++c)
            colours[4 * i + c] = light.colour[c] * enable;
    }
    if (handles[kUniformLightsDirection] >= 0)
        Shader_SetUniformFloats(handles[kUniformLightsDirection], 4 * kLightCount, directions);
    if (handles[kUniformLightsColour] >= 0)
        Shader_SetUniformFloats(handles[kUniformLightsColour], 4 * kLightCount, colours);
    if (handles[kUniformLightsPosRange] >= 0)
        Shader_SetUniformFloats(handles[kUniformLightsPosRange], 4 * kLightCount, positions);
    if (handles[kUniformLightingEnabled] >= 0) {
        const int32_t enabled = g_DeviceStates.lighting != 0 ? 1 : 0;
        Shader_SetUniformInts(handles[kUniformLightingEnabled], 1, &enabled);
    }
}

void Select(ShaderRecord* record)
{
    ShaderState& s = g_shaderState;
    if (record != s.pending) {
        s.pending = record;
        s.switchPending = record != s.current;
    }
    if (s.switchPending)
        Shader_ApplyPending();
}

} // namespace

void Shader_SetErrorHook(ShaderErrorHook hook) { g_shaderState.errorHook = hook; }

void Shader_SetPending(ShaderRecord* record)
{
    ShaderState& s = g_shaderState;
    s.pending = record;
    s.switchPending = record != s.current;
}

void Shader_ApplyPending()
{
    ShaderState& s = g_shaderState;
    VertexBatch_Flush();
    s.current = s.pending;
    s.switchPending = false;
    ShaderRecord* record = s.current;
    if (record != nullptr && record->hasError && s.errorHook != nullptr)
        s.errorHook(record->name.c_str(), record->failingStage, record->errorText.c_str());
    if (record == nullptr) {
        s.baseTextureStage = 0;
        return;
    }
    s.baseTextureStage = record->baseTextureSlot;
    if (record->program >= 0)
        UploadBuiltins(record);
}

bool Shader_SwitchPending() { return g_shaderState.switchPending; }
ShaderRecord* Shader_Pending() { return g_shaderState.pending; }
ShaderRecord* Shader_Current() { return g_shaderState.current; }

int32_t Shader_CurrentProgram()
{
    return CurrentProgram() != nullptr ? g_shaderState.current->program : -1;
}

bool Shader_Set(int32_t index)
{
    if (index == -1) {
        Select(nullptr);
        return true;
    }
    ShaderRecord* record = Shader_Get(index);
    if (record == nullptr)
        return false;
    Select(record);
    return true;
}

void Shader_Reset()
{
    VertexBatch_Flush();
    Select(nullptr);
}

int32_t Shader_CurrentIndex() { return g_shaderState.pending != nullptr ? g_shaderState.pending->index : -1; }
int32_t Shader_BaseTextureStage() { return g_shaderState.baseTextureStage; }

bool Shader_SetUniformFValues(int32_t handle, int32_t n, double x, double y, double z, double w)
{
    n = std::clamp(n, 0, 4);
    const double in[4] = {x, y, z, w};
    float values[4] = {};
    for (int32_t i = 0; i < n; ++i)
        values[i] = static_cast<float>(in[i]);
    return WriteCurrent(handle, values, 4 * n);
}

bool Shader_SetUniformIValues(int32_t handle, int32_t n, double x, double y, double z, double w)
{
    n = std::clamp(n, 0, 4);
    const double in[4] = {x, y, z, w};
    int32_t values[4] = {};
    for (int32_t i = 0; i < n; ++i) {
        const double t = std::trunc(in[i]);
        values[i] = std::isnan(t) ? 0 : static_cast<int32_t>(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
    }
    return WriteCurrent(handle, values, 4 * n);
}

bool Shader_SetUniformFloats(int32_t handle, int32_t n, const float* values)
{
    if (CurrentProgram() == nullptr || n < 0)
        return false;
    if (n > UniformCapacity(handle)) {
        ReportRuntimeError("shader_set_uniform_f_array: Array too large for shader");
    }
    return WriteCurrent(handle, values, int64_t{4} * n);
}

bool Shader_SetUniformInts(int32_t handle, int32_t n, const int32_t* values)
{
    if (CurrentProgram() == nullptr || n < 0)
        return false;
    if (n > UniformCapacity(handle)) {
        ReportRuntimeError("shader_set_uniform_i_array: Array too large for shader");
    }
    return WriteCurrent(handle, values, int64_t{4} * n);
}

bool Shader_SetUniformMatrices(int32_t handle, int32_t n, const float* matrices)
{
    if (n < 0)
        return false;
    return WriteCurrent(handle, matrices, int64_t{64} * n);
}

void Shader_UploadMatrices()
{
    const ShaderRecord* record = g_shaderState.current;
    if (record == nullptr || record->program < 0 || record->builtinUniforms[kUniformMatrices] < 0)
        return;
    Shader_SetUniformMatrices(record->builtinUniforms[kUniformMatrices], kMatrixSlotCount, &Matrix_All()[0].m[0]);
}

void ShaderState_Reset()
{
    const ShaderErrorHook hook = g_shaderState.errorHook;
    g_shaderState = ShaderState{};
    g_shaderState.errorHook = hook;
}
