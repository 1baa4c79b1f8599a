// The drawing state every 2D draw reads: the draw colour word and its alpha
// byte, the corner-id switch, the current drawing depth, and the corner
// colours that textured quads and sprites take from a colour and an alpha.
// It lives here, beside the batch, because the quad emitters and sprite
// drawing read it as well as the shapes above.
// Invariant: the colour word's low 24 bits are the script colour (red in the
// low byte); the alpha byte is a separate field that Draw_SetColour and
// Draw_SetAlpha put on top of it, and replacing the whole word leaves it.
// Main thread only.
#pragma once

#include <cstdint>

// Script colours are 0x00BBGGRR; vertex colours 0xAABBGGRR.
constexpr uint32_t kScriptColourMask = 0xFFFFFFu;

struct DrawState {
    uint32_t colour = 0xFF000000u;  // black, opaque, until the game is prepared
    int32_t alpha = 255;
    bool cornerIds = false;
    bool skeletonBlendModes = false;
    bool vectorAntialias = false;
    float vectorAntialiasLevel = 0.0f;
    float depth = 0.0f;
    uint32_t startColour = 0xFFFFFFFFu;  // the whole word a game starts with
};

// The state as a run starts (tests reset it between cases).
void DrawState_Reset();
const DrawState& DrawState_Get();

void Draw_SetColour(int32_t colour);
// The whole word (the start colour, the options' colour); the alpha byte stays.
void Draw_SetColourWord(uint32_t word);
uint32_t Draw_GetColour();
uint32_t Draw_GetStartColour();
void Draw_SetAlpha(float alpha);
// The alpha byte / 255.
float Draw_GetAlpha();
int32_t Draw_GetAlphaByte();

// A 0..1 alpha clamped and truncated to a byte.
int32_t Alpha_ToByte(double alpha);
// A script colour's low 24 bits under the draw alpha byte.
uint32_t Colour_WithDrawAlpha(uint32_t colour);

void Draw_SetCornerIds(bool on);
bool Draw_CornerIdsEnabled();
void Draw_SetSkeletonBlendModes(bool on);
void Draw_SetVectorAntialias(bool on);
void Draw_SetVectorAntialiasLevel(float level);

// The four corner words (top-left, top-right, bottom-right, bottom-left) of a
// quad in a colour and alpha, with corner numbers in the lowest red and blue
// bits when corner ids are on. The words stay valid until the next call.
const uint32_t* Draw_CornerColours(uint32_t colour, float alpha);

// The depth clamped to [-16000, 16000].
float Depth_Clamp(float depth);
// The z of every 2D vertex written from now on.
void Draw_SetCurrentDepth(float depth);
float Draw_GetCurrentDepth();
