// The renderer's four built-in shader pairs (colour, texture, normal, lit
// normal) in GLSL 330 and a vertex array object per built-in layout. The
// shaders read the std140 uniform blocks that the state manager fills.
// Invariant: made once per context, released with it.
// Main thread only.
// May call: the display (error checks).
#pragma once

#include <cstdint>

enum DefaultShaderPair : int32_t {
    kShaderColour = 0,
    kShaderTexture = 1,
    kShaderNormal = 2,
    kShaderLitNormal = 3,
    kShaderPairCount = 4,
};

enum BuiltinLayout : int32_t {
    kLayout16 = 0,
    kLayout24 = 1,
    kLayout36 = 2,
    kLayoutCount = 3,
};

// Uniform block binding points.
enum : uint32_t {
    kBlockTransform = 0,
    kBlockVertexMaterial = 1,
    kBlockLighting = 2,
    kBlockPixelMaterial = 3,
};

bool DefaultShaders_Create();
void DefaultShaders_Release();
void DefaultShaders_Forget();
unsigned DefaultShaders_Program(DefaultShaderPair pair);
// The vertex array of a layout, with the buffer's attributes pointed at
// byte offset `base`.
unsigned DefaultShaders_BindLayout(BuiltinLayout layout, unsigned buffer);
