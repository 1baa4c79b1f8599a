// The background and tile-set table: every BGND record by index with its
// name, the record's image (a texture page entry of the data file, or a
// texture made from an owned bitmap) and, for tile sets, the grid that cuts
// the image into tiles and each tile's animation frames.
// Invariant: a record's tile ids hold tileCount x framesPerTile entries
// (checked at load); every id is 0 or a tile of the set; the data file's
// ids are read in place and live as long as the loaded file.
// Main thread only. May call: the texture table, the quad emitters, the
// block reader and the consoles.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/texture_page_entry.h"

class DataBlock;
// The render layer's bitmap (bitmap32.h); only passed on by pointer here.
class CBitmap32;

class CBackground {
public:
    int32_t width = 0;  // the page entry's bounding size, 0 without one
    int32_t height = 0;
    bool flag1 = false;
    bool flag2 = false;
    bool prefetch = false;  // flag 3: prefetch the texture when it is made
    int32_t textureId = -1; // a texture made from the bitmap
    std::shared_ptr<CBitmap32> bitmap;  // none for the data file's records
    const TexturePageEntry* pageEntry = nullptr; // the data file's, or ownedPageEntry
    std::unique_ptr<TexturePageEntry> ownedPageEntry;

    // The tile-set block (all 0, further -1, for records before version 2).
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t hSeparator = 0;
    int32_t vSeparator = 0;
    int32_t tileColumns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    int32_t further = -1;
    int64_t frameLengthMicros = 0;
    // The sprite whose first frame's mask the tile-map collisions sample
    // (-1: solid tiles). Not stored in the data file.
    int32_t collisionSpriteIndex = -1;

    CBackground() = default;
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;
    ~CBackground();

    // Empties the record: frees the bitmap, an owned page entry and the
    // texture; zeroes sizes, flags and the tile-set block.
    void Clear();

    // Number of tile ids (tileCount x framesPerTile).
    int64_t TileIdCount() const
    {
        return static_cast<int64_t>(tileCount > 0 ? tileCount : 0) * (framesPerTile > 0 ? framesPerTile : 0);
    }
    // Tile id i (tile t's frames in order); 0 outside the table.
    int32_t TileId(int64_t i) const
    {
        if (i < 0 || i >= TileIdCount() || m_tileIds == nullptr)
            return 0;
        int32_t id;
        std::memcpy(&id, m_tileIds + i * 4, 4);
        return id;
    }
    // The image tile that tile `tile` shows at animation frame `frame`
    // (taken modulo the frames per tile); 0 for a tile not below the tile
    // count, a set without frames or an empty entry.
    int32_t FrameTile(int64_t tile, int64_t frame) const;
    // The ids in place (the data file's words; `bytes` must outlive the record).
    void UseTileIds(const uint8_t* bytes) { m_tileIds = bytes; m_ownedIds.clear(); }
    // Owned ids (records made at run time and in tests).
    void SetTileIds(std::vector<int32_t> ids);

    // The page entry, or null when the record draws from its texture id.
    const TexturePageEntry* GetTexture() const { return pageEntry; }
    // Draws part (left, top, width, height) of the image at (x, y), scaled,
    // turned by `angle` degrees, with four corner colours (top-left,
    // top-right, bottom-right, bottom-left) and alpha. False when the record
    // has neither page entry nor texture.
    bool DrawGeneral(float left, float top, float partWidth, float partHeight, float x, float y, float xScale,
                     float yScale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                     uint32_t colour4, float alpha) const;
    // Makes the texture from the bitmap (-1 without one) and, unless the
    // record keeps a data-file page entry, an owned entry over the bitmap.
    void MakeTexture();

private:
    const uint8_t* m_tileIds = nullptr;
    std::vector<int32_t> m_ownedIds;
};

// Reads the BGND chunk into the table. A record, name, page entry or tile-id
// list outside the file, a negative tile-set field, or a tile id that is not
// a tile of its set is a load error with its offset (false).
bool Background_LoadChunk(const DataBlock& block, size_t payload, uint32_t size);

// The record; null for a negative index, one past the table or an empty slot.
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
// The lowest index whose name equals `name` byte for byte; -1 when none.
int32_t Background_Find(const char* name);
// "<undefined>" when the index names no record.
const char* Background_GetName(int32_t index);
int32_t Background_Count();
// Appends the indices of the existing records in order.
void Background_ListIndices(std::vector<int32_t>* indices);
inline int32_t Background_Width(const CBackground* record) { return record->width; }
inline int32_t Background_Height(const CBackground* record) { return record->height; }

// Puts a record (or null) with its name into slot index, growing the table.
void Background_Install(int32_t index, std::unique_ptr<CBackground> record, const char* name);
// Makes every record's texture (graphics start-up).
void Background_CreateTextures();
// Deletes every record and empties the table.
void Background_FreeAll();
// Frees names, then textures, then records (exit).
void Background_Shutdown();
