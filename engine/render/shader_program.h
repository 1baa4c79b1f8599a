// Compiled shader programs: the GL program made from a record's two stage
// blocks, its uniform blocks (one UBO per list A entry, bound to the entry's
// slot, or 14 + slot for the pixel stage, written whole when dirty), its
// samplers (each set once to its slot), its uniform table (list B, vertex
// stage first; a handle is a position in it) and its input-layout cache.
// A program is never removed while the game runs; its GL objects go and come
// back with the context, its uniform contents and parsed blocks stay.
// Invariant: a uniform write never goes past its uniform's bytes.
// Main thread only.
// May call: the display (GL error checks), the consoles, the input layouts.
#pragma once

#include "engine/render/input_layout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One stage block parsed into owned memory.
struct ShaderBlockList {
    struct Buffer {
        std::string name;
        uint32_t slot = 0;
        uint32_t words[2] = {};
        uint32_t size = 0;
    };
    struct Variable {
        std::string name;
        uint32_t buffer = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
        uint32_t classCode = 0;
        uint32_t columns = 0;
        uint32_t rows = 0;
        uint32_t elements = 0;
    };
    struct Texture {
        std::string name;
        uint32_t slot = 0;
        uint32_t word = 0;
    };
    struct Input {
        std::string semantic;
        uint32_t index = 0;
        uint32_t words[3] = {};
    };
    uint32_t header = 0;
    std::vector<Buffer> buffers;      // list A
    std::vector<Variable> variables;  // list B
    std::vector<Texture> textures;    // list C
    std::vector<Input> inputs;        // list E
    std::string code;                 // GLSL text
};

struct ShaderConstantBuffer {
    uint32_t slot = 0;
    int32_t size = 0;
    int32_t stage = 0;  // 0 vertex, 1 pixel
    std::vector<uint8_t> cpu;
    unsigned device = 0;  // GL buffer; 0 when none
    bool dirty = true;
};

struct ShaderUniform {
    std::string name;
    int32_t buffer = 0;  // program-wide constant-buffer index
    int32_t offset = 0;
    int32_t size = 0;
    uint32_t classCode = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t elements = 0;
};

struct ShaderSampler {
    std::string name;
    int32_t slot = 0;
    int32_t stage = 0;
};

struct ShaderProgram {
    unsigned program = 0;  // GL program; 0 while the context is gone
    ShaderBlockList vertexBlock;
    ShaderBlockList pixelBlock;
    std::vector<ShaderConstantBuffer> buffers;
    std::vector<ShaderSampler> samplers;
    std::vector<ShaderUniform> uniforms;
    std::vector<ShaderInput> inputs;
    InputLayoutCache layouts;
};

// Reads a stage block at an absolute offset of the data file; false with a
// reason (and the offset it concerns) when a count or offset runs outside.
bool ShaderBlock_Parse(const uint8_t* file, size_t fileSize, uint32_t blockOffset, ShaderBlockList* out,
                       std::string* reason, size_t* where);

// -1: the vertex stage did not compile; -2: the pixel stage did not compile
// or the program did not link (the log goes to the debug console).
int32_t ShaderProgram_Create(ShaderBlockList vertex, ShaderBlockList pixel);
ShaderProgram* ShaderProgram_Get(int32_t index);
int32_t ShaderProgram_Count();
// Writes `bytes` bytes of data into the uniform (narrow arrays by 16-byte
// rows; matrices of a type-1 record transposed); false for a bad handle.
bool ShaderProgram_WriteUniform(ShaderProgram* program, int32_t handle, const void* data, int32_t bytes,
                                bool transposeMatrices);
// Uploads the dirty uniform blocks and binds every block to its slot.
void ShaderProgram_UploadConstants(ShaderProgram* program);
// The layout of a key (a vertex-format handle or the batch strides 16, 24, 36).
const InputLayout* ShaderProgram_GetInputLayout(ShaderProgram* program, uint32_t key);

void ShaderPrograms_ReleaseDeviceObjects();
void ShaderPrograms_RecreateDeviceObjects();
// The context is gone: forget the GL names without GL calls.
void ShaderPrograms_ForgetDeviceObjects();
// Frees every program (a new load).
void ShaderPrograms_FreeAll();
