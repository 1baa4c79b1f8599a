// Sprites (SPRT), their frames' texture page entries (TPAG) and the options
// chunk (OPTN, current layout). A sprite record is its 15-word head, then the
// legacy or versioned fields, the bitmap body (frame offsets, masks), and
// after all records the sequence and nine-slice records they point at.
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"

namespace {

constexpr int32_t kLegacyCountAt56 = -1;
constexpr int32_t kVersionedMarker = -1;

void CheckSprite(const ChunkContext& context, const SpriteEntry& sprite, const std::string& path)
{
    if (sprite.layout < kLegacyCountAt56 || sprite.layout > 3)
        throw DataFileError(path + ".layout", "the layout is -1 or 0 (legacy) or 1 to 3, not " +
                                                  std::to_string(sprite.layout));
    if (sprite.width < 0 || sprite.height < 0)
        throw DataFileError(path + ".width", "a sprite's size is not negative");
    if (sprite.layout == kLegacyCountAt56 && sprite.frames.empty())
        throw DataFileError(path + ".frames", "the legacy layout with its count at 56 needs at least one frame");
    if (sprite.layout <= 0 && sprite.kind != 0)
        throw DataFileError(path + ".kind", "legacy records are bitmap sprites");
    if (sprite.sequence && sprite.layout < 2)
        throw DataFileError(path + ".sequence", "a sequence needs layout 2 or 3");
    if (sprite.nineSlice && sprite.layout < 3)
        throw DataFileError(path + ".nineSlice", "nine-slice settings need layout 3");
    const size_t maskBytes = static_cast<size_t>(sprite.height) * ((static_cast<size_t>(sprite.width) + 7) / 8);
    for (size_t i = 0; i < sprite.masks.size(); ++i)
        if (sprite.masks[i].size() != maskBytes)
            throw DataFileError(Path_Index(path + ".masks", i), "a mask of this sprite is " +
                                                                     std::to_string(maskBytes) + " bytes, not " +
                                                                     std::to_string(sprite.masks[i].size()));
    for (size_t i = 0; i < sprite.frames.size(); ++i) {
        const int32_t frame = sprite.frames[i];
        if (frame < -1 || frame >= static_cast<int32_t>(context.texturePageLabels.size()))
            throw DataFileError(Path_Index(path + ".frames", i),
                                "frame " + std::to_string(frame) + " names no texture page entry");
    }
}

void PutFrameOffsets(ChunkContext& context, const SpriteEntry& sprite)
{
    for (int32_t frame : sprite.frames)
        context.out.PutOffset(frame < 0 ? ByteBuilder::kNoLabel
                                        : context.texturePageLabels[static_cast<size_t>(frame)]);
}

struct PendingRecords {
    ByteBuilder::Label sequence = ByteBuilder::kNoLabel;
    ByteBuilder::Label nineSlice = ByteBuilder::kNoLabel;
};

PendingRecords PutSprite(ChunkContext& context, const SpriteEntry& sprite, const std::string& path)
{
    CheckSprite(context, sprite, path);
    ByteBuilder& out = context.out;
    PendingRecords pending;
    out.PutOffset(context.strings.RefOrNone(sprite.name, path + ".name"));
    out.PutI32(sprite.width);
    out.PutI32(sprite.height);
    out.PutI32(sprite.bboxLeft);
    out.PutI32(sprite.bboxRight);
    out.PutI32(sprite.bboxBottom);
    out.PutI32(sprite.bboxTop);
    out.PutU32(sprite.transparent ? 1 : 0);
    out.PutU32(sprite.smooth ? 1 : 0);
    out.PutU32(sprite.preload ? 1 : 0);
    out.PutI32(sprite.bboxMode);
    out.PutI32(sprite.collisionKind);
    out.PutI32(sprite.xOrigin);
    out.PutI32(sprite.yOrigin);
    const auto frameCount = static_cast<int32_t>(sprite.frames.size());
    if (sprite.layout == kLegacyCountAt56) {
        out.PutI32(frameCount);
    } else if (sprite.layout == 0) {
        out.PutI32(0);
        out.PutI32(frameCount);
    } else {
        out.PutI32(kVersionedMarker);
        out.PutI32(sprite.layout);
        out.PutI32(sprite.kind);
        out.PutF32(sprite.playbackSpeed);
        out.PutI32(sprite.playbackSpeedType);
        if (sprite.layout >= 2) {
            pending.sequence = sprite.sequence ? out.NewLabel() : ByteBuilder::kNoLabel;
            out.PutOffset(pending.sequence);
        }
        if (sprite.layout >= 3) {
            pending.nineSlice = sprite.nineSlice ? out.NewLabel() : ByteBuilder::kNoLabel;
            out.PutOffset(pending.nineSlice);
        }
        if (sprite.kind != 0)
            return pending;  // other kinds' bodies are not written
        out.PutI32(frameCount);
    }
    PutFrameOffsets(context, sprite);
    out.PutI32(static_cast<int32_t>(sprite.masks.size()));
    for (const std::vector<uint8_t>& mask : sprite.masks)
        out.PutBytes(mask.data(), mask.size());
    out.Align(4);
    return pending;
}

void PutSideRecords(ChunkContext& context, const SpriteEntry& sprite, const PendingRecords& pending)
{
    ByteBuilder& out = context.out;
    if (pending.sequence != ByteBuilder::kNoLabel) {
        const SpriteSequenceEntry& sequence = *sprite.sequence;
        out.Bind(pending.sequence);
        out.PutU32(0);  // not read
        out.PutU32(0);  // no name
        out.PutI32(sequence.loopMode);
        out.PutF32(sequence.playbackSpeed);
        out.PutI32(sequence.playbackSpeedType);
        out.PutF32(sequence.length);
        out.PutI32(sequence.xOrigin);
        out.PutI32(sequence.yOrigin);
        out.PutF32(sequence.volume);
    }
    if (pending.nineSlice != ByteBuilder::kNoLabel) {
        const NineSliceEntry& slice = *sprite.nineSlice;
        out.Bind(pending.nineSlice);
        out.PutI32(slice.left);
        out.PutI32(slice.top);
        out.PutI32(slice.right);
        out.PutI32(slice.bottom);
        out.PutU32(slice.enabled ? 1 : 0);
        for (int32_t mode : slice.tileModes)
            out.PutI32(mode);
    }
}

}  // namespace

void Chunk_WriteSPRT(ChunkContext& context)
{
    const auto& sprites = context.game.sprites;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> records;
    out.PutU32(static_cast<uint32_t>(sprites.size()));
    for (const auto& sprite : sprites) {
        records.push_back(sprite ? out.NewLabel() : ByteBuilder::kNoLabel);
        out.PutOffset(records.back());
    }
    std::vector<PendingRecords> pending(sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (!sprites[i])
            continue;
        out.Bind(records[i]);
        pending[i] = PutSprite(context, *sprites[i], Path_Index("$.sprites", i));
    }
    for (size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i])
            PutSideRecords(context, *sprites[i], pending[i]);
}

void Chunk_WriteTPAG(ChunkContext& context)
{
    const auto& entries = context.game.texturePageEntries;
    ByteBuilder& out = context.out;
    out.PutU32(static_cast<uint32_t>(entries.size()));
    for (ByteBuilder::Label label : context.texturePageLabels)
        out.PutOffset(label);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TexturePageEntryDescription& entry = entries[i];
        out.Bind(context.texturePageLabels[i]);
        for (uint16_t field : {entry.sourceX, entry.sourceY, entry.sourceWidth, entry.sourceHeight, entry.targetX,
                               entry.targetY, entry.targetWidth, entry.targetHeight, entry.boundingWidth,
                               entry.boundingHeight, entry.texturePage})
            out.PutU16(field);
    }
}

void Chunk_WriteOPTN(ChunkContext& context)
{
    const OptionsEntry& options = *context.game.options;
    ByteBuilder& out = context.out;
    out.PutI32(INT32_MIN);  // the current layout's negative marker
    out.PutI32(options.layoutVersion);
    out.PutU64(options.flags);
    out.PutU32(100);
    out.PutU32(options.windowColour);
    out.PutZeros(12);
    out.PutU32(0);
    out.PutU32(0);
    out.PutZeros(8);
    out.PutU32(0);    // no string
    out.PutU32(255);
    out.PutU32(0);    // no constants
}
