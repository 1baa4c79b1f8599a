// Drawing text: the per-line glyph emitters of CFontGM (plain, gradient,
// transformed, transformed with gradient) and the aligned multi-line forms
// behind the draw_text built-ins.
#include "engine/draw/colours.h"
#include "engine/draw/font.h"
#include "engine/draw/font_sdf.h"
#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
#include "engine/render/draw_state.h"
#include "engine/render/quad_emitters.h"
#include "engine/render/texture_table.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/text_line_list.h"

#include <cmath>

namespace {

constexpr float kUnrotatedLimit = 0.001f;
constexpr float kTextDegreesToRadians = 0.017453292f;

// Where a font's glyph rectangles lie: the texture entry, and the page
// entry's offset on it.
struct GlyphSource {
    TextureEntry* texture = nullptr;
    float originX = 0.0f;
    float originY = 0.0f;
};

GlyphSource TextSourceOf(const CFontGM& font)
{
    GlyphSource source;
    if (font.m_pageEntry != nullptr) {
        source.texture = TexturePageEntry_GetTexture(font.m_pageEntry);
        source.originX = font.m_pageEntry->sourceX;
        source.originY = font.m_pageEntry->sourceY;
    } else if (font.m_textureId >= 0) {
        source.texture = Texture_GetEntry(font.m_textureId, false, false, false, true);
    }
    if (source.texture != nullptr && source.texture->texture == nullptr)
        source.texture = nullptr;
    return source;
}

// A glyph with pixels to draw: some area, and for a FreeType font a cell.
bool HasQuad(const CFontGM& font, const FontGlyph* glyph)
{
    if (static_cast<int32_t>(glyph->width) * glyph->height <= 0)
        return false;
    return !font.IsFreeType() || (glyph->x != -1 || glyph->y != -1);
}

void EmitGlyph(const GlyphSource& source, const FontGlyph* glyph, const float xs[4], const float ys[4],
               const uint32_t colours[4])
{
    const float texelW = source.texture->texelWidth;
    const float texelH = source.texture->texelHeight;
    const float u0 = (source.originX + glyph->x - 1) * texelW;
    const float u1 = (source.originX + glyph->x + glyph->width + 1) * texelW;
    const float v0 = (source.originY + glyph->y - 1) * texelH;
    const float v1 = (source.originY + glyph->y + glyph->height + 1) * texelH;
    Quad_EmitCorners(source.texture->texture, xs, ys, u0, v0, u1, v1, colours);
}

int32_t Spread(const CFontGM& font) { return font.m_sdfEnabled ? font.m_sdfSpread : 0; }

// Applies the kerning of glyph after `previous` to the pen.
float KerningAfter(const CFontGM& font, const FontGlyph* glyph, const FontGlyph* previous)
{
    if (font.IsSprite() || previous == nullptr || glyph->kerningCount <= 0)
        return 0.0f;
    const FontKerning* pair = CFontGM::FindKerning(glyph, previous->Code());
    return pair != nullptr ? static_cast<float>(pair->amount) : 0.0f;
}

// The gradient's four corner colours for a glyph spanning [left, right] of the line.
void GradientColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float right, uint32_t out[4])
{
    out[0] = Colour_Merge(c1, c2, left);
    out[1] = Colour_Merge(c1, c2, right);
    out[2] = Colour_Merge(c4, c3, right);
    out[3] = Colour_Merge(c4, c3, left);
}

// One glyph's part of the font image drawn by the general emitters.
void DrawGlyphGeneral(const CFontGM& font, const FontGlyph* glyph, float x, float y, float xscale, float yscale,
                      float radians, const uint32_t colours[4], float alpha)
{
    const float left = glyph->x - 1.0f;
    const float top = glyph->y - 1.0f;
    const float width = glyph->width + 2.0f;
    const float height = glyph->height + 2.0f;
    if (font.m_pageEntry != nullptr)
        TexturePageEntry_DrawGeneral(font.m_pageEntry, left, top, width, height, x, y, xscale, yscale, radians,
                                     colours[0], colours[1], colours[2], colours[3], alpha);
    else if (font.m_textureId >= 0)
        Texture_DrawGeneral(font.m_textureId, left, top, width, height, x, y, xscale, yscale, radians, colours[0],
                            colours[1], colours[2], colours[3], alpha);
}

struct Axes {
    float xx, xy;  // X = (cos, -sin)
    float yx, yy;  // Y = (sin, cos)
};

Axes AxesOf(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return Axes{c, -s, s, c};
}

// A sprite font's sprite, or null (not a sprite font, or the sprite is gone).
CSprite* FontSprite(const CFontGM& font)
{
    return font.IsSprite() && Sprite_IsValid(font.m_spriteIndex) ? Sprite_Get(font.m_spriteIndex) : nullptr;
}

constexpr uint32_t kSpriteFontSpaceCode = 32;

// Sprite-font lines: each glyph but the space is its frame (the glyph's
// width field); spaces only advance.
void DrawSpriteText(const CFontGM& font, CSprite* sprite, float x, float y, const uint32_t* text, uint32_t colour,
                    float alpha)
{
    float pen = x;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const FontGlyph* glyph = const_cast<CFontGM&>(font).GetGlyph(*p);
        if (glyph == nullptr)
            continue;
        if (glyph->Code() != kSpriteFontSpaceCode)
            SpriteDraw(sprite, glyph->width, glyph->offset * font.m_xScale + pen, y, font.m_xScale, font.m_yScale,
                       0.0f, colour, alpha);
        pen += glyph->shift * font.m_xScale;
    }
}

// The transformed sprite-font line: unrotated, each frame's origin at the
// pen; rotated, the start moved by the origin along the text's axes.
void DrawSpriteTextTransformed(const CFontGM& font, CSprite* sprite, float x, float y, const uint32_t* text,
                               float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const bool rotated = std::fabs(angle) >= kUnrotatedLimit;
    const Axes axes = AxesOf(angle * kTextDegreesToRadians);
    float penX = x;
    float penY = y;
    if (rotated) {
        const float ox = static_cast<float>(sprite->xOrigin) * xscale;
        const float oy = static_cast<float>(sprite->yOrigin) * xscale;
        penX += ox * axes.xx + oy * axes.yx;
        penY += ox * axes.xy + oy * axes.yy;
    }
    for (const uint32_t* p = text; *p != 0; ++p) {
        const FontGlyph* glyph = const_cast<CFontGM&>(font).GetGlyph(*p);
        if (glyph == nullptr)
            continue;
        if (glyph->Code() != kSpriteFontSpaceCode) {
            const float along = glyph->offset * xscale;
            if (rotated)
                SpriteDraw(sprite, glyph->width, penX + along * axes.xx, penY + along * axes.xy, xscale, yscale,
                           angle, colour, alpha);
            else
                SpriteDraw(sprite, glyph->width, penX + along, penY, xscale, yscale, 0.0f, colour, alpha);
        }
        const float advance = glyph->shift * xscale;
        penX += advance * (rotated ? axes.xx : 1.0f);
        penY += advance * (rotated ? axes.xy : 0.0f);
    }
}

struct Lines {
    TextLineList list;
    CFontGM* font = nullptr;
    int32_t height = 0;
    int32_t step = 0;
    int32_t count = 0;
};

void Prepare(Lines* lines, const char* text, int32_t sep, int32_t width)
{
    lines->font = Font_ResolveCurrent();
    Text_SplitLines(text, width, &lines->list);
    lines->height = lines->font->LineHeight();
    lines->step = sep < 0 ? lines->height : sep;
    lines->count = lines->list.m_count;
}

} // namespace

void CFontGM::DrawText(float x, float y, const uint32_t* text, uint32_t colour, float alpha)
{
    if (IsSprite()) {
        if (CSprite* sprite = FontSprite(*this); sprite != nullptr && text != nullptr)
            DrawSpriteText(*this, sprite, x, y, text, colour, alpha);
        return;
    }
    const GlyphSource source = TextSourceOf(*this);
    if (source.texture == nullptr || text == nullptr)
        return;
    const uint32_t* corners = Draw_CornerColours(colour, alpha);
    const uint32_t colours[4] = {corners[0], corners[1], corners[2], corners[3]};
    const auto s = static_cast<float>(Spread(*this));
    y -= static_cast<float>(m_ascenderOffset) * m_yScale;
    float pen = x;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const FontGlyph* glyph = GetGlyph(*p);
        if (glyph == nullptr) {
            previous = nullptr;
            continue;
        }
        pen += KerningAfter(*this, glyph, previous) * m_xScale;
        if (HasQuad(*this, glyph)) {
            const float left = (glyph->offset - s) * m_xScale + pen - 1.0f;
            const float top = y - 1.0f - s;
            const float right = left + (glyph->width + 2.0f) * m_xScale;
            const float bottom = top + (glyph->height + 2.0f) * m_yScale;
            const float xs[4] = {left, right, right, left};
            const float ys[4] = {top, top, bottom, bottom};
            EmitGlyph(source, glyph, xs, ys, colours);
        }
        pen += glyph->shift * m_xScale;
        previous = glyph;
    }
}

void CFontGM::DrawTextColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha)
{
    CSprite* sprite = FontSprite(*this);
    if (text == nullptr || (IsSprite() ? sprite == nullptr : TextSourceOf(*this).texture == nullptr))
        return;
    const auto s = static_cast<float>(Spread(*this));
    y -= static_cast<float>(m_ascenderOffset) * m_yScale;
    if (sprite != nullptr) {
        x -= static_cast<float>(sprite->xOrigin) * m_xScale;
        y -= static_cast<float>(sprite->yOrigin) * m_yScale;
    }
    // A line of no width takes the first colours rather than dividing by 0.
    const auto lineWidth = static_cast<float>(TextWidth(text, 0.0f));
    float t = 0.0f;
    float pen = x;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const FontGlyph* glyph = GetGlyph(*p);
        if (glyph == nullptr)
            continue;
        pen += KerningAfter(*this, glyph, previous) * m_xScale;
        const float advance = glyph->shift * m_xScale;
        if (sprite != nullptr) {
            if (glyph->Code() != kSpriteFontSpaceCode) {
                const float left = lineWidth != 0.0f ? t / lineWidth : 0.0f;
                const float right = lineWidth != 0.0f ? (t + advance) / lineWidth : 0.0f;
                uint32_t colours[4];
                GradientColours(c1, c2, c3, c4, left, right, colours);
                sprite->DrawFrameGeneral(glyph->width, 0.0f, 0.0f, static_cast<float>(sprite->width),
                                         static_cast<float>(sprite->height), glyph->offset * m_xScale + pen, y,
                                         m_xScale, m_yScale, 0.0f, colours[0], colours[1], colours[2], colours[3],
                                         alpha);
            }
        } else if (HasQuad(*this, glyph)) {
            const float left = lineWidth != 0.0f ? t / lineWidth : 0.0f;
            const float right = lineWidth != 0.0f ? (t + advance) / lineWidth : 0.0f;
            uint32_t colours[4];
            GradientColours(c1, c2, c3, c4, left, right, colours);
            const float scaleX = m_pageEntry != nullptr ? m_xScale : 1.0f;
            const float scaleY = m_pageEntry != nullptr ? m_yScale : 1.0f;
            DrawGlyphGeneral(*this, glyph, glyph->offset - s - 1.0f + pen, y - 1.0f - s, scaleX, scaleY, 0.0f,
                             colours, alpha);
        }
        t += advance;
        pen += advance;
        previous = glyph;
    }
}

void CFontGM::DrawTextTransformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha)
{
    if (IsSprite()) {
        if (CSprite* sprite = FontSprite(*this); sprite != nullptr && text != nullptr)
            DrawSpriteTextTransformed(*this, sprite, x, y, text, xscale, yscale, angle, colour, alpha);
        return;
    }
    const GlyphSource source = TextSourceOf(*this);
    if (source.texture == nullptr || text == nullptr)
        return;
    const uint32_t* corners = Draw_CornerColours(colour, alpha);
    const uint32_t colours[4] = {corners[0], corners[1], corners[2], corners[3]};
    const auto s = static_cast<float>(Spread(*this));
    const auto a = static_cast<float>(m_ascenderOffset);
    const bool rotated = std::fabs(angle) >= kUnrotatedLimit;
    const Axes axes = AxesOf(angle * kTextDegreesToRadians);
    float penX = x;
    float penY = y;
    if (rotated) {
        penX -= a * yscale * axes.yx;
        penY -= a * yscale * axes.yy;
    } else {
        penY -= a * yscale;
    }
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const FontGlyph* glyph = GetGlyph(*p);
        if (glyph == nullptr)
            continue;
        const float kerning = KerningAfter(*this, glyph, previous) * xscale;
        penX += kerning * (rotated ? axes.xx : 1.0f);
        penY += kerning * (rotated ? axes.xy : 0.0f);
        if (HasQuad(*this, glyph)) {
            const float width = (glyph->width + 2.0f) * xscale;
            const float height = (glyph->height + 2.0f) * yscale;
            float xs[4];
            float ys[4];
            if (!rotated) {
                const float left = (glyph->offset - 1.0f - s) * xscale + penX;
                const float top = penY - (s + 1.0f) * yscale;
                xs[0] = xs[3] = left;
                xs[1] = xs[2] = left + width;
                ys[0] = ys[1] = top;
                ys[2] = ys[3] = top + height;
            } else {
                const float along = (glyph->offset - s - 1.0f) * xscale;
                const float down = -(s + 1.0f) * yscale;
                xs[0] = penX + along * axes.xx + down * axes.yx;
                ys[0] = penY + along * axes.xy + down * axes.yy;
                xs[1] = xs[0] + width * axes.xx;
                ys[1] = ys[0] + width * axes.xy;
                xs[2] = xs[1] + height * axes.yx;
                ys[2] = ys[1] + height * axes.yy;
                xs[3] = xs[0] + height * axes.yx;
                ys[3] = ys[0] + height * axes.yy;
            }
            EmitGlyph(source, glyph, xs, ys, colours);
        }
        const float advance = glyph->shift * xscale;
        penX += advance * (rotated ? axes.xx : 1.0f);
        penY += advance * (rotated ? axes.xy : 0.0f);
        previous = glyph;
    }
}

void CFontGM::DrawTextTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale,
                                        float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    CSprite* sprite = FontSprite(*this);
    if (text == nullptr || (IsSprite() ? sprite == nullptr : TextSourceOf(*this).texture == nullptr))
        return;
    const auto s = static_cast<float>(Spread(*this));
    const float radians = angle * kTextDegreesToRadians;
    const Axes axes = AxesOf(radians);
    const auto a = static_cast<float>(m_ascenderOffset);
    float penX = x - a * yscale * axes.yx;
    float penY = y - a * yscale * axes.yy;
    if (sprite != nullptr) {
        const float ox = static_cast<float>(sprite->xOrigin) * xscale;
        const float oy = static_cast<float>(sprite->yOrigin) * xscale;
        penX -= ox * axes.xx + oy * axes.yx;
        penY -= ox * axes.xy + oy * axes.yy;
    }
    const auto lineWidth = static_cast<float>(TextWidth(text, 0.0f));
    float t = 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const FontGlyph* glyph = GetGlyph(*p);
        if (glyph == nullptr)
            continue;
        const float kerning = KerningAfter(*this, glyph, previous) * xscale;
        penX += kerning * axes.xx;
        penY += kerning * axes.xy;
        const float fontAdvance = glyph->shift * m_xScale;
        if (sprite != nullptr) {
            if (glyph->Code() != kSpriteFontSpaceCode) {
                const float left = lineWidth != 0.0f ? t / lineWidth : 0.0f;
                const float right = lineWidth != 0.0f ? (t + fontAdvance) / lineWidth : 0.0f;
                uint32_t colours[4];
                GradientColours(c1, c2, c3, c4, left, right, colours);
                const float along = glyph->offset * xscale;
                sprite->DrawFrameGeneral(glyph->width, 0.0f, 0.0f, static_cast<float>(sprite->width),
                                         static_cast<float>(sprite->height), penX + along * axes.xx,
                                         penY + along * axes.xy, xscale, yscale, angle, colours[0], colours[1],
                                         colours[2], colours[3], alpha);
            }
        } else if (HasQuad(*this, glyph)) {
            const float left = lineWidth != 0.0f ? t / lineWidth : 0.0f;
            const float right = lineWidth != 0.0f ? (t + fontAdvance) / lineWidth : 0.0f;
            uint32_t colours[4];
            GradientColours(c1, c2, c3, c4, left, right, colours);
            const float along = (glyph->offset - s - 1.0f) * xscale;
            const float down = -(s + 1.0f) * yscale;
            DrawGlyphGeneral(*this, glyph, penX + along * axes.xx + down * axes.yx,
                             penY + along * axes.xy + down * axes.yy, xscale, yscale, radians, colours, alpha);
        }
        t += fontAdvance;
        const float advance = glyph->shift * xscale;
        penX += advance * axes.xx;
        penY += advance * axes.xy;
        previous = glyph;
    }
}

void CFontGM::DrawTextSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float spacing,
                             float extraPerSpace)
{
    if (text == nullptr)
        return;
    CSprite* sprite = FontSprite(*this);
    const GlyphSource source = TextSourceOf(*this);
    if (IsSprite() ? sprite == nullptr : source.texture == nullptr)
        return;
    const uint32_t* corners = Draw_CornerColours(colour, alpha);
    const uint32_t colours[4] = {corners[0], corners[1], corners[2], corners[3]};
    const auto s = static_cast<float>(Spread(*this));
    y += static_cast<float>(m_lineHeight - m_ascender - m_ascenderOffset) * m_yScale;
    float pen = x;
    if (sprite != nullptr) {
        pen += static_cast<float>(sprite->xOrigin) * m_xScale;
        y += static_cast<float>(sprite->yOrigin) * m_yScale;
    }
    const FontGlyph* previous = nullptr;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const FontGlyph* glyph = GetGlyph(*p);
        if (glyph != nullptr) {
            if (sprite != nullptr) {
                if (glyph->Code() != kSpriteFontSpaceCode)
                    SpriteDraw(sprite, glyph->width, glyph->offset * m_xScale + pen, y, m_xScale, m_yScale, 0.0f,
                               colour, alpha);
            } else {
                pen += KerningAfter(*this, glyph, previous) * m_xScale;
                if (HasQuad(*this, glyph)) {
                    const float left = (glyph->offset - s) * m_xScale + pen - 1.0f;
                    const float top = y - 1.0f - s;
                    const float right = left + (glyph->width + 2.0f) * m_xScale;
                    const float bottom = top + (glyph->height + 2.0f) * m_yScale;
                    const float xs[4] = {left, right, right, left};
                    const float ys[4] = {top, top, bottom, bottom};
                    EmitGlyph(source, glyph, xs, ys, colours);
                }
            }
            pen += glyph->shift * m_xScale;
        }
        previous = glyph;
        pen += spacing;
        if (*p == kSpriteFontSpaceCode && sprite == nullptr)
            pen += extraPerSpace;
    }
}

namespace {

// One or two passes over the lines: the shadow pass first when the font
// needs one, each pass bracketed by the SDF begin and end when the font
// uses SDF. drawPass gets the pass's offset.
template <typename DrawPass>
void DrawPasses(CFontGM* font, const FontEffectParams* params, DrawPass drawPass)
{
    const int32_t passes = Font_NeedsShadowPass(font, params) ? 2 : 1;
    const FontEffectParams& effects = Font_PassEffects(font, params);
    for (int32_t pass = 0; pass < passes; ++pass) {
        const bool shadow = passes == 2 && pass == 0;
        if (font->m_sdfEnabled)
            Font_BeginSDFPass(font, shadow, params);
        drawPass(shadow ? effects.dropShadowOffsetX : 0.0f, shadow ? effects.dropShadowOffsetY : 0.0f);
        if (font->m_sdfEnabled)
            Font_EndSDFPass();
    }
}

// The x of a line for the horizontal alignment (integer halving).
float AlignedX(CFontGM* font, const TextLine* line, float x)
{
    if (Text_GetHAlign() == 0)
        return x;
    const int32_t w = font->TextWidth(line->start, 0.0f);
    return x - static_cast<float>(Text_GetHAlign() == 1 ? w / 2 : w);
}

} // namespace

void Text_Draw(float x, float y, const char* text, int32_t sep, int32_t width)
{
    if (text == nullptr)
        return;
    Lines lines;
    Prepare(&lines, text, sep, width);
    if (Text_GetVAlign() == 1)
        y -= static_cast<float>(lines.height / 2 + ((lines.count - 1) * lines.step) / 2);
    else if (Text_GetVAlign() == 2)
        y -= static_cast<float>(lines.height + (lines.count - 1) * lines.step);
    const uint32_t colour = Draw_GetColour() & kScriptColourMask;
    const float alpha = Draw_GetAlpha();
    DrawPasses(lines.font, nullptr, [&](float dx, float dy) {
        int32_t i = 0;
        for (const TextLine* line = lines.list.m_first; line != nullptr; line = line->next, ++i)
            lines.font->DrawText(AlignedX(lines.font, line, x + dx), y + dy + static_cast<float>(i * lines.step),
                                 line->start, colour, alpha);
    });
}

void Text_DrawColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha)
{
    if (text == nullptr)
        return;
    Lines lines;
    Prepare(&lines, text, sep, width);
    if (Text_GetVAlign() == 1)
        y -= static_cast<float>((lines.count * lines.step) / 2);
    else if (Text_GetVAlign() == 2)
        y -= static_cast<float>(lines.count * lines.step);
    DrawPasses(lines.font, nullptr, [&](float dx, float dy) {
        int32_t i = 0;
        for (const TextLine* line = lines.list.m_first; line != nullptr; line = line->next, ++i)
            lines.font->DrawTextColour(AlignedX(lines.font, line, x + dx), y + dy + static_cast<float>(i * lines.step),
                                       line->start, c1, c2, c3, c4, alpha);
    });
}

namespace {

// The transformed forms: lines step along the text's down axis; the shadow
// pass's offset is scaled and turned with the text.
template <typename DrawLine>
void DrawTransformedLines(float x, float y, const char* text, int32_t sep, int32_t width, float xscale,
                          float yscale, float angle, DrawLine drawLine)
{
    if (text == nullptr)
        return;
    Lines lines;
    Prepare(&lines, text, sep, width);
    const float radians = angle * 3.1415927f / 180.0f;
    const Axes axes = AxesOf(radians);
    const float advance = static_cast<float>(lines.step) * yscale;
    float shift = 0.0f;
    if (Text_GetVAlign() == 1)
        shift = -static_cast<float>(lines.count) * advance * 0.5f;
    else if (Text_GetVAlign() == 2)
        shift = -static_cast<float>(lines.count) * advance;
    const float glyphX = xscale * lines.font->m_xScale;
    const float glyphY = yscale * lines.font->m_yScale;
    DrawPasses(lines.font, nullptr, [&](float dx, float dy) {
        const float startX = x + shift * axes.yx + dx * glyphX * axes.xx + dy * glyphY * axes.yx;
        const float startY = y + shift * axes.yy + dx * glyphX * axes.xy + dy * glyphY * axes.yy;
        int32_t i = 0;
        for (const TextLine* line = lines.list.m_first; line != nullptr; line = line->next, ++i) {
            float lineX = startX + static_cast<float>(i) * advance * axes.yx;
            float lineY = startY + static_cast<float>(i) * advance * axes.yy;
            if (Text_GetHAlign() != 0) {
                const auto w = static_cast<float>(lines.font->TextWidth(line->start, 0.0f));
                const float along = -(Text_GetHAlign() == 1 ? w * xscale * 0.5f : w * xscale);
                lineX += along * axes.xx;
                lineY += along * axes.xy;
            }
            drawLine(lines.font, lineX, lineY, line->start, glyphX, glyphY);
        }
    });
}

} // namespace

void Text_DrawTransformed(float x, float y, const char* text, int32_t sep, int32_t width, float xscale, float yscale,
                          float angle)
{
    const uint32_t colour = Draw_GetColour() & kScriptColourMask;
    const float alpha = Draw_GetAlpha();
    DrawTransformedLines(x, y, text, sep, width, xscale, yscale, angle,
                         [&](CFontGM* font, float lx, float ly, const uint32_t* line, float gx, float gy) {
                             font->DrawTextTransformed(lx, ly, line, gx, gy, angle, colour, alpha);
                         });
}

void Text_DrawTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha)
{
    DrawTransformedLines(x, y, text, sep, width, xscale, yscale, angle,
                         [&](CFontGM* font, float lx, float ly, const uint32_t* line, float gx, float gy) {
                             font->DrawTextTransformedColour(lx, ly, line, gx, gy, angle, c1, c2, c3, c4, alpha);
                         });
}

void Text_DrawLayout(float x, float y, const TextLineList* list, float spacing, const FontEffectParams* params)
{
    if (list == nullptr)
        return;
    CFontGM* font = Font_ResolveCurrent();
    const uint32_t colour = Draw_GetColour() & kScriptColourMask;
    const float alpha = Draw_GetAlpha();
    DrawPasses(font, params, [&](float dx, float dy) {
        for (const TextLine* line = list->m_first; line != nullptr; line = line->next) {
            if (line->start == nullptr || line->start[0] == 0)
                continue;
            font->DrawTextSpaced(x + line->xOffset + dx, y + line->yOffset + dy, line->start, colour, alpha,
                                 spacing, line->extraPerSpace);
        }
    });
}
