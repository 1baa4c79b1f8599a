// The shader writer's reflection: from one stage declaration it makes the
// stage's GLSL 330 core text and the lists the runtime reads (uniform blocks
// with their std140 sizes, variables with std140 offsets, samplers, inputs),
// and lays them out as a stage block. Depends only on the standard library.
#pragma once

#include "tools/datafile/game_description.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShaderVariableLayout {
    std::string name;
    uint32_t buffer = 0; // index within the stage's blocks
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t classCode = 0; // 0 scalar, 1 vector, 5 matrix
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint32_t elements = 0;
};

struct ShaderStageLayout {
    std::vector<uint32_t> blockSizes; // one per declared block
    std::vector<ShaderVariableLayout> variables;
    std::string glsl;
};

// Throws DataFileError (at `path`) for an unknown type or a bad name.
ShaderStageLayout ShaderLayout_Make(const ShaderStageDecl& stage, bool vertexStage, const std::string& path);
// The stage block's bytes; every offset inside is relative to its first byte.
std::vector<uint8_t> ShaderLayout_Block(const ShaderStageDecl& stage, const ShaderStageLayout& layout);
