#include "tools/datafile/shader_layout.h"

#include "tools/datafile/chunk_writers.h"
#include "tools/datafile/data_file_writer.h"

#include <cstring>

namespace {

struct GlslType {
    const char* name;
    uint32_t columns;
    uint32_t rows;
    uint32_t classCode;
};

constexpr GlslType kGlslTypes[] = {
    {"float", 1, 1, 0}, {"int", 1, 1, 0},   {"uint", 1, 1, 0},  {"vec2", 2, 1, 1},  {"vec3", 3, 1, 1},
    {"vec4", 4, 1, 1},  {"ivec2", 2, 1, 1}, {"ivec3", 3, 1, 1}, {"ivec4", 4, 1, 1}, {"uvec4", 4, 1, 1},
    {"mat4", 4, 4, 5},
};

const GlslType* FindType(const std::string& name)
{
    for (const GlslType& type : kGlslTypes)
        if (name == type.name)
            return &type;
    return nullptr;
}

bool IsIdentifier(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

uint32_t AlignUp(uint32_t value, uint32_t boundary) { return (value + boundary - 1) / boundary * boundary; }

void PutBlockWord(std::vector<uint8_t>* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PatchBlockWord(std::vector<uint8_t>* out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

ShaderStageLayout ShaderLayout_Make(const ShaderStageDecl& stage, bool vertexStage, const std::string& path)
{
    ShaderStageLayout layout;
    std::string& text = layout.glsl;
    text = "#version 330 core\n";
    for (size_t b = 0; b < stage.blocks.size(); ++b) {
        const ShaderBlockDecl& block = stage.blocks[b];
        const std::string blockPath = Path_Index(path + ".blocks", b);
        if (!IsIdentifier(block.name))
            throw DataFileError(blockPath + ".name", "not a GLSL name: \"" + block.name + "\"");
        text += "layout(std140) uniform " + block.name + " {\n";
        uint32_t offset = 0;
        for (size_t m = 0; m < block.members.size(); ++m) {
            const ShaderMemberDecl& member = block.members[m];
            const std::string memberPath = Path_Index(blockPath + ".members", m);
            const GlslType* type = FindType(member.type);
            if (type == nullptr)
                throw DataFileError(memberPath + ".type", "unknown uniform type \"" + member.type + "\"");
            if (!IsIdentifier(member.name))
                throw DataFileError(memberPath + ".name", "not a GLSL name: \"" + member.name + "\"");
            if (member.arraySize < 0 || member.arraySize > 4096)
                throw DataFileError(memberPath + ".arraySize", "an array has 0 to 4096 elements");
            const uint32_t width = 4 * type->columns;
            const uint32_t n = static_cast<uint32_t>(member.arraySize);
            uint32_t alignment = width == 12 ? 16 : width;
            uint32_t size = width * type->rows;
            if (type->rows > 1) {
                alignment = 16;
                size = 64 * (n == 0 ? 1 : n);
            } else if (n > 0) {
                // Each element of an array takes a 16-byte row.
                alignment = 16;
                size = (n - 1) * 16 + width;
            }
            offset = AlignUp(offset, alignment);
            ShaderVariableLayout variable;
            variable.name = member.name;
            variable.buffer = static_cast<uint32_t>(b);
            variable.offset = offset;
            variable.size = size;
            variable.classCode = type->classCode;
            variable.columns = type->columns;
            variable.rows = type->rows;
            variable.elements = n;
            layout.variables.push_back(variable);
            offset += size;
            // std140: what follows an array or a matrix starts on a 16-byte row.
            if (n > 0 || type->rows > 1)
                offset = AlignUp(offset, 16);
            text += "    " + member.type + " " + member.name;
            if (n > 0)
                text += "[" + std::to_string(n) + "]";
            text += ";\n";
        }
        layout.blockSizes.push_back(AlignUp(offset, 16));
        text += "};\n";
    }
    for (size_t s = 0; s < stage.samplers.size(); ++s) {
        if (!IsIdentifier(stage.samplers[s].name))
            throw DataFileError(Path_Index(path + ".samplers", s) + ".name", "not a GLSL name");
        text += "uniform sampler2D " + stage.samplers[s].name + ";\n";
    }
    for (size_t i = 0; i < stage.inputs.size(); ++i) {
        const ShaderInputDecl& input = stage.inputs[i];
        const std::string inputPath = Path_Index(path + ".inputs", i);
        if (!vertexStage)
            throw DataFileError(inputPath, "only the vertex stage has inputs");
        if (!IsIdentifier(input.name) || FindType(input.type) == nullptr || FindType(input.type)->rows != 1)
            throw DataFileError(inputPath, "an input is a GLSL name of a scalar or vector type");
        text += "layout(location = " + std::to_string(i) + ") in " + input.type + " " + input.name + ";\n";
    }
    text += stage.body;
    return layout;
}

std::vector<uint8_t> ShaderLayout_Block(const ShaderStageDecl& stage, const ShaderStageLayout& layout)
{
    std::vector<uint8_t> out;
    if (!stage.errorText.empty()) {
        out.assign(stage.errorText.begin(), stage.errorText.end());
        out.push_back(0);
        return out;
    }
    // Names are zero-terminated texts after the lists, patched in at the end.
    std::vector<std::pair<size_t, std::string>> names;
    PutBlockWord(&out, 0); // header word
    PutBlockWord(&out, static_cast<uint32_t>(stage.blocks.size()));
    PutBlockWord(&out, static_cast<uint32_t>(layout.variables.size()));
    PutBlockWord(&out, static_cast<uint32_t>(stage.samplers.size()));
    PutBlockWord(&out, 0); // list D
    PutBlockWord(&out, static_cast<uint32_t>(stage.inputs.size()));
    PutBlockWord(&out, static_cast<uint32_t>(layout.glsl.size()));
    const size_t listOffsets = out.size();
    for (int i = 0; i < 6; ++i)
        PutBlockWord(&out, 0);
    PatchBlockWord(&out, listOffsets, static_cast<uint32_t>(out.size()));
    for (size_t b = 0; b < stage.blocks.size(); ++b) {
        names.emplace_back(out.size(), stage.blocks[b].name);
        PutBlockWord(&out, 0);
        PutBlockWord(&out, stage.blocks[b].slot);
        PutBlockWord(&out, 0);
        PutBlockWord(&out, 0);
        PutBlockWord(&out, layout.blockSizes[b]);
    }
    PatchBlockWord(&out, listOffsets + 4, static_cast<uint32_t>(out.size()));
    for (const ShaderVariableLayout& variable : layout.variables) {
        names.emplace_back(out.size(), variable.name);
        for (uint32_t word : {0u, variable.buffer, variable.offset, variable.size, variable.classCode,
                              variable.columns, variable.rows, variable.elements})
            PutBlockWord(&out, word);
    }
    PatchBlockWord(&out, listOffsets + 8, static_cast<uint32_t>(out.size()));
    for (const ShaderSamplerDecl& sampler : stage.samplers) {
        names.emplace_back(out.size(), sampler.name);
        PutBlockWord(&out, 0);
        PutBlockWord(&out, sampler.slot);
        PutBlockWord(&out, 0);
    }
    PatchBlockWord(&out, listOffsets + 12, static_cast<uint32_t>(out.size()));
    PatchBlockWord(&out, listOffsets + 16, static_cast<uint32_t>(out.size()));
    for (const ShaderInputDecl& input : stage.inputs) {
        names.emplace_back(out.size(), input.semantic);
        for (uint32_t word : {0u, input.index, 0u, 0u, 0u})
            PutBlockWord(&out, word);
    }
    PatchBlockWord(&out, listOffsets + 20, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), layout.glsl.begin(), layout.glsl.end());
    out.push_back(0);
    for (const auto& [at, name] : names) {
        PatchBlockWord(&out, at, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    return out;
}
