#include "engine/draw/shapes.h"
#include "engine/draw/typed_entries.h"

#include "engine/draw/circle_tables.h"
#include "engine/draw/colours.h"
#include "engine/render/batch_vertices.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kShapeWhite = 0xFFFFFFu;
constexpr uint32_t kButtonGrey = 0x808080u;
constexpr float kWholeEdgeNudge = 0.01f;

BatchVertex16* Reserve16(int32_t kind, int32_t n)
{
    return static_cast<BatchVertex16*>(VertexBatch_Reserve(kind, WhiteTexture_Get(), kBatchLayout16, n));
}

BatchVertex24* Reserve24(int32_t kind, int32_t n)
{
    return static_cast<BatchVertex24*>(VertexBatch_Reserve(kind, WhiteTexture_Get(), kBatchLayout24, n));
}

void Put16(BatchVertex16* v, float x, float y, float z, uint32_t colour) { *v = BatchVertex16{x, y, z, colour}; }
void Put24(BatchVertex24* v, float x, float y, float z, uint32_t colour)
{
    *v = BatchVertex24{0.0f, 0.0f, colour, x, y, z};
}

// A maximum edge on a whole number moves a hair outwards, so that the edge
// pixel is covered.
float NudgeWhole(float value) { return std::floor(value) == value ? value + kWholeEdgeNudge : value; }

struct ShapeBox {
    float left, top, right, bottom;
};

ShapeBox SortedBox(float x1, float y1, float x2, float y2)
{
    return ShapeBox{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    x1 += kPrimitiveOffsetX;
    x2 += kPrimitiveOffsetX;
    y1 += kPrimitiveOffsetY;
    y2 += kPrimitiveOffsetY;
    const float rx = std::fabs(x2 - x1) / 2.0f;
    const float ry = std::fabs(y2 - y1) / 2.0f;
    const float cx = (x1 + x2) / 2.0f;
    const float cy = (y1 + y2) / 2.0f;
    const float z = Draw_GetCurrentDepth();
    const CircleTables& t = Draw_GetCircleTables();
    const int32_t n = t.precision;
    if (outline) {
        BatchVertex16* v = Reserve16(kPrimLineStrip, n + 1);
        for (int32_t k = 0; k <= n; ++k)
            Put16(v++, cx + rx * t.cosine[k], cy + ry * t.sine[k], z, edge);
        return;
    }
    BatchVertex16* v = Reserve16(kPrimTriangles, 3 * n);
    for (int32_t k = 0; k < n; ++k) {
        Put16(v++, cx, cy, z, centre);
        Put16(v++, cx + rx * t.cosine[k], cy + ry * t.sine[k], z, edge);
        Put16(v++, cx + rx * t.cosine[k + 1], cy + ry * t.sine[k + 1], z, edge);
    }
}

void RoundRectCore(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight, uint32_t centre,
                   uint32_t edge, bool outline)
{
    const ShapeBox box = SortedBox(x1, y1, x2, y2);
    const float left = box.left + kPrimitiveOffsetX;
    const float top = box.top + kPrimitiveOffsetY;
    const float right = NudgeWhole(box.right) + kPrimitiveOffsetX;
    const float bottom = NudgeWhole(box.bottom) + kPrimitiveOffsetY;
    const float w = right - left;
    const float h = bottom - top;
    const float cw = std::min(w, cornerWidth);
    const float ch = std::min(h, cornerHeight);
    const float cx = (left + right) / 2.0f;
    const float cy = (top + bottom) / 2.0f;
    const float ux = w / 2.0f - cw / 2.0f;
    const float uy = h / 2.0f - ch / 2.0f;
    const CircleTables& t = Draw_GetCircleTables();
    const int32_t n = t.precision;
    const int32_t quarter = n / 4;
    // n + 4 outline points, each quarter repeating its end angle at the
    // start of the next, then the first point again.
    struct Point {
        float x, y;
    };
    Point points[kCircleTableSize + 5];
    int32_t count = 0;
    const float centreX[4] = {cx + ux, cx - ux, cx - ux, cx + ux};
    const float centreY[4] = {cy + uy, cy + uy, cy - uy, cy - uy};
    for (int32_t q = 0; q < 4; ++q) {
        for (int32_t k = q * quarter; k <= (q + 1) * quarter; ++k)
            points[count++] = Point{centreX[q] + cw / 2.0f * t.cosine[k], centreY[q] + ch / 2.0f * t.sine[k]};
    }
    points[count++] = points[0];
    const float z = Draw_GetCurrentDepth();
    if (outline) {
        BatchVertex24* v = Reserve24(kPrimLineStrip, count);
        for (int32_t i = 0; i < count; ++i)
            Put24(v++, points[i].x, points[i].y, z, edge);
        return;
    }
    BatchVertex24* v = Reserve24(kPrimTriangles, 3 * (count - 1));
    for (int32_t i = 0; i + 1 < count; ++i) {
        Put24(v++, cx, cy, z, centre);
        Put24(v++, points[i].x, points[i].y, z, edge);
        Put24(v++, points[i + 1].x, points[i + 1].y, z, edge);
    }
}

// The colours of a triangle or rectangle are vertex words already.
void TriangleCore(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
                  bool outline)
{
    const float z = Draw_GetCurrentDepth();
    const float ox = kPrimitiveOffsetX;
    const float oy = kPrimitiveOffsetY;
    BatchVertex24* v = Reserve24(outline ? kPrimLineStrip : kPrimTriangles, outline ? 4 : 3);
    Put24(v++, x1 + ox, y1 + oy, z, c1);
    Put24(v++, x2 + ox, y2 + oy, z, c2);
    Put24(v++, x3 + ox, y3 + oy, z, c3);
    if (outline)
        Put24(v, x1 + ox, y1 + oy, z, c1);
}

void RectangleCore(float x1, float y1, float x2, float y2, const uint32_t colours[4], bool outline)
{
    // The offset goes on the larger corner after sorting, so that a
    // rectangle covers the same pixels whichever corner comes first.
    const ShapeBox box = SortedBox(x1, y1, x2, y2);
    const float left = box.left;
    const float top = box.top;
    const float right = NudgeWhole(box.right + kPrimitiveOffsetX);
    const float bottom = NudgeWhole(box.bottom + kPrimitiveOffsetY);
    const float z = Draw_GetCurrentDepth();
    if (!outline) {
        BatchVertex24* v = Reserve24(kPrimTriangles, 6);
        Put24(v++, left, top, z, colours[0]);
        Put24(v++, right, top, z, colours[1]);
        Put24(v++, right, bottom, z, colours[2]);
        Put24(v++, right, bottom, z, colours[2]);
        Put24(v++, left, bottom, z, colours[3]);
        Put24(v, left, top, z, colours[0]);
        return;
    }
    BatchVertex24* v = Reserve24(kPrimLineStrip, 5);
    Put24(v++, left, top, z, colours[0]);
    Put24(v++, right, top, z, colours[1]);
    Put24(v++, right, bottom, z, colours[2]);
    Put24(v++, left, bottom, z, colours[3]);
    Put24(v, left, top, z, colours[0]);
    // The corner pixels are lit whatever the line rule leaves out.
    v = Reserve24(kPrimPoints, 4);
    Put24(v++, left, top, z, colours[0]);
    Put24(v++, right, top, z, colours[1]);
    Put24(v++, right, bottom, z, colours[2]);
    Put24(v, left, bottom, z, colours[3]);
}

void PlainRectangle(float x1, float y1, float x2, float y2, uint32_t word, bool outline)
{
    const uint32_t colours[4] = {word, word, word, word};
    RectangleCore(x1, y1, x2, y2, colours, outline);
}

void WideLineCore(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f))
        return;
    const float h = width / 2.0f;
    const float nx = -dy * h / length;
    const float ny = dx * h / length;
    x1 += kPrimitiveOffsetX;
    x2 += kPrimitiveOffsetX;
    y1 += kPrimitiveOffsetY;
    y2 += kPrimitiveOffsetY;
    const float z = Draw_GetCurrentDepth();
    BatchVertex16* v = Reserve16(kPrimTriangles, 6);
    Put16(v++, x1 + nx, y1 + ny, z, c1);
    Put16(v++, x2 + nx, y2 + ny, z, c2);
    Put16(v++, x2 - nx, y2 - ny, z, c2);
    Put16(v++, x2 - nx, y2 - ny, z, c2);
    Put16(v++, x1 - nx, y1 - ny, z, c1);
    Put16(v, x1 + nx, y1 + ny, z, c1);
}

void LineCore(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    const float z = Draw_GetCurrentDepth();
    BatchVertex16* v = Reserve16(kPrimLines, 2);
    Put16(v++, x1 + kPrimitiveOffsetX, y1 + kPrimitiveOffsetY, z, c1);
    Put16(v, x2 + kPrimitiveOffsetX, y2 + kPrimitiveOffsetY, z, c2);
}

void PointCore(float x, float y, uint32_t word)
{
    Put16(Reserve16(kPrimPoints, 1), x + kPrimitiveOffsetX, y + kPrimitiveOffsetY, Draw_GetCurrentDepth(), word);
}

} // namespace

void Draw_Point(float x, float y) { PointCore(x, y, Draw_GetColour()); }
void Draw_PointColour(float x, float y, uint32_t colour) { PointCore(x, y, Colour_WithDrawAlpha(colour)); }

void Draw_Line(float x1, float y1, float x2, float y2)
{
    const uint32_t word = Draw_GetColour();
    LineCore(x1, y1, x2, y2, word, word);
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2)
{
    LineCore(x1, y1, x2, y2, Colour_WithDrawAlpha(colour1), Colour_WithDrawAlpha(colour2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    const uint32_t word = Draw_GetColour();
    WideLineCore(x1, y1, x2, y2, width, word, word);
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2)
{
    WideLineCore(x1, y1, x2, y2, width, Colour_WithDrawAlpha(colour1), Colour_WithDrawAlpha(colour2));
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float lx = x2 - x1;
    const float ly = y2 - y1;
    const float length = std::sqrt(lx * lx + ly * ly);
    if (!(length > 0.0f))
        return;
    const float s = std::min(size, length);
    const float dx = lx * s / length;
    const float dy = ly * s / length;
    Draw_Line(x1, y1, x2, y2);
    const float ox = x2 + kPrimitiveOffsetX;
    const float oy = y2 + kPrimitiveOffsetY;
    const float z = Draw_GetCurrentDepth();
    const uint32_t word = Draw_GetColour();
    BatchVertex24* v = Reserve24(kPrimTriangles, 3);
    Put24(v++, ox - dx - dy / 3.0f, oy - dy + dx / 3.0f, z, word);
    Put24(v++, ox, oy, z, word);
    Put24(v, ox - dx + dy / 3.0f, oy - dy - dx / 3.0f, z, word);
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    PlainRectangle(x1, y1, x2, y2, Draw_GetColour(), outline);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, bool outline)
{
    const uint32_t colours[4] = {Colour_WithDrawAlpha(colour1), Colour_WithDrawAlpha(colour2),
                                 Colour_WithDrawAlpha(colour3), Colour_WithDrawAlpha(colour4)};
    RectangleCore(x1, y1, x2, y2, colours, outline);
}

void Draw_RoundRectExt(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight, bool outline)
{
    const uint32_t word = Draw_GetColour();
    RoundRectCore(x1, y1, x2, y2, cornerWidth, cornerHeight, word, word, outline);
}

void Draw_RoundRectColourExt(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                             uint32_t centreColour, uint32_t edgeColour, bool outline)
{
    RoundRectCore(x1, y1, x2, y2, cornerWidth, cornerHeight, Colour_WithDrawAlpha(centreColour),
                  Colour_WithDrawAlpha(edgeColour), outline);
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t word = Draw_GetColour();
    TriangleCore(x1, y1, x2, y2, x3, y3, word, word, word, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, bool outline)
{
    TriangleCore(x1, y1, x2, y2, x3, y3, Colour_WithDrawAlpha(colour1), Colour_WithDrawAlpha(colour2),
                 Colour_WithDrawAlpha(colour3), outline);
}

void Draw_Circle(float x, float y, float radius, bool outline)
{
    const uint32_t word = Draw_GetColour();
    EllipseCore(x - radius, y - radius, x + radius, y + radius, word, word, outline);
}

void Draw_CircleColour(float x, float y, float radius, uint32_t centreColour, uint32_t edgeColour, bool outline)
{
    EllipseCore(x - radius, y - radius, x + radius, y + radius, Colour_WithDrawAlpha(centreColour),
                Colour_WithDrawAlpha(edgeColour), outline);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t word = Draw_GetColour();
    EllipseCore(x1, y1, x2, y2, word, word, outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                        bool outline)
{
    EllipseCore(x1, y1, x2, y2, Colour_WithDrawAlpha(centreColour), Colour_WithDrawAlpha(edgeColour), outline);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool raised)
{
    const uint32_t light = Colour_WithDrawAlpha(raised ? kShapeWhite : kButtonGrey);
    const uint32_t dark = Colour_WithDrawAlpha(raised ? kButtonGrey : kShapeWhite);
    TriangleCore(x1, y1, x2, y1, x1, y2, light, light, light, false);
    TriangleCore(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder)
{
    const uint32_t black = Colour_WithDrawAlpha(0);
    if (showBack) {
        PlainRectangle(x1, y1, x2, y2, Colour_WithDrawAlpha(backColour), false);
        if (showBorder)
            PlainRectangle(x1, y1, x2, y2, black, true);
    }
    const float r = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 100.0f);
    if (r == 0.0f)
        return;
    const float f = r / 100.0f;
    switch (direction) {
    case 1: x1 = x2 - f * (x2 - x1); break;
    case 2: y2 = y1 + f * (y2 - y1); break;
    case 3: y1 = y2 - f * (y2 - y1); break;
    default: x2 = x1 + f * (x2 - x1); break;
    }
    const uint32_t colour = r > 50.0f ? Colour_Merge(midColour, maxColour, (r - 50.0f) / 50.0f)
                                      : Colour_Merge(minColour, midColour, r / 50.0f);
    PlainRectangle(x1, y1, x2, y2, Colour_WithDrawAlpha(colour), false);
    if (showBorder)
        PlainRectangle(x1, y1, x2, y2, black, true);
}

void Draw_Clear(uint32_t word)
{
    VertexBatch_Flush();
    Graphics_Clear(word, 1.0f, 7);
}

void Draw_ClearAlpha(uint32_t colour, float alpha)
{
    Draw_Clear(colour | static_cast<uint32_t>(Alpha_ToByte(alpha)) << 24);
}
