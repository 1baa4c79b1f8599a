// Scripts (SCPT) and the two code lists run outside events: the global
// scripts at start (GLOB) and the game-end code (VNEN).
#include "tools/datafile/chunk_writers.h"

namespace {
void PutCodeList(ChunkContext& context, const std::vector<std::string>& names, const std::string& path)
{
    context.out.PutU32(static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        context.out.PutI32(context.code.Find(names[i], Path_Index(path, i)));
}
} // namespace

void Chunk_WriteSCPT(ChunkContext& context)
{
    const auto& scripts = context.game.scripts;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> records;
    out.PutU32(static_cast<uint32_t>(scripts.size()));
    for (const auto& script : scripts) {
        records.push_back(script ? out.NewLabel() : ByteBuilder::kNoLabel);
        out.PutOffset(records.back());
    }
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (!scripts[i])
            continue;
        const std::string path = Path_Index("$.scripts", i);
        out.Bind(records[i]);
        out.PutOffset(context.strings.RefOrNone(scripts[i]->name, path + ".name"));
        uint32_t code = static_cast<uint32_t>(context.code.Find(scripts[i]->code, path + ".code"));
        if (scripts[i]->constructor)
            code |= 0x80000000u;
        out.PutU32(code);
    }
}

void Chunk_WriteGLOB(ChunkContext& context)
{
    PutCodeList(context, context.game.globalScripts, "$.globalScripts");
}

void Chunk_WriteVNEN(ChunkContext& context)
{
    PutCodeList(context, context.game.gameEnd, "$.gameEnd");
}
