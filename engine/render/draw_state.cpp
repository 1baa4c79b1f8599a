#include "engine/render/draw_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr float kDepthLimit = 16000.0f;
constexpr float kCornerAlphaTolerance = 0.0001f;

struct CornerColourCache {
    float whiteAlpha = 1.0f;
    uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t whiteIds[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    uint32_t other[4] = {};
};

struct DrawStateStore {
    DrawState state;
    CornerColourCache corners;
};

DrawStateStore g_draw;

// The lowest red and blue bits carry the corner number: top-left 0,
// top-right red, bottom-right blue, bottom-left both.
void CornerIdWords(uint32_t word, uint32_t out[4])
{
    const uint32_t base = word & 0xFFFEFFFEu;
    out[0] = base;
    out[1] = base | 1u;
    out[2] = base | 0x10000u;
    out[3] = base | 0x10001u;
}

} // namespace

void DrawState_Reset() { g_draw = {}; }
const DrawState& DrawState_Get() { return g_draw.state; }

void Draw_SetColour(int32_t colour)
{
    g_draw.state.colour = static_cast<uint32_t>(g_draw.state.alpha) << 24 | (static_cast<uint32_t>(colour) & kScriptColourMask);
}

void Draw_SetColourWord(uint32_t word) { g_draw.state.colour = word; }
uint32_t Draw_GetColour() { return g_draw.state.colour; }
uint32_t Draw_GetStartColour() { return g_draw.state.startColour; }

void Draw_SetAlpha(float alpha)
{
    g_draw.state.alpha = Alpha_ToByte(alpha);
    g_draw.state.colour = (g_draw.state.colour & kScriptColourMask) | static_cast<uint32_t>(g_draw.state.alpha) << 24;
}

float Draw_GetAlpha() { return static_cast<float>(g_draw.state.alpha) / 255.0f; }
int32_t Draw_GetAlphaByte() { return g_draw.state.alpha; }

int32_t Alpha_ToByte(double alpha)
{
    if (!(alpha > 0.0))  // NaN counts as 0
        return 0;
    return static_cast<int32_t>(std::min(alpha, 1.0) * 255.0);
}

uint32_t Colour_WithDrawAlpha(uint32_t colour)
{
    return static_cast<uint32_t>(g_draw.state.alpha) << 24 | (colour & kScriptColourMask);
}

void Draw_SetCornerIds(bool on) { g_draw.state.cornerIds = on; }
bool Draw_CornerIdsEnabled() { return g_draw.state.cornerIds; }
void Draw_SetSkeletonBlendModes(bool on) { g_draw.state.skeletonBlendModes = on; }
void Draw_SetVectorAntialias(bool on) { g_draw.state.vectorAntialias = on; }

void Draw_SetVectorAntialiasLevel(float level)
{
    g_draw.state.vectorAntialiasLevel = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
}

const uint32_t* Draw_CornerColours(uint32_t colour, float alpha)
{
    // The float is truncated first and the byte limited after, so an alpha
    // of 1.5 is 255, not 127.
    const float scaled = alpha * 255.0f;
    int32_t byte = 0;
    if (scaled >= 255.0f)
        byte = 255;
    else if (scaled > 0.0f)
        byte = static_cast<int32_t>(scaled);
    const uint32_t word = static_cast<uint32_t>(byte) << 24 | (colour & kScriptColourMask);
    CornerColourCache& cache = g_draw.corners;
    if ((colour & kScriptColourMask) == kScriptColourMask) {
        if (std::fabs(alpha - cache.whiteAlpha) > kCornerAlphaTolerance) {
            cache.whiteAlpha = alpha;
            std::fill(std::begin(cache.white), std::end(cache.white), word);
            CornerIdWords(word, cache.whiteIds);
        }
        return g_draw.state.cornerIds ? cache.whiteIds : cache.white;
    }
    if (g_draw.state.cornerIds)
        CornerIdWords(word, cache.other);
    else
        std::fill(std::begin(cache.other), std::end(cache.other), word);
    return cache.other;
}

float Depth_Clamp(float depth) { return std::clamp(depth, -kDepthLimit, kDepthLimit); }
void Draw_SetCurrentDepth(float depth) { g_draw.state.depth = Depth_Clamp(depth); }
float Draw_GetCurrentDepth() { return g_draw.state.depth; }
