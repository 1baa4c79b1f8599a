// Shaders (SHDR): an offset table, then per shader its record {name, type,
// six kept words, vertex block, pixel block, attribute names} and the two
// stage blocks (shader_layout.h), each stage as GLSL 330 core text.
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/shader_layout.h"

namespace {
constexpr size_t kKeptRecordWords = 6;
} // namespace

void Chunk_WriteSHDR(ChunkContext& context)
{
    const auto& shaders = context.game.shaders;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> records;
    out.PutU32(static_cast<uint32_t>(shaders.size()));
    for (const auto& shader : shaders) {
        records.push_back(shader ? out.NewLabel() : ByteBuilder::kNoLabel);
        out.PutOffset(records.back());
    }
    for (size_t i = 0; i < shaders.size(); ++i) {
        if (!shaders[i])
            continue;
        const ShaderEntry& shader = *shaders[i];
        const std::string path = Path_Index("$.shaders", i);
        if ((shader.type & 0x80000000u) != 0)
            throw DataFileError(path + ".type", "bit 31 of a shader's type is the extension mark");
        const ShaderStageDecl* stages[2] = {&shader.vertex, &shader.pixel};
        std::vector<uint8_t> blocks[2];
        for (int s = 0; s < 2; ++s) {
            if (!stages[s]->present)
                continue;
            const std::string stagePath = path + (s == 0 ? ".vertex" : ".pixel");
            const ShaderStageLayout layout = ShaderLayout_Make(*stages[s], s == 0, stagePath);
            blocks[s] = ShaderLayout_Block(*stages[s], layout);
        }
        const ByteBuilder::Label blockLabels[2] = {shader.vertex.present ? out.NewLabel() : ByteBuilder::kNoLabel,
                                                   shader.pixel.present ? out.NewLabel() : ByteBuilder::kNoLabel};
        out.Bind(records[i]);
        out.PutOffset(context.strings.RefOrNone(shader.name, path + ".name"));
        out.PutU32(shader.type);
        out.PutZeros(4 * kKeptRecordWords);
        out.PutOffset(blockLabels[0]);
        out.PutOffset(blockLabels[1]);
        out.PutU32(static_cast<uint32_t>(shader.attributes.size()));
        for (size_t a = 0; a < shader.attributes.size(); ++a)
            out.PutOffset(context.strings.RefOrNone(shader.attributes[a], Path_Index(path + ".attributes", a)));
        for (int s = 0; s < 2; ++s) {
            if (blockLabels[s] == ByteBuilder::kNoLabel)
                continue;
            out.Align(4);
            out.Bind(blockLabels[s]);
            out.PutBytes(blocks[s].data(), blocks[s].size());
        }
        out.Align(4);
    }
}
