#include "engine/datafile/chunk_table.h"

#include "engine/datafile/code_chunks.h"
#include "engine/datafile/code_load.h"
#include "engine/datafile/game_header.h"
#include "engine/datafile/variable_refs.h"

#include <cstring>

namespace {

// Every tag of the file layout, in file order. The readers of this folder
// are filled in; the others arrive through Chunk_SetReader.
ChunkKind s_chunks[] = {
    {"GEN8", "data file header", ChunkPass::Walk, GEN8_Load, nullptr},
    {"OPTN", "game options", ChunkPass::Walk, nullptr, nullptr},
    {"LANG", "languages", ChunkPass::Walk, nullptr, nullptr},
    {"EXTN", "extensions", ChunkPass::PreScan, nullptr, nullptr},
    {"STRG", "strings", ChunkPass::PreScan, nullptr, nullptr},
    {"VARI", "variable references", ChunkPass::PreScan, nullptr, nullptr},
    {"DAFL", "data files", ChunkPass::Ignored, nullptr, nullptr},
    {"HELP", "help", ChunkPass::Ignored, nullptr, nullptr},
    {"RASP", "kept", ChunkPass::Ignored, nullptr, nullptr},
    {"PSPS", "kept", ChunkPass::Ignored, nullptr, nullptr},
    {"STAT", "kept", ChunkPass::Ignored, nullptr, nullptr},
    {"SOND", "audio: sounds", ChunkPass::Walk, nullptr, nullptr},
    {"AGRP", "audio: groups", ChunkPass::Walk, nullptr, nullptr},
    {"SPRT", "sprites", ChunkPass::Walk, nullptr, nullptr},
    {"BGND", "backgrounds", ChunkPass::Walk, nullptr, nullptr},
    {"PATH", "paths", ChunkPass::Walk, nullptr, nullptr},
    {"SCPT", "scripts", ChunkPass::Walk, SCPT_LoadChunk, nullptr},
    {"GLOB", "global-script bodies", ChunkPass::Walk, GLOB_LoadChunk, nullptr},
    {"VNEN", "game-end code", ChunkPass::Walk, VNEN_LoadChunk, nullptr},
    {"SHDR", "shaders", ChunkPass::Walk, nullptr, nullptr},
    {"FONT", "fonts", ChunkPass::Walk, nullptr, nullptr},
    {"TMLN", "timelines", ChunkPass::Walk, nullptr, nullptr},
    {"OBJT", "world: objects", ChunkPass::Walk, nullptr, nullptr},
    {"FEAT", "feature flags", ChunkPass::Walk, FEAT_LoadChunk, nullptr},
    {"ACRV", "animation curves", ChunkPass::Walk, nullptr, nullptr},
    {"SEQN", "sequences", ChunkPass::Walk, nullptr, nullptr},
    {"TAGS", "asset tags", ChunkPass::Walk, nullptr, nullptr},
    {"ROOM", "world: rooms", ChunkPass::Walk, nullptr, nullptr},
    {"TPAG", "render: texture page entries", ChunkPass::Walk, nullptr, nullptr},
    {"TGIN", "render: texture groups", ChunkPass::Walk, nullptr, nullptr},
    {"CODE", "code records", ChunkPass::Walk, CODE_Load, nullptr},
    {"FUNC", "function references", ChunkPass::Walk, FUNC_Load, nullptr},
    {"TXTR", "render: texture pages", ChunkPass::Walk, nullptr, nullptr},
    {"AUDO", "audio: embedded sounds", ChunkPass::Walk, nullptr, nullptr},
    {"EMBI", "render: embedded images", ChunkPass::Walk, nullptr, nullptr},
    {"PSEM", "particle emitters", ChunkPass::Walk, nullptr, nullptr},
    {"PSYS", "particle systems", ChunkPass::Walk, nullptr, nullptr},
    {"FEDS", "filters and effects", ChunkPass::Walk, nullptr, nullptr},
    {"NINE", "nine-slice data", ChunkPass::Walk, NINE_LoadChunk, nullptr},
};

} // namespace

const ChunkKind* Chunk_Find(const char* tag)
{
    for (const ChunkKind& kind : s_chunks) {
        if (std::strncmp(kind.tag, tag, 4) == 0 && std::strlen(tag) == 4)
            return &kind;
    }
    return nullptr;
}

bool Chunk_SetReader(const char* tag, ChunkReader reader, ChunkReset reset)
{
    for (ChunkKind& kind : s_chunks) {
        if (std::strcmp(kind.tag, tag) == 0) {
            kind.reader = reader;
            kind.reset = reset;
            return true;
        }
    }
    return false;
}

void Chunk_ResetAssetTables()
{
    for (const ChunkKind& kind : s_chunks) {
        if (kind.reset != nullptr)
            kind.reset();
    }
}

const ChunkKind* Chunk_Table(size_t* count)
{
    *count = sizeof s_chunks / sizeof s_chunks[0];
    return s_chunks;
}
