#include "engine/datafile/game_file.h"

#include "engine/datafile/chunk_table.h"
#include "engine/datafile/code_chunks.h"
#include "engine/datafile/code_load.h"
#include "engine/datafile/data_block.h"
#include "engine/datafile/debug_info.h"
#include "engine/datafile/game_header.h"
#include "engine/datafile/variable_refs.h"
#include "engine/platform/console.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/compiled_game.h"
#include "engine/vm/script_table.h"
#include "os/os_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

GameDataFile g_GameData;

namespace {
constexpr size_t kChunkHeaderBytes = 8;
// Big files are read in pieces, so a stop request is heard between them.
constexpr size_t kReadPieceBytes = size_t{16} << 20;

std::string TagAt(const GameBytes& bytes, size_t offset)
{
    std::string tag(reinterpret_cast<const char*>(&bytes[offset]), 4);
    for (char& c : tag) {
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~')
            c = '?';
    }
    return tag;
}

void LoadFailure(const std::string& path, const std::string& what, size_t offset)
{
    DebugConsole->Output("%s: %s at offset %zu\n", path.c_str(), what.c_str(), offset);
}

struct Chunk {
    std::string tag;
    size_t header;   // offset of the tag
    size_t payload;  // offset of the payload
    uint32_t size;
};

DataBlock GameBlock() { return DataBlock(g_GameData.bytes.data(), g_GameData.bytes.size()); }

// Checks the container and lists its chunks in file order; false at the
// first fault of the container (nothing is listed then).
bool ListChunks(std::vector<Chunk>* chunks)
{
    chunks->clear();
    const GameBytes& bytes = g_GameData.bytes;
    const DataBlock block = GameBlock();
    if (bytes.size() < kChunkHeaderBytes || std::memcmp(bytes.data(), "FORM", 4) != 0) {
        LoadFailure(g_GameData.path, "not a game data file (no \"FORM\" container)", 0);
        return false;
    }
    uint32_t formLength = 0;
    block.Read(4, &formLength);
    if (bytes.size() != static_cast<size_t>(formLength) + kChunkHeaderBytes) {
        ReportRuntimeError("Error attempting to load wad file with unexpected size %d szFORM %d\n",
                           static_cast<int>(bytes.size()), static_cast<int>(formLength));
        LoadFailure(g_GameData.path, "the container's length does not match the file's size", 4);
        return false;
    }
    size_t offset = kChunkHeaderBytes;
    std::vector<Chunk> found;
    while (offset < bytes.size()) {
        if (!block.Contains(offset, kChunkHeaderBytes)) {
            LoadFailure(g_GameData.path, "truncated chunk header", offset);
            return false;
        }
        Chunk chunk{TagAt(bytes, offset), offset, offset + kChunkHeaderBytes, 0};
        block.Read(offset + 4, &chunk.size);
        if (!block.Contains(chunk.payload, chunk.size)) {
            LoadFailure(g_GameData.path, "chunk \"" + chunk.tag + "\" runs past the end of the file", offset);
            return false;
        }
        found.push_back(chunk);
        offset = chunk.payload + chunk.size;
    }
    *chunks = std::move(found);
    return true;
}

enum class ChunkResult { Loaded, Unknown, Failed };

ChunkResult DispatchChunk(const DataBlock& block, const Chunk& chunk)
{
    const ChunkKind* kind = Chunk_Find(chunk.tag.c_str());
    if (kind == nullptr) {
        uint32_t asNumber = 0;
        std::memcpy(&asNumber, chunk.tag.data(), 4);
        DebugConsole->Output("unknown Chunk %s:%d\n", chunk.tag.c_str(), static_cast<int>(asNumber));
        GameData_LoadError(chunk.tag.c_str(), chunk.header, "unknown chunk");
        return ChunkResult::Unknown;
    }
    if (kind->pass != ChunkPass::Walk || kind->reader == nullptr)
        return ChunkResult::Loaded;
    return kind->reader(block, chunk.payload, chunk.size) ? ChunkResult::Loaded : ChunkResult::Failed;
}

// The open game file, closed on every way out of the read.
struct GameFileDescriptor {
    explicit GameFileDescriptor(int descriptor) : fd(descriptor) {}
    ~GameFileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    GameFileDescriptor(const GameFileDescriptor&) = delete;
    GameFileDescriptor& operator=(const GameFileDescriptor&) = delete;
    const int fd;
};

// Reads up to `count` bytes, going on after a short read or an interrupted
// call; the number read (short only at the end of the file or on an error).
size_t ReadFully(int fd, uint8_t* to, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, to + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Restores the allocation generation on every way out of the load.
class OldestGenerationScope {
public:
    OldestGenerationScope() : m_saved(GC_AllocationGeneration()) { GC_SetAllocationGeneration(4); }
    ~OldestGenerationScope() { GC_SetAllocationGeneration(m_saved); }
    OldestGenerationScope(const OldestGenerationScope&) = delete;
    OldestGenerationScope& operator=(const OldestGenerationScope&) = delete;

private:
    int32_t m_saved;
};

} // namespace

bool GameFile_Read(const std::string& path)
{
    g_GameData.bytes.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        LoadFailure(path, "the file cannot be opened", 0);
        return false;
    }
    // Folders, FIFOs and devices are refused before any open: a FIFO would
    // block the open for ever, a device could be read for ever.
    if (!S_ISREG(info.st_mode)) {
        LoadFailure(path, "not a regular file", 0);
        return false;
    }
    // Non-blocking, and checked again on the open file, in case the name
    // was swapped for a FIFO in between.
    const GameFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
        LoadFailure(path, "the file cannot be opened", 0);
        return false;
    }
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        LoadFailure(path, "not a regular file", 0);
        return false;
    }
    uint8_t header[kChunkHeaderBytes] = {};
    if (ReadFully(file.fd, header, sizeof header) != sizeof header) {
        LoadFailure(path, "too short for a game data file", 0);
        return false;
    }
    if (std::memcmp(header, "FORM", 4) != 0) {
        LoadFailure(path, "not a game data file (no \"FORM\" container)", 0);
        return false;
    }
    uint32_t formLength = 0;
    std::memcpy(&formLength, header + 4, 4);
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size != uint64_t{formLength} + kChunkHeaderBytes) {
        ReportRuntimeError("Error attempting to load wad file with unexpected size %lld szFORM %d\n",
                           static_cast<long long>(size), static_cast<int>(formLength));
        LoadFailure(path, "the container's length " + std::to_string(formLength) + " does not match the file's size " +
                              std::to_string(size),
                    4);
        return false;
    }
    // The size is known and checked: one block, not zero-filled, filled by
    // read() straight from the file (one call below the piece size).
    GameBytes bytes(static_cast<size_t>(size));
    std::memcpy(bytes.data(), header, sizeof header);
    for (size_t at = sizeof header; at < bytes.size();) {
        const size_t piece = std::min(kReadPieceBytes, bytes.size() - at);
        if (ReadFully(file.fd, bytes.data() + at, piece) != piece) {
            LoadFailure(path, "read failed", at);
            return false;
        }
        at += piece;
        if (OS_TakeStopRequest()) {
            LoadFailure(path, "reading stopped on request", at);
            return false;
        }
    }
    g_GameData.bytes = std::move(bytes);
    return true;
}

bool Code_Load(void (*registerBuiltins)())
{
    std::vector<Chunk> chunks;
    if (!ListChunks(&chunks))
        return false;
    // Occurrence chains of VARI may only patch the bytecode.
    VariableRefs_SetCodeRange(0, 0);
    for (const Chunk& chunk : chunks) {
        if (chunk.tag == "CODE") {
            VariableRefs_SetCodeRange(chunk.payload, chunk.payload + chunk.size);
            break;
        }
    }
    const DataBlock block = GameBlock();
    for (const Chunk& chunk : chunks) {
        bool ok = true;
        if (chunk.tag == "STRG") {
            g_SilentConsole->Output("ID_STRG\n");
            ok = STRG_LoadChunk(block, chunk.payload, chunk.size);
        } else if (chunk.tag == "CODE") {
            g_SilentConsole->Output("Code_Load()\n");
            g_GameData.hasCode = true;
        } else if (chunk.tag == "VARI") {
            g_SilentConsole->Output("VARI_Load()\n");
            ok = VARI_Load(block, chunk.payload, chunk.size);
        } else if (chunk.tag == "GEN8" || chunk.tag == "GEN7" || chunk.tag == "GENL") {
            g_SilentConsole->Output("Get Header Information\n");
            ok = GEN8_Load(block, chunk.payload, chunk.size);
            if (ok) {
                g_SilentConsole->Output("InitVSLFunctions\n");
                if (registerBuiltins != nullptr)
                    registerBuiltins();
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

bool GameData_LoadChunks()
{
    g_SilentConsole->Output("initialise everything! %p, %u\n", static_cast<const void*>(g_GameData.bytes.data()),
                            static_cast<unsigned>(g_GameData.bytes.size()));
    Script_Init();
    Chunk_ResetAssetTables();
    GameCode_Reset();
    g_GameData.globalScriptCode.clear();
    g_GameData.gameEndCode.clear();
    g_GameData.features.clear();

    std::vector<Chunk> chunks;
    if (!ListChunks(&chunks))
        return false;
    // Everything the load makes (the global object, scripts' function
    // objects, prototypes, asset handles) lives in the oldest generation.
    OldestGenerationScope oldest;
    // The variable tables and the global object are sized for the compiled
    // game, whose globals live in the global object's first slots.
    CompiledGame_RegisterGlobals();
    const int32_t globals = g_CompiledGame != nullptr ? g_CompiledGame->globalCount : 0;
    const int32_t instances = g_CompiledGame != nullptr ? g_CompiledGame->instanceCount : 0;
    GlobalObject_Create(std::max(globals, instances));

    const DataBlock block = GameBlock();
    bool ok = true;
    for (const Chunk& chunk : chunks) {
        g_SilentConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", chunk.tag.c_str(), chunk.size,
                                chunk.size / 1048576.0);
        if (chunk.size == 0)
            continue;
        const ChunkResult result = DispatchChunk(block, chunk);
        // An unknown chunk fails the load but the walk goes on; a chunk
        // whose data is bad stops it, since later chunks may refer to it.
        if (result == ChunkResult::Failed)
            return false;
        if (result == ChunkResult::Unknown)
            ok = false;
    }
    CompiledGame_BindReferences();
    // A file without its header or without a room cannot run: refusing it
    // beats running "without a room" for ever.
    const auto has = [&](const char* tag) {
        return std::any_of(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.tag == tag; });
    };
    if (!has("GEN8") && !has("GEN7") && !has("GENL")) {
        LoadFailure(g_GameData.path, "no header chunk (\"GEN8\")", 8);
        ok = false;
    }
    const auto room = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.tag == "ROOM"; });
    uint32_t rooms = 0;
    if (room != chunks.end())
        block.Read(room->payload, &rooms);
    if (rooms == 0) {
        LoadFailure(g_GameData.path, "the game has no room", room != chunks.end() ? room->payload : 8);
        ok = false;
    }
    return ok;
}

void GameData_Free()
{
    g_GameData = GameDataFile{};
    GameCode_Reset();
    VariableRefs_SetCodeRange(0, 0);
    DebugInfo_Free();
}
