#include "engine/datafile/game_header.h"

#include "engine/datafile/data_block.h"
#include "engine/platform/frame_clock.h"
#include "engine/platform/host_state.h"
#include "engine/platform/run_options.h"

#include <cstring>

GameHeader g_GameHeader;
bool g_OptionFreezeOnLostFocus = false;

void GameHeader_Reset()
{
    g_GameHeader = GameHeader{};
    g_OptionFreezeOnLostFocus = false;
    Host_SetGameIdentity("", false);
}

size_t GEN8_RoomOrderOffset(uint8_t version)
{
    if (version >= 14)
        return 128;
    if (version < 8)
        return 44;
    if (version <= 9)
        return 100;
    if (version == 10)
        return 104;
    if (version == 11)
        return 112;
    if (version == 12)
        return 120;
    return 124;
}

namespace {
constexpr const char* kTag = "GEN8";

int32_t OrientationFromFlags(uint32_t flags, int32_t current)
{
    if ((flags & 0x600) == 0x600)
        return 4;
    if ((flags & 0x200) != 0)
        return 1;
    if ((flags & 0x400) != 0)
        return 2;
    if ((flags & 0x800) != 0)
        return 3;
    return current;
}

// Reads a field of the chunk: it must lie inside the chunk as well as the block.
struct ChunkReader {
    const DataBlock& block;
    size_t payload;
    uint32_t size;
    bool ok = true;

    template <typename T>
    T Field(size_t at)
    {
        T value{};
        if (!ok)
            return value;
        if (at + sizeof(T) > size || !block.Read(payload + at, &value)) {
            GameData_LoadError(kTag, payload + at, "header field outside the chunk");
            ok = false;
        }
        return value;
    }

    std::string String(size_t at)
    {
        const uint32_t offset = Field<uint32_t>(at);
        std::string text;
        if (ok && !block.ReadString(offset, &text)) {
            GameData_LoadError(kTag, payload + at, "string offset " + std::to_string(offset) + " outside the file");
            ok = false;
        }
        return text;
    }
};
} // namespace

bool GEN8_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    ChunkReader chunk{block, payload, size};
    GameHeader& header = g_GameHeader;
    header.quiet = chunk.Field<uint8_t>(0) != 0;
    header.version = chunk.Field<uint8_t>(1);
    const std::string config = chunk.String(8);
    header.configName = config.empty() ? "Default" : config;
    header.lastInstanceId = chunk.Field<int32_t>(12);
    // New ids continue from it: a negative one would hand out ids that
    // collide with the query targets (-1 self, -3 all ...).
    if (chunk.ok && header.lastInstanceId < 0) {
        GameData_LoadError(kTag, payload + 12,
                           "last instance id " + std::to_string(header.lastInstanceId) + " is negative");
        return false;
    }
    header.lastTileId = chunk.Field<int32_t>(16);
    for (int i = 0; i < 5; ++i)
        header.gameIdBlock[i] = chunk.Field<uint32_t>(20 + 4 * i);
    header.name = chunk.String(40);
    const uint8_t version = header.version;
    if (version >= 8) {
        header.windowWidth = chunk.Field<int32_t>(60);
        header.windowHeight = chunk.Field<int32_t>(64);
        header.infoFlags = chunk.Field<uint32_t>(68);
        if (g_Options.inAWindow)
            header.infoFlags &= ~kInfoFlagFullScreen;
        header.orientation = OrientationFromFlags(header.infoFlags, header.orientation);
        for (size_t i = 0; i < sizeof header.keptWords; ++i)
            header.keptWords[i] = chunk.Field<uint8_t>(72 + i);
    }
    if (version >= 10 && (header.orientation == 2 || header.orientation == 3)) {
        const std::string display = chunk.String(100);
        if (!display.empty())
            header.displayName = display;
    }

    const size_t orderAt = GEN8_RoomOrderOffset(version);
    const uint32_t count = chunk.Field<uint32_t>(orderAt);
    // Each index takes 4 bytes of the chunk: a count beyond that is corrupt.
    if (chunk.ok && count > (size - orderAt - 4) / 4) {
        GameData_LoadError(kTag, payload + orderAt, "room order count " + std::to_string(count) + " runs past the chunk");
        return false;
    }
    header.roomOrder.clear();
    for (uint32_t i = 0; chunk.ok && i < count; ++i)
        header.roomOrder.push_back(chunk.Field<int32_t>(orderAt + 4 + 4 * i));
    if (version >= 14) {
        const float speed = chunk.Field<float>(172 + 4 * static_cast<size_t>(count));
        // The frame clock divides a million microseconds by it: a rate below
        // one frame a second (a denormal, say) would overflow the frame time.
        if (chunk.ok && !(speed >= kMinGameSpeed && speed <= kMaxGameSpeed)) {
            GameData_LoadError(kTag, payload + 172 + 4 * static_cast<size_t>(count),
                               "game speed " + std::to_string(speed) + " is not a positive number of frames a second");
            return false;
        }
        if (chunk.ok) {
            header.gameSpeed = speed;
            GameClock.SetFixedFPS(speed);
        }
    }
    header.loaded = chunk.ok;
    if (chunk.ok)
        Host_SetGameIdentity(header.name, (header.infoFlags & kInfoFlagRoamingSaveArea) != 0);
    return chunk.ok;
}
