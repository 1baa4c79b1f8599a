#include "tools/datafile/data_file_writer.h"

#include "tools/datafile/chunk_writers.h"

#include <fstream>
#include <set>

namespace {
using ChunkWriter = void (*)(ChunkContext&);

struct ChunkKind {
    const char* tag;
    ChunkWriter writer; // null: written only as a raw chunk
    // Null: always written. Otherwise written when it answers true, and
    // otherwise free to be given raw.
    bool (*wanted)(const GameDescription&) = nullptr;
};

bool HasRooms(const GameDescription& game) { return !game.rooms.empty(); }
bool HasOptions(const GameDescription& game) { return game.options.has_value(); }
bool HasSprites(const GameDescription& game) { return !game.sprites.empty(); }
bool HasBackgrounds(const GameDescription& game) { return !game.backgrounds.empty(); }
bool HasTexturePageEntries(const GameDescription& game) { return !game.texturePageEntries.empty(); }
bool HasTimelines(const GameDescription& game) { return !game.timelines.empty(); }
bool HasFonts(const GameDescription& game) { return !game.fonts.empty(); }
bool HasLanguages(const GameDescription& game) { return game.languages.has_value(); }
bool HasTags(const GameDescription& game) { return game.tags.has_value(); }
bool HasTexturePages(const GameDescription& game) { return !game.texturePages.empty(); }
bool HasEmbeddedImages(const GameDescription& game) { return !game.embeddedImages.empty(); }
bool HasShaders(const GameDescription& game) { return !game.shaders.empty(); }

// The loader's chunk order. GEN8 comes first because the version it carries
// decides how the pre-scan reads VARI; STRG follows every chunk that refers
// to a text, so the table is complete when it is written.
constexpr ChunkKind kChunkKinds[] = {
    {"GEN8", Chunk_WriteGEN8}, {"OPTN", Chunk_WriteOPTN, HasOptions}, {"LANG", Chunk_WriteLANG, HasLanguages}, {"EXTN", nullptr},
    {"SOND", nullptr},         {"AGRP", nullptr}, {"SPRT", Chunk_WriteSPRT, HasSprites}, {"BGND", Chunk_WriteBGND, HasBackgrounds},
    {"PATH", nullptr},         {"SCPT", Chunk_WriteSCPT}, {"GLOB", Chunk_WriteGLOB},
    {"VNEN", Chunk_WriteVNEN}, {"SHDR", Chunk_WriteSHDR, HasShaders}, {"FONT", Chunk_WriteFONT, HasFonts}, {"TMLN", Chunk_WriteTMLN, HasTimelines},
    {"OBJT", Chunk_WriteOBJT}, {"FEAT", nullptr}, {"ACRV", nullptr}, {"SEQN", nullptr},
    {"TAGS", Chunk_WriteTAGS, HasTags},         {"ROOM", Chunk_WriteROOM, HasRooms}, {"DAFL", nullptr}, {"TPAG", Chunk_WriteTPAG, HasTexturePageEntries},
    {"TGIN", nullptr},         {"CODE", Chunk_WriteCODE}, {"VARI", Chunk_WriteVARI},
    {"FUNC", Chunk_WriteFUNC}, {"STRG", Chunk_WriteSTRG}, {"TXTR", Chunk_WriteTXTR, HasTexturePages},
    {"AUDO", nullptr},         {"EMBI", Chunk_WriteEMBI, HasEmbeddedImages}, {"PSEM", nullptr}, {"PSYS", nullptr},
    {"FEDS", nullptr},
};

const ChunkKind* FindKind(const std::string& tag)
{
    for (const ChunkKind& kind : kChunkKinds)
        if (tag == kind.tag)
            return &kind;
    return nullptr;
}

bool WrittenFromDescription(const ChunkKind* kind, const GameDescription& game)
{
    return kind != nullptr && kind->writer != nullptr && (kind->wanted == nullptr || kind->wanted(game));
}

void CheckRawChunks(const GameDescription& game)
{
    const std::vector<RawChunk>& chunks = game.chunks;
    std::set<std::string> seen;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const std::string path = Path_Index("$.chunks", i) + ".tag";
        const std::string& tag = chunks[i].tag;
        bool printable = tag.size() == 4;
        for (char c : tag)
            printable = printable && c > ' ' && c < 0x7F;
        if (!printable)
            throw DataFileError(path, "a chunk tag is four printable ASCII characters, not \"" + tag + "\"");
        const ChunkKind* kind = FindKind(tag);
        if (WrittenFromDescription(kind, game))
            throw DataFileError(path, tag + " is written from the description and cannot be given raw");
        if (!seen.insert(tag).second)
            throw DataFileError(path, "chunk " + tag + " is given twice");
        if (chunks[i].data.size() > UINT32_MAX - 8)
            throw DataFileError(Path_Index("$.chunks", i) + ".data", "chunk too large");
    }
}

// Writes {tag, size, payload} with the payload padded to 4 bytes.
template <typename WritePayload>
void PutChunk(ByteBuilder& out, const std::string& tag, WritePayload writePayload)
{
    out.PutText(tag);
    const size_t sizeAt = out.Size();
    out.PutU32(0);
    const size_t start = out.Size();
    writePayload();
    out.Align(4);
    out.PatchU32(sizeAt, static_cast<uint32_t>(out.Size() - start));
}
} // namespace

std::string Path_Index(const std::string& base, size_t index)
{
    return base + "[" + std::to_string(index) + "]";
}

void Chunk_WriteSTRG(ChunkContext& context)
{
    context.strings.WriteChunk();
}

const std::vector<std::string>& DataFile_ChunkOrder()
{
    static const std::vector<std::string> order = [] {
        std::vector<std::string> tags;
        for (const ChunkKind& kind : kChunkKinds)
            tags.emplace_back(kind.tag);
        return tags;
    }();
    return order;
}

std::vector<uint8_t> DataFile_Write(const GameDescription& game, int version)
{
    if (version < 0 || version > 255)
        throw DataFileError("$.version", "the format version is a byte (0 to 255), not " + std::to_string(version));
    CheckRawChunks(game);
    const CodeIndex code(game.code);

    ByteBuilder out;
    StringTable strings(out);
    for (size_t i = 0; i < game.strings.size(); ++i)
        strings.Add(game.strings[i], Path_Index("$.strings", i));
    ChunkContext context{game, version, out, strings, code};
    for (size_t i = 0; i < game.texturePageEntries.size(); ++i)
        context.texturePageLabels.push_back(out.NewLabel());

    out.PutText("FORM");
    out.PutU32(0);
    for (const ChunkKind& kind : kChunkKinds) {
        if (WrittenFromDescription(&kind, game)) {
            PutChunk(out, kind.tag, [&] { kind.writer(context); });
            continue;
        }
        for (const RawChunk& raw : game.chunks)
            if (raw.tag == kind.tag)
                PutChunk(out, raw.tag, [&] { out.PutBytes(raw.data.data(), raw.data.size()); });
    }
    for (const RawChunk& raw : game.chunks)
        if (!FindKind(raw.tag))
            PutChunk(out, raw.tag, [&] { out.PutBytes(raw.data.data(), raw.data.size()); });

    if (out.Size() > UINT32_MAX)
        throw DataFileError("$", "the data file would be larger than 4 GiB");
    out.PatchU32(4, static_cast<uint32_t>(out.Size() - 8));
    return out.Finish();
}

bool DataFile_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}
