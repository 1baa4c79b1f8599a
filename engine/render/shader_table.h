// The game's shaders: the SHDR chunk's reader and the shader table built from
// it. Each stage block of a record holds either a compiled stage (reflection
// lists A to E and the stage's GLSL 330 core text) or, for a stage that failed
// when the data file was made, the compiler's message as plain text; a record
// with both stages gets a program (shader_program.h), one with a single block
// keeps that block's text as its error. Built-in names ("vn_Matrices", ...)
// are resolved once, when the record is compiled.
// Invariant: every offset, count and string of a record is checked against
// the data file before use; a bad one is a load error naming the offset.
// Records point into the loaded data file and live until the next load.
// Main thread only.
// May call: the data-file block reader, the shader programs, the consoles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DataBlock;

// One stage block as the file holds it (absolute offset of its first byte).
struct ShaderStageBlock {
    uint32_t offset = 0;  // 0: no block
};

struct ShaderRecord {
    int32_t index = -1;
    std::string name;
    uint32_t typeCode = 0;  // bit 31 cleared
    uint32_t keptOffsets[6] = {};
    uint32_t keptPairs[4][2] = {};
    ShaderStageBlock vertex;
    ShaderStageBlock pixel;
    std::vector<std::string> attributes;
    bool hasError = false;
    std::string errorText;  // meaningful when hasError
    uint8_t failingStage = 0;  // 0 vertex, 1 pixel
    int32_t program = -1;
    int32_t baseTextureSlot = 0;
    // vn_Matrices, vn_Lights_Direction, vn_Lights_PosRange, vn_Lights_Colour,
    // vn_AmbientColour, vn_LightingEnabled.
    int32_t builtinUniforms[6] = {};
};

enum ShaderBuiltinUniform : int32_t {
    kUniformMatrices = 0,
    kUniformLightsDirection = 1,
    kUniformLightsPosRange = 2,
    kUniformLightsColour = 3,
    kUniformAmbientColour = 4,
    kUniformLightingEnabled = 5,
};

// The chunk reader: false (after a load error) on a bad offset or count.
bool SHDR_Load(const DataBlock& block, size_t payload, uint32_t size);
// Frees every record (and forgets the programs with them).
void Shader_ResetTable();
// Installs SHDR's reader in the chunk table.
void ShaderChunk_Install();

ShaderRecord* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_Count();
// "<undefined>" when the index holds no record.
const char* Shader_GetName(int32_t index);
int32_t Shader_FindByName(const char* name);
void Shader_ListIndices(std::vector<int32_t>* list);

// Makes the record's program and resolves the built-in names; true when it
// has a program. Needs a device: without one the record is left for
// ShaderRecords_CompilePending.
bool Shader_Compile(ShaderRecord* record);
// Compiles every record still waiting for a device (after the display came up).
void ShaderRecords_CompilePending();

// Uniform handle (-1 when none): the name, else "_" + the name, per entry.
int32_t Shader_FindUniform(const ShaderRecord* record, const char* name);
// Bind slot (-1 when none): the name, else "sampler__" + the name, per entry.
int32_t Shader_FindSampler(const ShaderRecord* record, const char* name);
