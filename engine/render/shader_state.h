// Which shader draws: the pending and the current shader, the switch between
// them (a real change flushes the batch), the stage the batch binds its
// texture to, the built-in uniforms pushed at each switch (matrices, lights,
// ambient colour) and the uniform setters, which always act on the current
// shader. Uniform values live in their blocks' CPU copies and reach the
// device at the next draw with the program.
// Main thread only.
// May call: the shader table and programs, the vertex batch, the matrices,
// the consoles; the vm through the compile-error hook only.
#pragma once

#include <cstdint>

struct ShaderRecord;

// Made current with an error text: the vm's hook reports it as a shader
// compilation error of the failing stage.
using ShaderErrorHook = void (*)(const char* shaderName, int32_t failingStage, const char* errorText);
void Shader_SetErrorHook(ShaderErrorHook hook);

void Shader_SetPending(ShaderRecord* record);
void Shader_ApplyPending();
bool Shader_SwitchPending();
ShaderRecord* Shader_Pending();
ShaderRecord* Shader_Current();
// The current shader's program index, -1 without a current program.
int32_t Shader_CurrentProgram();

// shader_set: -1 selects none; false (nothing changes) for an index outside
// the table (the caller reports "Illegal shader handle").
bool Shader_Set(int32_t index);
// shader_reset: flushes, then selects none.
void Shader_Reset();
// The pending shader's index, -1 when none.
int32_t Shader_CurrentIndex();

// Texture stage of batched and submitted draws: 0 without a current shader,
// else its base-texture slot (-1: no texture bound).
int32_t Shader_BaseTextureStage();

// The uniform setters: false and nothing written without a current program
// or for a handle outside its uniform table.
bool Shader_SetUniformFValues(int32_t handle, int32_t n, double x, double y, double z, double w);
bool Shader_SetUniformIValues(int32_t handle, int32_t n, double x, double y, double z, double w);
bool Shader_SetUniformFloats(int32_t handle, int32_t n, const float* values);
bool Shader_SetUniformInts(int32_t handle, int32_t n, const int32_t* values);
bool Shader_SetUniformMatrices(int32_t handle, int32_t n, const float* matrices);
// Re-sends the matrices to the current shader's vn_Matrices (a matrix changed).
void Shader_UploadMatrices();

// A new load or shutdown: no pending and no current shader.
void ShaderState_Reset();
