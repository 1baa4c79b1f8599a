// The header chunk. Its fixed part grows with the format version, and the
// room order sits right after the last field a version has, so each version
// stops at its own place.
#include "tools/datafile/chunk_writers.h"

namespace {
void PutRoomOrder(ChunkContext& context)
{
    const std::vector<int32_t>& order = context.game.general.roomOrder;
    context.out.PutU32(static_cast<uint32_t>(order.size()));
    for (int32_t room : order)
        context.out.PutI32(room);
}
} // namespace

void Chunk_WriteGEN8(ChunkContext& context)
{
    const GeneralInfo& info = context.game.general;
    const int version = context.version;
    ByteBuilder& out = context.out;

    out.PutU8(info.quiet ? 1 : 0);
    out.PutU8(static_cast<uint8_t>(version));
    out.PutZeros(6);
    out.PutOffset(context.strings.RefOrNone(info.configName, "$.general.configName"));
    out.PutU32(info.lastInstanceId);
    out.PutU32(info.lastTileId);
    out.PutU32(info.gameId);
    out.PutZeros(16); // the rest of the game id block
    out.PutOffset(context.strings.RefOrNone(info.gameName, "$.general.gameName"));
    if (version < 8) {
        PutRoomOrder(context); // at 44
        return;
    }
    out.PutZeros(16);
    out.PutU32(info.windowWidth); // 60
    out.PutU32(info.windowHeight);
    out.PutU32(info.flags);
    out.PutZeros(4 + 16 + 8); // kept words, 72 to 99
    if (version < 10) {
        PutRoomOrder(context); // at 100
        return;
    }
    out.PutOffset(context.strings.RefOrNone(info.displayName, "$.general.displayName"));
    if (version == 10) {
        PutRoomOrder(context); // at 104
        return;
    }
    out.PutU64(0);
    if (version == 11) {
        PutRoomOrder(context); // at 112
        return;
    }
    out.PutU64(0);
    if (version == 12) {
        PutRoomOrder(context); // at 120
        return;
    }
    out.PutU32(0);
    if (version == 13) {
        PutRoomOrder(context); // at 124
        return;
    }
    out.PutU32(0);
    PutRoomOrder(context); // at 128
    out.PutZeros(5 * 8);
    out.PutF32(info.gameSpeed); // at 172 + 4n
}
