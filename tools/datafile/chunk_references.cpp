// Variable and function references (VARI, FUNC). From version 15 VARI opens
// with its three counts and its entries carry instance type and id, and FUNC
// opens with its entry count and ends with the code-locals section; below 15
// both are bare 12-byte entries to the end of the chunk.
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"

void Chunk_WriteVARI(ChunkContext& context)
{
    const VariableSection& variables = context.game.variables;
    ByteBuilder& out = context.out;
    const bool current = context.version >= 15;
    if (current) {
        out.PutU32(variables.globalCount);
        out.PutU32(variables.instanceCount);
        out.PutU32(variables.maxLocals);
    }
    for (size_t i = 0; i < variables.entries.size(); ++i) {
        const VariableEntry& entry = variables.entries[i];
        const std::string path = Path_Index("$.variables.entries", i);
        // A name offset of 0 ends the list, so every entry needs a name.
        if (entry.name.empty())
            throw DataFileError(path + ".name", "a variable needs a name");
        out.PutOffset(context.strings.Ref(entry.name, path + ".name"));
        if (current) {
            out.PutI32(entry.instanceType);
            out.PutI32(entry.id);
        }
        out.PutU32(entry.occurrences);
        out.PutU32(entry.firstOccurrence);
    }
}

void Chunk_WriteFUNC(ChunkContext& context)
{
    const FunctionSection& functions = context.game.functions;
    ByteBuilder& out = context.out;
    const bool current = context.version >= 15;
    if (current)
        out.PutU32(static_cast<uint32_t>(functions.entries.size()));
    for (size_t i = 0; i < functions.entries.size(); ++i) {
        const FunctionEntry& entry = functions.entries[i];
        const std::string path = Path_Index("$.functions.entries", i);
        if (entry.name.empty())
            throw DataFileError(path + ".name", "a function needs a name");
        out.PutOffset(context.strings.Ref(entry.name, path + ".name"));
        out.PutU32(entry.occurrences);
        out.PutU32(entry.firstOccurrence);
    }
    // Below version 15 the format has no code-locals section.
    if (!current)
        return;
    out.PutU32(static_cast<uint32_t>(functions.codeLocals.size()));
    for (size_t i = 0; i < functions.codeLocals.size(); ++i) {
        const CodeLocalsDescription& locals = functions.codeLocals[i];
        const std::string path = Path_Index("$.functions.codeLocals", i);
        context.code.Find(locals.code, path + ".code");
        out.PutU32(static_cast<uint32_t>(locals.locals.size()));
        out.PutOffset(context.strings.Ref(locals.code, path + ".code"));
        for (size_t n = 0; n < locals.locals.size(); ++n) {
            const std::string localPath = Path_Index(path + ".locals", n);
            if (locals.locals[n].empty())
                throw DataFileError(localPath, "a local needs a name");
            out.PutU32(static_cast<uint32_t>(n));
            out.PutOffset(context.strings.Ref(locals.locals[n], localPath));
        }
    }
}
