#include "engine/sprites/sprite_draw.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/platform/console.h"
#include "engine/render/draw_state.h"
#include "engine/render/matrix.h"
#include "engine/render/quad_emitters.h"
#include "engine/render/render_state.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sprites/sprite.h"

uint8_t CullSuppressed = 0;
CInstance* CurrentDrawInstance = nullptr;

namespace {

constexpr const char* kNineSliceRefused = "This function can't be used to draw sprites that have nine-slice drawing "
                                          "enabled";

int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void ReportDrawFailure(int32_t number, const CSprite* sprite)
{
    const char* name = sprite->name != nullptr ? sprite->name : "";
    if (number < 0)
        DebugConsole->Output("Error attempting to draw sprite %s\n", name);
    else
        DebugConsole->Output("Error attempting to draw sprite (%d) %s\n", number, name);
}

bool NineSliceOn(const CSprite* sprite) { return sprite->nineSlice != nullptr && sprite->nineSlice->enabled; }

// The page entry of a wrapped frame, or null (the drawers refuse null).
TexturePageEntry* PageEntry(const CSprite* sprite, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= sprite->frames.size())
        return nullptr;
    // The emitters repair a zero target size in the entry itself.
    return const_cast<TexturePageEntry*>(sprite->frames[static_cast<size_t>(index)]);
}

int32_t TextureId(const CSprite* sprite, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= sprite->textures.size())
        return -1;
    return sprite->textures[static_cast<size_t>(index)];
}

// Frame rules shared by the integer-frame draws: false when nothing is drawn.
bool SelectFrame(const CSprite* sprite, int32_t frame, int32_t* index)
{
    if (sprite->frameCount <= 0)
        return false;
    if (sprite->sequence != nullptr && frame < 0)
        return false;
    *index = SpriteFrame_Wrap(frame, sprite->frameCount);
    return true;
}

} // namespace

int32_t SpriteFrame_Floor(double frame) { return SaturateToInt32(std::floor(frame)); }

int32_t SpriteFrame_Truncate(double frame) { return SaturateToInt32(std::trunc(frame)); }

int32_t SpriteFrame_Wrap(int32_t index, int32_t count)
{
    if (count <= 0)
        return 0;
    int32_t wrapped = index % count;
    if (wrapped < 0)
        wrapped += count;
    return wrapped;
}

bool Sprite_SphereInView(float x, float y, float z, float radius)
{
    Matrix world;
    Matrix_Get(kMatrixWorld, &world);
    const float* m = world.m;
    float scale = 0.0f;
    for (int32_t column = 0; column < 3; ++column) {
        const float length =
            std::sqrt(m[column] * m[column] + m[4 + column] * m[4 + column] + m[8 + column] * m[8 + column]);
        if (length > scale)
            scale = length;
    }
    const float cx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float cy = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float cz = x * m[2] + y * m[6] + z * m[10] + m[14];
    const float limit = -(scale * radius);
    const float* planes = View_GetFrustum();
    for (int32_t plane = 0; plane < 6; ++plane) {
        const float* p = &planes[plane * 4];
        if (p[0] * cx + p[1] * cy + p[2] * cz + p[3] < limit)
            return false;
    }
    return true;
}

bool Sprite_ShouldDraw(float x, float y, float radius)
{
    return CullSuppressed != 0 || Sprite_SphereInView(x, y, Draw_GetCurrentDepth(), radius);
}

void Sprite_DrawWholeFrame(CSprite* sprite, const SpriteWholeFrame& draw)
{
    const int32_t index = draw.index;
    if (sprite->kind == kSpriteKindVector) {
        if (draw.transformed)
            sprite->DrawVectorFrame(index, static_cast<float>(sprite->xOrigin), static_cast<float>(sprite->yOrigin),
                                    draw.x, draw.y, draw.xScale, draw.yScale, draw.angle, draw.colour, draw.alpha);
        else
            sprite->DrawVectorFrame(index, static_cast<float>(sprite->xOrigin), static_cast<float>(sprite->yOrigin),
                                    draw.x, draw.y, 1.0f, 1.0f, 0.0f, kSpriteWhite, 1.0f);
        return;
    }
    if (sprite->kind == kSpriteKindSkeletal) {
        if (sprite->skeleton == nullptr)
            return;
        if (draw.transformed)
            sprite->skeleton->DrawFrame(draw.skeletalFrame, draw.x, draw.y, draw.xScale, draw.yScale, draw.angle,
                                        draw.colour, draw.alpha, sprite);
        else
            sprite->skeleton->DrawFrame(draw.skeletalFrame, draw.x, draw.y, 1.0f, 1.0f, 0.0f, kSpriteWhite, 1.0f,
                                        sprite);
        return;
    }
    if (sprite->kind != kSpriteKindBitmap)
        return;
    if (NineSliceOn(sprite)) {
        if (draw.transformed)
            sprite->nineSlice->Draw(draw.x, draw.y, static_cast<float>(sprite->width) * draw.xScale,
                                    static_cast<float>(sprite->height) * draw.yScale, draw.angle, draw.colour,
                                    draw.alpha, index, true, sprite);
        else
            sprite->nineSlice->Draw(draw.x, draw.y, static_cast<float>(sprite->width),
                                    static_cast<float>(sprite->height), 0.0f, kSpriteWhite, 1.0f, index, true,
                                    sprite);
        return;
    }
    const float xOrigin = static_cast<float>(sprite->xOrigin);
    const float yOrigin = static_cast<float>(sprite->yOrigin);
    if (!sprite->frames.empty()) {
        TexturePageEntry* entry = PageEntry(sprite, index);
        const bool drawn = draw.transformed
                               ? TexturePageEntry_DrawExt(entry, xOrigin, yOrigin, draw.x, draw.y, draw.xScale,
                                                          draw.yScale, Sprite_DegreesToRadians(draw.angle),
                                                          draw.colour, draw.alpha)
                               : TexturePageEntry_DrawAt(entry, draw.x - xOrigin, draw.y - yOrigin);
        if (!drawn)
            ReportDrawFailure(draw.pageEntryError, sprite);
        return;
    }
    const int32_t texture = TextureId(sprite, index);
    const bool drawn = draw.transformed
                           ? Texture_DrawExt(texture, xOrigin, yOrigin, draw.x, draw.y, draw.xScale, draw.yScale,
                                             Sprite_DegreesToRadians(draw.angle), draw.colour, draw.alpha)
                           : Texture_DrawAt(texture, draw.x - xOrigin, draw.y - yOrigin);
    if (!drawn)
        ReportDrawFailure(draw.textureError, sprite);
}

void SpriteDraw(CSprite* sprite, float frame, float x, float y, float xScale, float yScale, float angle,
                uint32_t colour, float alpha)
{
    if (sprite == nullptr || sprite->frameCount <= 0)
        return;
    if (sprite->sequence != nullptr && frame < 0.0f)
        return;
    if (sprite->kind != kSpriteKindSkeletal) {
        const float radius = static_cast<float>(sprite->cullRadius);
        if (!Sprite_ShouldDraw(x, y, std::fmax(std::fabs(radius * xScale), std::fabs(radius * yScale))))
            return;
    }
    SpriteWholeFrame draw;
    draw.index = SpriteFrame_Wrap(SpriteFrame_Floor(frame), sprite->frameCount);
    draw.skeletalFrame = frame;
    draw.x = x;
    draw.y = y;
    draw.xScale = xScale;
    draw.yScale = yScale;
    draw.angle = angle;
    draw.colour = colour;
    draw.alpha = alpha;
    Sprite_DrawWholeFrame(sprite, draw);
}

void SpriteDrawSimple(CSprite* sprite, float frame, float x, float y)
{
    if (sprite == nullptr || sprite->frameCount <= 0)
        return;
    if (sprite->sequence != nullptr && frame < 0.0f)
        return;
    if (sprite->kind != kSpriteKindSkeletal && !Sprite_ShouldDraw(x, y, static_cast<float>(sprite->cullRadius)))
        return;
    SpriteWholeFrame draw;
    draw.index = SpriteFrame_Wrap(SpriteFrame_Truncate(frame), sprite->frameCount);
    draw.skeletalFrame = frame;
    draw.x = x;
    draw.y = y;
    draw.transformed = false;
    draw.pageEntryError = 7;
    draw.textureError = 6;
    Sprite_DrawWholeFrame(sprite, draw);
}

void CSprite::DrawFrameStretched(int32_t frame, float x, float y, float targetWidth, float targetHeight,
                                 uint32_t colour, float alpha)
{
    int32_t index = 0;
    if (!SelectFrame(this, frame, &index))
        return;
    if (!(targetWidth > 0.0f) || !(targetHeight > 0.0f) || width <= 0 || height <= 0)
        return;
    const float xScale = targetWidth / static_cast<float>(width);
    const float yScale = targetHeight / static_cast<float>(height);
    if (kind == kSpriteKindVector) {
        DrawVectorFrame(index, 0.0f, 0.0f, x, y, xScale, yScale, 0.0f, colour, alpha);
        return;
    }
    if (NineSliceOn(this)) {
        nineSlice->Draw(x, y, targetWidth, targetHeight, 0.0f, colour, alpha, index, false, this);
        return;
    }
    if (!frames.empty()) {
        if (!TexturePageEntry_DrawExt(PageEntry(this, index), 0.0f, 0.0f, x, y, xScale, yScale, 0.0f, colour, alpha))
            ReportDrawFailure(10, this);
        return;
    }
    if (!Texture_DrawExt(TextureId(this, index), 0.0f, 0.0f, x, y, xScale, yScale, 0.0f, colour, alpha))
        ReportDrawFailure(11, this);
}

void CSprite::DrawFrameTiled(int32_t frame, float x, float y, float xScale, float yScale, bool tileHorizontally,
                             bool tileVertically, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                             uint32_t colour, float alpha)
{
    int32_t index = 0;
    if (!SelectFrame(this, frame, &index))
        return;
    if (kind == kSpriteKindVector) {
        DrawVectorTiled(index, x, y, xScale, yScale, tileHorizontally, tileVertically, areaLeft, areaTop, areaWidth,
                        areaHeight, colour, alpha);
        return;
    }
    if (NineSliceOn(this)) {
        ReportRuntimeErrorText(kNineSliceRefused);
        return;
    }
    const float xo = static_cast<float>(xOrigin);
    const float yo = static_cast<float>(yOrigin);
    if (!frames.empty()) {
        if (!TexturePageEntry_DrawTiled(PageEntry(this, index), xo, yo, x, y, xScale, yScale, tileHorizontally,
                                        tileVertically, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha))
            ReportDrawFailure(16, this);
        return;
    }
    if (!Texture_DrawTiled(TextureId(this, index), xo, yo, x, y, xScale, yScale, tileHorizontally, tileVertically,
                           areaLeft, areaTop, areaWidth, areaHeight, colour, alpha))
        ReportDrawFailure(17, this);
}

void CSprite::DrawFramePart(int32_t frame, float left, float top, float partWidth, float partHeight, float x, float y,
                            float xScale, float yScale, uint32_t colour, float alpha)
{
    int32_t index = 0;
    if (!SelectFrame(this, frame, &index) || kind == kSpriteKindVector)
        return;
    if (NineSliceOn(this)) {
        ReportRuntimeErrorText(kNineSliceRefused);
        return;
    }
    if (!frames.empty()) {
        if (!TexturePageEntry_DrawPartExt(PageEntry(this, index), left, top, partWidth, partHeight, x, y, xScale,
                                          yScale, 0.0f, colour, alpha))
            ReportDrawFailure(12, this);
        return;
    }
    if (!Texture_DrawPartExt(TextureId(this, index), left, top, partWidth, partHeight, x, y, xScale, yScale, 0.0f,
                             colour, alpha))
        ReportDrawFailure(13, this);
}

void CSprite::DrawFrameGeneral(int32_t frame, float left, float top, float partWidth, float partHeight, float x,
                               float y, float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                               uint32_t colour3, uint32_t colour4, float alpha)
{
    int32_t index = 0;
    if (!SelectFrame(this, frame, &index) || kind == kSpriteKindVector)
        return;
    if (CullSuppressed == 0) {
        const double w = static_cast<double>(partWidth) * xScale;
        const double h = static_cast<double>(partHeight) * yScale;
        const double a = static_cast<double>(angle) * 3.141592653589793 / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        const double cx = x + (w * c + h * s) / 2.0;
        const double cy = y + (h * c - w * s) / 2.0;
        const double radius = std::sqrt(w * w + h * h) / 2.0;
        if (!Sprite_SphereInView(static_cast<float>(cx), static_cast<float>(cy), Draw_GetCurrentDepth(),
                                 static_cast<float>(radius)))
            return;
    }
    if (NineSliceOn(this)) {
        ReportRuntimeErrorText(kNineSliceRefused);
        return;
    }
    const float radians = Sprite_DegreesToRadians(angle);
    if (!frames.empty()) {
        if (!TexturePageEntry_DrawGeneral(PageEntry(this, index), left, top, partWidth, partHeight, x, y, xScale,
                                          yScale, radians, colour1, colour2, colour3, colour4, alpha))
            ReportDrawFailure(14, this);
        return;
    }
    if (!Texture_DrawGeneral(TextureId(this, index), left, top, partWidth, partHeight, x, y, xScale, yScale, radians,
                             colour1, colour2, colour3, colour4, alpha))
        ReportDrawFailure(15, this);
}

void CSprite::DrawFramePos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, uint32_t colour, float alpha)
{
    int32_t index = 0;
    if (!SelectFrame(this, frame, &index) || kind == kSpriteKindVector)
        return;
    if (NineSliceOn(this)) {
        ReportRuntimeErrorText(kNineSliceRefused);
        return;
    }
    if (frames.empty())
        return;
    if (!TexturePageEntry_DrawQuad(PageEntry(this, index), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        ReportDrawFailure(5, this);
}

void CSprite::DrawVectorFrame(int32_t, float, float, float, float, float, float, float, uint32_t, float) {}

void CSprite::DrawVectorTiled(int32_t, float, float, float, float, bool, bool, float, float, float, float, uint32_t,
                              float)
{
}

void CNineSliceData::Draw(float, float, float, float, float, uint32_t, float, int32_t, bool, CSprite*) {}

void CSpriteSkeletonData::DrawFrame(float, float, float, float, float, float, uint32_t, float, CSprite*) {}
