// The 2D shapes: points, lines, wide lines, arrows, rectangles, rounded
// rectangles, triangles, circles, ellipses, buttons, health bars and the
// clears. Each writes its vertices straight into the vertex batch with the
// WhiteTexture, at the current drawing depth, so runs of shapes share one
// draw until the primitive kind or layout changes.
// Colours taken as arguments are script colours (0x00BBGGRR) that get the
// draw alpha byte on top; the plain forms use the draw colour word. Shapes
// are shifted by the primitive offset (1, 1) where their rules say.
// Main thread only, inside the frame.
// May call: the vertex batch, the draw state, the circle tables, the clear.
#pragma once

#include <cstdint>

// Added to shape positions; fixed for the whole run.
constexpr float kPrimitiveOffsetX = 1.0f;
constexpr float kPrimitiveOffsetY = 1.0f;

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, bool outline);
void Draw_RoundRectExt(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight, bool outline);
void Draw_RoundRectColourExt(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                             uint32_t centreColour, uint32_t edgeColour, bool outline);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, bool outline);
void Draw_Circle(float x, float y, float radius, bool outline);
void Draw_CircleColour(float x, float y, float radius, uint32_t centreColour, uint32_t edgeColour, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                        bool outline);
void Draw_Button(float x1, float y1, float x2, float y2, bool raised);
// direction: 1 grows from the right, 2 from the top, 3 from the bottom,
// anything else from the left.
void Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);
// Clears the bound targets' colour to the word, depth to 1 and stencil to 0.
void Draw_Clear(uint32_t word);
// Clears with colour | alpha byte << 24 (the colour is not masked first).
void Draw_ClearAlpha(uint32_t colour, float alpha);
