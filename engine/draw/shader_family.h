// The shader, vertex-format and vertex-buffer built-in families: the
// "Shaders.." registrar (shaders, then vertex formats), the vertex buffers
// that the "Buffers.." registrar appends after the binary buffers, and the
// switch between the strict and the fast vertex writers.
// May call: the shader state and table, the vertex formats and buffers, the
// binary buffers, the built-in function table.
#pragma once

#include <span>

#include "engine/vm/builtin_family.h"

void ShaderFunctions_Register();
void VertexFormatFunctions_Register();
void VertexBufferFunctions_Register();
// "Shaders..": shaders, then vertex formats, then the font effects.
void ShaderFamily_Register();
std::span<const BuiltinName> Shader_BuiltinOrder();
std::span<const BuiltinName> VertexFormat_BuiltinOrder();
std::span<const BuiltinName> VertexBuffer_BuiltinOrder();
// Installs the strict (true) or fast handlers of the fifteen switchable
// vertex built-ins.
void VertexBuffer_SelectHandlers(bool strict);
// The shader-compilation error report of a shader made current with an error.
void ShaderBuiltins_InstallHooks();
