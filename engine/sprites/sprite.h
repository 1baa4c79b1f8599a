// CSprite: one sprite record of the sprite table: frames, size, origin,
// bounding box, collision masks, playback speed, and the optional frame
// sequence and nine-slice settings. Also the mask queries and the scaled box
// that instance geometry reads, and the pixel-level collision tests of a
// sprite's frame against points, rectangles, ellipses, lines and another
// sprite (sprite_collide.cpp), and of shapes against a tile's mask
// (sprite_tile_collide.cpp). The frame draws are declared here and built in
// sprite_draw.cpp (see sprite_draw.h).
// Least form: frame entries point into the loaded file (null for offset 0)
// until the renderer reads texture pages; run-time textures are never made,
// so freeing them does nothing; a frame bitmap holds pixels only; vector
// sprites load no frames and skeletal sprites load no skeleton.
// Invariant: maskCount == masks.size(); a data-file sprite's fileMasks point
// at fileMaskCount whole masks inside the loaded file.
// May call: the memory manager, the sequence record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/runtime/object_base.h"
#include "engine/sequences/sequence_record.h"

class CInstance;
class CSprite;
class DataBlock;
struct TexturePageEntry;  // a frame's place on a texture page (renderer)

// The option that makes collision boxes whole numbers with inclusive right
// and bottom edges (and chooses the integral sprite-against-sprite test).
extern bool g_IntegerCollisionBoxes;

struct SpriteMask {
    int32_t size = 0;
    std::vector<uint8_t> bits;
};

// A frame image made at run time: 32-bit pixels, 0xAARRGGBB.
class CBitmap32 {
public:
    CBitmap32(int32_t width, int32_t height) : m_width(width), m_height(height), m_pixels(Area(width, height)) {}

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    uint32_t* Pixels() { return m_pixels.data(); }
    const uint32_t* Pixels() const { return m_pixels.data(); }
    // The columns and rows of pixels whose alpha is not zero, as (left, top,
    // right, bottom); false when there are none.
    bool OpaqueBounds(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;

private:
    static size_t Area(int32_t width, int32_t height)
    {
        return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    }
    int32_t m_width;
    int32_t m_height;
    std::vector<uint32_t> m_pixels;
};

// Nine-slice settings (object kind 20). Least form: the ten stored fields;
// the script class, its properties and the mesh come with nine-slice drawing.
class CNineSliceData : public KZObjectBase {
public:
    static constexpr int32_t kObjectKind = 20;
    CNineSliceData();

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool enabled = false;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};
    bool meshStale = true;

    // Draws frame stretched to width x height at (x, y), rotated by angle
    // degrees about the origin when keepOrigin, else from the top-left.
    // Least form: draws nothing.
    void Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha, int32_t frame,
              bool keepOrigin, CSprite* sprite);
};

// Skeleton data of a skeletal sprite. Least form: never loaded.
class CSpriteSkeletonData {
public:
    bool IsLoaded() const { return false; }
    // Draws the skeleton at a float frame. Least form: draws nothing.
    void DrawFrame(float frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                   float alpha, CSprite* sprite);
};

// A rectangle of floats: left, top, right, bottom.
struct SpriteRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// What the instance tests pass about an instance's frame and transform.
struct SpritePlacement {
    int32_t frame = 0;
    const float* box = nullptr;  // left, top, right, bottom in room pixels
    float x = 0.0f;
    float y = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
};

// One tile as the tile tests take it: its room quad (top-left, top-right,
// bottom-right, bottom-left) and the matching points in the tileset's mask.
struct TileQuad {
    float roomX[4];
    float roomY[4];
    float maskX[4];
    float maskY[4];
};

// A tileset's first-frame mask: bits null means every tile is solid.
struct TileMaskView {
    const uint8_t* bits = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Tile cell shapes given by their four corners: whether an ellipse (bounded
// by (a, b) and (c, d)) or a line from (a, b) to (c, d) meets the cell.
bool TileCell_EllipseOverlap(const float corners[8], float a, float b, float c, float d);
bool TileCell_LineOverlap(const float corners[8], float a, float b, float c, float d);

class CSprite {
public:
    CSprite() = default;
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Releases frames, bitmaps, sequence, nine-slice and run-time masks and
    // resets the fields that describe them.
    void DestroyData();
    void ComputeCullRadius();
    // Frame's texture page entry, wrapped into the frames; null for none.
    const TexturePageEntry* FrameTexture(int32_t frame) const;
    void SetNineSlice(CNineSliceData* settings);

    // Drawing (sprite_draw.cpp, frame rules and cull in sprite_draw.h).
    // The instance draws read the instance's position, image fields and
    // image index (defined beside the instance drawing in engine/draw):
    // DrawForInstance untransformed with the unscaled cull radius,
    // DrawForInstanceExt with its scales, angle, blend and alpha.
    void DrawForInstance(CInstance* instance);
    void DrawForInstanceExt(CInstance* instance);
    // The integer-frame draws; angles in degrees, colours 0x00BBGGRR.
    void DrawFrameStretched(int32_t frame, float x, float y, float targetWidth, float targetHeight, uint32_t colour,
                            float alpha);
    void DrawFrameTiled(int32_t frame, float x, float y, float xScale, float yScale, bool tileHorizontally,
                        bool tileVertically, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                        uint32_t colour, float alpha);
    void DrawFramePart(int32_t frame, float left, float top, float partWidth, float partHeight, float x, float y,
                       float xScale, float yScale, uint32_t colour, float alpha);
    // Culls the drawn part; corner colours top-left, top-right,
    // bottom-right, bottom-left.
    void DrawFrameGeneral(int32_t frame, float left, float top, float partWidth, float partHeight, float x, float y,
                          float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, float alpha);
    // The corners top-left, top-right, bottom-right, bottom-left.
    void DrawFramePos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha);
    // Vector frames. Least form: draw nothing.
    void DrawVectorFrame(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                         float angle, uint32_t colour, float alpha);
    void DrawVectorTiled(int32_t frame, float x, float y, float xScale, float yScale, bool tileHorizontally,
                         bool tileVertically, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                         uint32_t colour, float alpha);

    // Reads the SPRT record at `record` (sprite_load.cpp); false after a
    // load error naming the chunk and offset of the first bad field.
    bool LoadFromData(const DataBlock& block, size_t record);

    // Masks and boxes.
    const uint8_t* FrameCollisionMask(int32_t frame) const;
    bool MaskPixelSolid(int32_t x, int32_t y, const uint8_t* mask) const;
    int32_t MaskRowBytes() const { return static_cast<int32_t>((static_cast<int64_t>(width) + 7) / 8); }
    void ComputeBoundingBox();
    void SetBoundingBoxMode(int32_t mode);
    void SetManualBoundingBox(const SpriteRect& rect);
    // sprite_collision_mask: mode 0 automatic, 1 full, 2 the rectangle
    // clamped to the frame; shape 0 precise, 1 rectangle (no masks), 2
    // ellipse, 3 diamond; the tolerance in the top byte.
    void SetCollisionMask(bool separate, int32_t mode, const SpriteRect& rect, int32_t shape, uint32_t tolerance);
    // Decodes one mask per run list: each byte's top bit the pixel, its low
    // seven bits the run length minus one, rows following each other.
    void BuildMasksFromRuns(const uint8_t* const* runs, const int32_t* lengths, int32_t count);
    void FreeRuntimeMasks();
    SpriteRect ScaledBoundingBox(float xscale, float yscale) const;

    // Pixel tests (sprite_collide.cpp); placements come from the instance.
    bool CollidePoint(const SpritePlacement& at, int32_t px, int32_t py) const;
    bool CollideRect(const SpritePlacement& at, float left, float top, float right, float bottom) const;
    bool CollideEllipse(const SpritePlacement& at, float left, float top, float right, float bottom) const;
    bool CollideLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    bool CollideSprite(const SpritePlacement& at, const CSprite& other, const SpritePlacement& otherAt) const;
    bool CollideSpriteIntegral(const SpritePlacement& at, const CSprite& other, const SpritePlacement& otherAt) const;
    // Tile tests (sprite_tile_collide.cpp): a shape against one tile's mask.
    bool TileMaskHitsSprite(const SpritePlacement& at, const TileQuad& tile, const TileMaskView& mask) const;
    static bool TileMaskHitsRect(float left, float top, float right, float bottom, const TileQuad& tile,
                                 const TileMaskView& mask);
    static bool TileMaskHitsEllipse(float left, float top, float right, float bottom, const TileQuad& tile,
                                    const TileMaskView& mask);
    static bool TileMaskHitsLine(float x1, float y1, float x2, float y2, const TileQuad& tile,
                                 const TileMaskView& mask);

    int32_t maskCount = 0;
    std::vector<SpriteMask> masks;
    int32_t bitmapCount = 0;
    std::vector<std::unique_ptr<CBitmap32>> bitmaps;
    int32_t textureCount = 0;
    std::vector<int32_t> textures;
    std::vector<const TexturePageEntry*> frames;
    std::unique_ptr<CSpriteSkeletonData> skeleton;
    const uint8_t* fileMasks = nullptr;
    const char* name = nullptr;
    std::unique_ptr<CSequence> sequence;
    CNineSliceData* nineSlice = nullptr;
    int32_t bboxMode = 0;
    float bboxLeft = 0.0f;
    float bboxTop = 0.0f;
    float bboxRight = 0.0f;
    float bboxBottom = 0.0f;
    int32_t frameCount = 0;
    int32_t width = 1;
    int32_t height = 1;
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;
    int32_t cullRadius = 0;
    int32_t index = 0;
    int32_t fileMaskCount = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    int32_t kind = 0;  // 0 bitmap, 1 vector, 2 skeletal
    bool fromDataFile = false;
    int32_t collisionKind = 1;  // 1 precise, 2 rotated rectangle, 3 skeleton, else the box
    bool masksBuilt = false;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    bool perFrameMasks = true;
};

constexpr int32_t kSpriteKindBitmap = 0;
constexpr int32_t kSpriteKindVector = 1;
constexpr int32_t kSpriteKindSkeletal = 2;
constexpr int32_t kCollisionKindPrecise = 1;
constexpr int32_t kCollisionKindRotatedRect = 2;
constexpr int32_t kCollisionKindSkeleton = 3;

// a itself when m <= 0 or 0 <= a < m, else a wrapped into [0, m).
float WrapFloat(float a, float m);
