// Drawing sprite frames: the whole-frame draws (SpriteDraw, SpriteDrawSimple
// and the instance draws), the frame rules every draw shares, the
// sphere-against-frustum cull, and the two drawing globals. The CSprite
// methods that draw (stretched, tiled, part, general, pos, and the instance
// draws) are declared with the class in sprite.h.
// Frame rules: a frame count of 0 or less draws nothing; a sprite with a
// sequence draws nothing for a negative frame (except through the instance
// draws); the index is floored (SpriteDraw) or truncated (the others) into
// an int32 that saturates, NaN giving 0, and is then wrapped into
// [0, frame count).
// Nine-slice, vector and skeletal frames go to their drawers, which draw
// nothing for now.
// Main thread only, inside the frame's drawing.
// May call: the quad emitters, the draw state, the matrices and frustum,
// the debug console, the runtime error report.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;

// The script colour white with its alpha bits set, as the untransformed
// draws hand the vector, nine-slice and skeletal drawers.
constexpr uint32_t kSpriteWhite = 0xFFFFFFFFu;

// While not 0 no sprite is culled (the cursor draw and region draws with
// their own projection set it; surface pushes save it, pops restore it).
extern uint8_t CullSuppressed;
// The instance a sprite is being drawn or measured for, or null.
extern CInstance* CurrentDrawInstance;

// A whole frame, scaled and rotated (degrees), in a colour and alpha; culls
// with the radius times the larger absolute scale.
void SpriteDraw(CSprite* sprite, float frame, float x, float y, float xScale, float yScale, float angle,
                uint32_t colour, float alpha);
// A whole frame at its origin, white in the draw alpha; culls with the
// unscaled radius.
void SpriteDrawSimple(CSprite* sprite, float frame, float x, float y);

// The frame conversions: saturating at the int32 range, NaN giving 0.
int32_t SpriteFrame_Floor(double frame);
int32_t SpriteFrame_Truncate(double frame);
// index modulo count, moved into [0, count); 0 when count is 0 or less.
int32_t SpriteFrame_Wrap(int32_t index, int32_t count);

// Whether a sphere about (x, y, z), under the current world matrix, is not
// wholly outside one of the six planes of the current view and projection.
bool Sprite_SphereInView(float x, float y, float z, float radius);
// The same test unless CullSuppressed is set (then always true).
bool Sprite_ShouldDraw(float x, float y, float radius);

// One whole frame after frame selection and culling: the drawer by the
// sprite's kind and nine-slice setting. The simple form (transformed false)
// draws at the origin in white and the draw alpha; a failed page-entry or
// texture draw writes "Error attempting to draw sprite (n) <name>" with the
// error number given (-1: no number) to the debug console.
struct SpriteWholeFrame {
    int32_t index = 0;           // wrapped into the frame count
    float skeletalFrame = 0.0f;  // the float frame the skeleton drawer takes
    float x = 0.0f;
    float y = 0.0f;
    bool transformed = true;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float angle = 0.0f;  // degrees
    uint32_t colour = kSpriteWhite;
    float alpha = 1.0f;
    int32_t pageEntryError = -1;
    int32_t textureError = -1;
};
void Sprite_DrawWholeFrame(CSprite* sprite, const SpriteWholeFrame& draw);

// Degrees to the radians the quad emitters take, in single precision.
inline float Sprite_DegreesToRadians(float degrees) { return degrees * 3.1415927f / 180.0f; }
