// Test support for shaders: a declared shader made into a data file by the
// writer, and its SHDR chunk loaded from those bytes (kept alive by the
// holder, as the loaded file would be).
#pragma once

#include "engine/datafile/data_block.h"
#include "engine/render/shader_table.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/game_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct ShaderFile {
    std::vector<uint8_t> bytes;
    size_t payload = 0;
    uint32_t size = 0;

    bool Load() const
    {
        const DataBlock block(bytes.data(), bytes.size());
        return SHDR_Load(block, payload, size);
    }
};

inline ShaderFile ShaderFile_Make(std::vector<std::optional<ShaderEntry>> shaders)
{
    GameDescription game;
    game.shaders = std::move(shaders);
    ShaderFile file;
    file.bytes = DataFile_Write(game, 17);
    for (size_t at = 8; at + 8 <= file.bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, file.bytes.data() + at + 4, 4);
        if (std::memcmp(file.bytes.data() + at, "SHDR", 4) == 0) {
            file.payload = at + 8;
            file.size = size;
            break;
        }
        at += 8 + size;
    }
    return file;
}

// A shader of the batch's 24-byte vertices: position, colour and uv in;
// out the colour times the texture times u_Tint.
inline ShaderEntry ShaderEntry_Tint(const std::string& name)
{
    ShaderEntry shader;
    shader.name = name;
    shader.vertex.blocks = {{"VertexUniforms", 0, {{"vn_Matrices", "mat4", 5}}}};
    shader.vertex.inputs = {{"in_Position", "vec3", "POSITION", 0},
                            {"in_Colour", "vec4", "COLOR", 0},
                            {"in_TexCoord", "vec2", "TEXCOORD", 0}};
    shader.vertex.body = "out vec4 v_Colour;\nout vec2 v_Uv;\n"
                         "void main() {\n"
                         "    gl_Position = vn_Matrices[4] * vec4(in_Position, 1.0);\n"
                         "    v_Colour = in_Colour;\n    v_Uv = in_TexCoord;\n}\n";
    shader.pixel.blocks = {{"PixelUniforms", 0,
                            {{"u_Tint", "vec4", 0},
                             {"u_Offsets", "vec2", 4},
                             {"_u_Scale", "float", 0},
                             {"u_Mats", "mat4", 1},
                             {"u_Flags", "ivec2", 0}}}};
    shader.pixel.samplers = {{"vn_BaseTexture", 0}, {"sampler__u_Noise", 3}};
    shader.pixel.body = "in vec4 v_Colour;\nin vec2 v_Uv;\nout vec4 out_Colour;\n"
                        "void main() {\n"
                        "    out_Colour = texture(vn_BaseTexture, v_Uv) * v_Colour * u_Tint;\n}\n";
    return shader;
}
