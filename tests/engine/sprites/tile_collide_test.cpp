// Shapes against one tile's mask: the mapping of the tile quad into the
// tileset mask, tiles whose mask points lie past the mask, tilesets
// without a mask, and the tile cell shape tests.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sprites/sprite.h"

namespace {

// A 16 x 16 tileset mask solid in its top-left 8 x 8 quarter; the tile
// covers room (0, 0)-(16, 16) and takes mask points (mx, my)-(mx+16, my+16).
struct Tileset {
    std::vector<uint8_t> bits = std::vector<uint8_t>(32, 0);
    TileMaskView view;

    Tileset()
    {
        for (int y = 0; y < 8; ++y)
            bits[static_cast<size_t>(y * 2)] = 0xFF;
        view = TileMaskView{bits.data(), 2, 16, 16};
    }
};

TileQuad Tile(float mx, float my)
{
    return TileQuad{{0, 16, 16, 0}, {0, 0, 16, 16}, {mx, mx + 16, mx + 16, mx}, {my, my, my + 16, my + 16}};
}

TEST(TileCollide, ShapesMeetOnlyTheSolidPartOfTheTile)
{
    const Tileset tileset;
    const TileQuad tile = Tile(0, 0);
    EXPECT_TRUE(CSprite::TileMaskHitsRect(2, 2, 4, 4, tile, tileset.view));
    EXPECT_FALSE(CSprite::TileMaskHitsRect(9, 9, 15, 15, tile, tileset.view));
    EXPECT_TRUE(CSprite::TileMaskHitsEllipse(4, 4, 12, 12, tile, tileset.view));
    EXPECT_FALSE(CSprite::TileMaskHitsEllipse(10, 10, 14, 14, tile, tileset.view));
    EXPECT_TRUE(CSprite::TileMaskHitsLine(0, 12, 12, 0, tile, tileset.view)) << "crosses the solid quarter";
    EXPECT_FALSE(CSprite::TileMaskHitsLine(0, 15, 15, 0, tile, tileset.view)) << "passes its corner";
    EXPECT_FALSE(CSprite::TileMaskHitsLine(9, 12, 15, 12, tile, tileset.view));
    EXPECT_FALSE(CSprite::TileMaskHitsLine(12, 9, 12, 15, tile, tileset.view));

    CSprite sprite;
    sprite.width = 4;
    sprite.height = 4;
    sprite.bboxRight = 3;
    sprite.bboxBottom = 3;
    sprite.frameCount = 1;
    const float near[4] = {5, 5, 9, 9};
    const float far[4] = {11, 11, 15, 15};
    SpritePlacement at;
    at.box = near;
    at.x = 5;
    at.y = 5;
    EXPECT_TRUE(sprite.TileMaskHitsSprite(at, tile, tileset.view));
    at.box = far;
    at.x = 11;
    at.y = 11;
    EXPECT_FALSE(sprite.TileMaskHitsSprite(at, tile, tileset.view));
}

TEST(TileCollide, MaskPointsPastTheMaskReadNothingAndNoMaskIsSolid)
{
    const Tileset tileset;
    const TileQuad below = Tile(0, 32);  // a large image number: rows past the mask
    EXPECT_FALSE(CSprite::TileMaskHitsRect(0, 0, 16, 16, below, tileset.view));
    EXPECT_FALSE(CSprite::TileMaskHitsEllipse(0, 0, 16, 16, below, tileset.view));
    EXPECT_FALSE(CSprite::TileMaskHitsLine(0, 8, 16, 8, below, tileset.view));
    const TileMaskView none;
    EXPECT_TRUE(CSprite::TileMaskHitsRect(9, 9, 15, 15, Tile(0, 0), none));
    EXPECT_FALSE(CSprite::TileMaskHitsRect(20, 20, 30, 30, Tile(0, 0), none)) << "outside the tile";
}

TEST(TileCollide, CellShapes)
{
    const float cell[8] = {0, 0, 16, 0, 16, 16, 0, 16};
    EXPECT_TRUE(TileCell_EllipseOverlap(cell, 10, 10, 30, 30));
    EXPECT_FALSE(TileCell_EllipseOverlap(cell, 15, 15, 40, 40)) << "only the ellipse's box corner reaches the cell";
    EXPECT_TRUE(TileCell_LineOverlap(cell, -5, 8, 30, 8));
    EXPECT_FALSE(TileCell_LineOverlap(cell, -5, 20, 30, 20));
    EXPECT_TRUE(TileCell_LineOverlap(cell, 8, 30, 8, -5));
    EXPECT_TRUE(TileCell_LineOverlap(cell, 4, 4, 4, 4));
    EXPECT_FALSE(TileCell_LineOverlap(cell, 16, 4, 16, 4)) << "the right edge is outside";
}

}  // namespace
