// The code chunk (CODE): one entry per name of the code list, in code-index
// order, carrying the compiled function's name. From version 15 an entry is a
// fixed 20-byte record whose bytecode lies elsewhere (a signed offset from the
// offset field itself); below 15 the bytecode follows the name and length.
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"

namespace {
constexpr uint16_t kMaxArguments = 0x1FFF;
constexpr uint8_t kMaxArgumentFlags = 0x7;

void PutBytecode(ByteBuilder& out, const CodeEntry& entry)
{
    for (uint32_t word : entry.bytecode)
        out.PutU32(word);
}
} // namespace

CodeIndex::CodeIndex(const std::vector<CodeEntry>& code)
{
    for (size_t i = 0; i < code.size(); ++i) {
        const std::string path = Path_Index("$.code", i);
        if (code[i].name.empty())
            throw DataFileError(path, "a code entry needs its compiled function name");
        if (!m_index.emplace(code[i].name, static_cast<int32_t>(i)).second)
            throw DataFileError(path, "code name \"" + code[i].name + "\" is listed twice");
        if (code[i].arguments > kMaxArguments)
            throw DataFileError(path + ".arguments", "more than 8191 arguments");
        if (code[i].argumentFlags > kMaxArgumentFlags)
            throw DataFileError(path + ".argumentFlags", "argument flags are 3 bits (0 to 7)");
    }
}

int32_t CodeIndex::Find(const std::string& name, const std::string& path) const
{
    const auto found = m_index.find(name);
    if (found == m_index.end())
        throw DataFileError(path, "no code entry named \"" + name + "\" in $.code");
    return found->second;
}

void Chunk_WriteCODE(ChunkContext& context)
{
    const std::vector<CodeEntry>& code = context.game.code;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> records(code.size());
    out.PutU32(static_cast<uint32_t>(code.size()));
    for (ByteBuilder::Label& record : records) {
        record = out.NewLabel();
        out.PutOffset(record);
    }
    if (context.version < 15) {
        for (size_t i = 0; i < code.size(); ++i) {
            out.Bind(records[i]);
            out.PutOffset(context.strings.Ref(code[i].name, Path_Index("$.code", i) + ".name"));
            out.PutU32(static_cast<uint32_t>(code[i].bytecode.size() * 4));
            PutBytecode(out, code[i]);
        }
        return;
    }
    std::vector<ByteBuilder::Label> bodies(code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        bodies[i] = out.NewLabel();
        out.Bind(records[i]);
        out.PutOffset(context.strings.Ref(code[i].name, Path_Index("$.code", i) + ".name"));
        out.PutU32(static_cast<uint32_t>(code[i].bytecode.size() * 4));
        out.PutU16(code[i].locals);
        out.PutU16(static_cast<uint16_t>(code[i].arguments | (code[i].argumentFlags << 13)));
        out.PutRelativeOffset(bodies[i]);
        out.PutU32(0); // non-zero would mark bytecode shared with another entry
    }
    for (size_t i = 0; i < code.size(); ++i) {
        out.Bind(bodies[i]);
        PutBytecode(out, code[i]);
    }
}
