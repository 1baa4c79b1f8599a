#include "engine/sprites/sprite_load.h"

#include <climits>
#include <memory>
#include <string>

#include "engine/datafile/data_block.h"
#include "engine/platform/console.h"
#include "engine/sequences/sequence_record.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"

namespace {

constexpr const char* kSpriteChunkTag = "SPRT";
constexpr size_t kHeadSize = 60;
constexpr size_t kNineSliceSize = 40;
constexpr int32_t kVersionedMarker = -1;

bool Fail(size_t offset, const std::string& what)
{
    GameData_LoadError(kSpriteChunkTag, offset, what);
    return false;
}

bool ReadI32(const DataBlock& block, size_t at, int32_t* out, const char* what)
{
    return block.Read(at, out) || Fail(at, std::string(what) + " lies outside the file");
}

// A list of count offsets of texture page entries at `at`; each non-zero one
// must hold a whole entry inside the file.
bool ReadFrameList(const DataBlock& block, size_t at, int32_t count, std::vector<const TexturePageEntry*>* frames)
{
    if (count < 0)
        return Fail(at, "negative frame count " + std::to_string(count));
    if (!block.Contains(at + 4, static_cast<size_t>(count) * 4))
        return Fail(at, "frame count " + std::to_string(count) + " runs past the file");
    frames->assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        const size_t field = at + 4 + static_cast<size_t>(i) * 4;
        uint32_t offset = 0;
        block.Read(field, &offset);
        if (offset == 0)
            continue;
        if (!block.Contains(offset, kTexturePageEntrySize))
            return Fail(field, "frame offset " + std::to_string(offset) + " lies outside the file");
        (*frames)[static_cast<size_t>(i)] = reinterpret_cast<const TexturePageEntry*>(block.Bytes() + offset);
    }
    return true;
}

// The bitmap body at `at`; with a frame count already known (legacy layout
// with a count at 56) the list starts at `at` without its own count.
bool ReadBitmapBody(CSprite* sprite, const DataBlock& block, size_t at, bool hasCount, int32_t knownCount)
{
    int32_t count = knownCount;
    size_t list = at - 4;  // the frame list follows its count
    if (hasCount) {
        if (!ReadI32(block, at, &count, "the frame count"))
            return false;
        list = at;
    }
    if (!ReadFrameList(block, list, count, &sprite->frames))
        return false;
    sprite->frameCount = count;
    const size_t maskCountAt = list + 4 + static_cast<size_t>(count) * 4;
    int32_t maskCount = 0;
    if (!ReadI32(block, maskCountAt, &maskCount, "the mask count"))
        return false;
    sprite->fileMaskCount = maskCount;
    if (maskCount > 0) {
        if (sprite->width <= 0 || sprite->height <= 0)
            return Fail(maskCountAt, "masks of a sprite of size " + std::to_string(sprite->width) + " x " +
                                         std::to_string(sprite->height));
        const uint64_t perMask =
            static_cast<uint64_t>(sprite->height) * static_cast<uint64_t>(sprite->MaskRowBytes());
        const uint64_t available = block.Size() - (maskCountAt + 4);
        if (perMask != 0 && static_cast<uint64_t>(maskCount) > available / perMask)
            return Fail(maskCountAt, std::to_string(maskCount) + " masks of " + std::to_string(perMask) +
                                         " bytes run past the file");
        sprite->fileMasks = block.Bytes() + maskCountAt + 4;
        sprite->perFrameMasks = maskCount == count;
    } else {
        sprite->fileMasks = nullptr;
    }
    sprite->ComputeCullRadius();
    return true;
}

bool ReadVectorBody(CSprite* sprite, const DataBlock& block, size_t at)
{
    int32_t format = 0;
    if (!ReadI32(block, at, &format, "the vector format"))
        return false;
    if (format >= 8) {
        int32_t pages = 0;
        if (!ReadI32(block, at + 4, &pages, "the texture page count") ||
            !ReadFrameList(block, at + 4, pages, &sprite->frames))
            return false;
    }
    // The shapes themselves are read by the vector loader, which is not here
    // yet: the sprite keeps no frames.
    return true;
}

bool ReadSkeletalBody(CSprite* sprite, const DataBlock& block, size_t at)
{
    int32_t pages = 0;
    if (!ReadI32(block, at, &pages, "the texture page count") || !ReadFrameList(block, at, pages, &sprite->frames))
        return false;
    sprite->frameCount = INT32_MAX;
    if (sprite->skeleton == nullptr || !sprite->skeleton->IsLoaded()) {
        const std::string bar(77, '!');
        DebugConsole->Output("%s\n%s\nSpine Error Detected: %s - %s\n%s\n%s\n", bar.c_str(), bar.c_str(),
                             sprite->name != nullptr ? sprite->name : "", "skeleton data cannot be loaded",
                             bar.c_str(), bar.c_str());
    }
    return true;
}

bool ReadSequence(CSprite* sprite, const DataBlock& block, size_t field, uint32_t offset)
{
    if (!block.Contains(offset, 4 + kSequenceHeadSize))
        return Fail(field, "sequence offset " + std::to_string(offset) + " lies outside the file");
    auto sequence = std::make_unique<CSequence>();
    sequence->ReadHead(block.Bytes() + offset + 4, block.Size() - offset - 4);
    sprite->xOrigin = static_cast<int32_t>(sequence->xorigin);
    sprite->yOrigin = static_cast<int32_t>(sequence->yorigin);
    sprite->sequence = std::move(sequence);
    return true;
}

bool ReadNineSlice(CSprite* sprite, const DataBlock& block, size_t field, uint32_t offset)
{
    if (!block.Contains(offset, kNineSliceSize))
        return Fail(field, "nine-slice offset " + std::to_string(offset) + " lies outside the file");
    int32_t words[10];
    for (size_t i = 0; i < 10; ++i)
        block.Read(offset + i * 4, &words[i]);
    auto* settings = new CNineSliceData();
    settings->left = words[0];
    settings->top = words[1];
    settings->right = words[2];
    settings->bottom = words[3];
    settings->enabled = words[4] != 0;
    for (size_t i = 0; i < 5; ++i)
        settings->tileModes[i] = words[5 + i];
    settings->meshStale = true;
    sprite->SetNineSlice(settings);
    return true;
}

}  // namespace

bool CSprite::LoadFromData(const DataBlock& block, size_t record)
{
    DestroyData();
    if (!block.Contains(record, kHeadSize))
        return Fail(record, "sprite record runs past the file");
    int32_t head[15];
    for (size_t i = 0; i < 15; ++i)
        block.Read(record + i * 4, &head[i]);
    width = head[1];
    height = head[2];
    if (width < 0 || height < 0)
        return Fail(record + 4, "negative sprite size " + std::to_string(width) + " x " + std::to_string(height));
    bboxLeft = static_cast<float>(head[3]);
    bboxRight = static_cast<float>(head[4]);
    bboxBottom = static_cast<float>(head[5]);
    bboxTop = static_cast<float>(head[6]);
    transparent = head[7] != 0;
    smooth = head[8] != 0;
    preload = head[9] != 0;
    bboxMode = head[10];
    collisionKind = head[11];
    xOrigin = head[12];
    yOrigin = head[13];
    fromDataFile = true;
    const int32_t word56 = head[14];
    if (word56 != kVersionedMarker) {
        kind = kSpriteKindBitmap;
        playbackSpeed = 30.0f;
        playbackSpeedType = 0;
        if (word56 != 0)
            return ReadBitmapBody(this, block, record + 60, false, word56);
        return ReadBitmapBody(this, block, record + 60, true, 0);
    }
    int32_t version = 0;
    if (!ReadI32(block, record + 60, &version, "the layout version") ||
        !ReadI32(block, record + 64, &kind, "the sprite kind") ||
        !ReadI32(block, record + 72, &playbackSpeedType, "the playback speed type"))
        return false;
    block.Read(record + 68, &playbackSpeed);
    uint32_t sequenceOffset = 0;
    uint32_t nineSliceOffset = 0;
    size_t body = record + 76;
    if (version >= 2) {
        if (!block.Read(record + 76, &sequenceOffset))
            return Fail(record + 76, "the sequence offset lies outside the file");
        body = record + 80;
    }
    if (version >= 3) {
        if (!block.Read(record + 80, &nineSliceOffset))
            return Fail(record + 80, "the nine-slice offset lies outside the file");
        body = record + 84;
    }
    frameCount = 0;
    bool ok = true;
    if (kind == kSpriteKindBitmap)
        ok = ReadBitmapBody(this, block, body, true, 0);
    else if (kind == kSpriteKindVector)
        ok = ReadVectorBody(this, block, body);
    else if (kind == kSpriteKindSkeletal)
        ok = ReadSkeletalBody(this, block, body);
    if (ok && sequenceOffset != 0)
        ok = ReadSequence(this, block, record + 76, sequenceOffset);
    if (ok && nineSliceOffset != 0)
        ok = ReadNineSlice(this, block, record + 80, nineSliceOffset);
    return ok;
}

bool Sprite_ReadChunk(const DataBlock& block, size_t payload, uint32_t size)
{
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count))
        return Fail(payload, "the sprite count lies outside the chunk");
    if (count > (size - 4) / 4 || count > static_cast<uint32_t>(INT32_MAX))
        return Fail(payload, "sprite count " + std::to_string(count) + " runs past the chunk");
    Sprite_Resize(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const size_t field = payload + 4 + static_cast<size_t>(i) * 4;
        uint32_t offset = 0;
        block.Read(field, &offset);
        if (offset == 0) {
            Sprite_Install(static_cast<int32_t>(i), nullptr, nullptr);
            continue;
        }
        uint32_t nameOffset = 0;
        std::string name;
        if (!block.Read(offset, &nameOffset) || !block.ReadString(nameOffset, &name))
            return Fail(field, "sprite " + std::to_string(i) + ": record or name offset lies outside the file");
        auto sprite = std::make_unique<CSprite>();
        if (!sprite->LoadFromData(block, offset))
            return false;
        Sprite_Install(static_cast<int32_t>(i), std::move(sprite), name.c_str());
    }
    return true;
}
