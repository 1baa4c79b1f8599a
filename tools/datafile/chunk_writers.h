// One writer per chunk kind the description produces. Each appends its
// payload at the builder's end (the chunk header is the caller's) and refers
// to texts and code through the shared string table and code index, so every
// offset it writes is absolute and resolved when the file is finished.
// Layouts that change with the format version V take it from the context.
// Internal to the data-file writer; errors are `DataFileError`s.
#pragma once

#include "tools/datafile/byte_builder.h"
#include "tools/datafile/game_description.h"
#include "tools/datafile/string_table.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// Compiled function name -> code index (its position in the code list).
class CodeIndex {
public:
    explicit CodeIndex(const std::vector<CodeEntry>& code);
    // The index of a listed name; an unknown name is an error at `path`.
    int32_t Find(const std::string& name, const std::string& path) const;

private:
    std::unordered_map<std::string, int32_t> m_index;
};

struct ChunkContext {
    const GameDescription& game;
    int version;
    ByteBuilder& out;
    StringTable& strings;
    const CodeIndex& code;
    // One label per texture page entry: SPRT refers to them, TPAG binds them.
    std::vector<ByteBuilder::Label> texturePageLabels = {};
};

void Chunk_WriteGEN8(ChunkContext& context);
void Chunk_WriteSCPT(ChunkContext& context);
void Chunk_WriteGLOB(ChunkContext& context);
void Chunk_WriteVNEN(ChunkContext& context);
void Chunk_WriteOBJT(ChunkContext& context);
void Chunk_WriteROOM(ChunkContext& context);
void Chunk_WriteCODE(ChunkContext& context);
void Chunk_WriteVARI(ChunkContext& context);
void Chunk_WriteFUNC(ChunkContext& context);
void Chunk_WriteSTRG(ChunkContext& context);
void Chunk_WriteOPTN(ChunkContext& context);
void Chunk_WriteSPRT(ChunkContext& context);
void Chunk_WriteBGND(ChunkContext& context);
void Chunk_WriteTPAG(ChunkContext& context);
void Chunk_WriteTMLN(ChunkContext& context);
void Chunk_WriteFONT(ChunkContext& context);
void Chunk_WriteLANG(ChunkContext& context);
void Chunk_WriteTAGS(ChunkContext& context);
void Chunk_WriteTXTR(ChunkContext& context);
void Chunk_WriteEMBI(ChunkContext& context);
void Chunk_WriteSHDR(ChunkContext& context);

// "$.objects[3]" style paths for errors.
std::string Path_Index(const std::string& base, size_t index);
