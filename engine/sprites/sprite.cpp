#include "engine/sprites/sprite.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/sequences/sequence_record.h"

bool g_IntegerCollisionBoxes = false;

bool CBitmap32::OpaqueBounds(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    int32_t l = m_width;
    int32_t t = m_height;
    int32_t r = -1;
    int32_t b = -1;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if ((m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] >> 24) == 0)
                continue;
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            b = std::max(b, y);
        }
    }
    if (r < 0)
        return false;
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
    return true;
}

CNineSliceData::CNineSliceData() : KZObjectBase(0, 0xffffff) { m_kind = kObjectKind; }

CSprite::~CSprite() { DestroyData(); }

void CSprite::DestroyData()
{
    skeleton.reset();
    bitmaps.clear();
    sequence.reset();
    delete nineSlice;
    nineSlice = nullptr;
    // Run-time textures are never made yet, so there is nothing to free.
    textures.clear();
    bitmapCount = 0;
    textureCount = 0;
    frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0.0f;
    width = 1;
    height = 1;
    xOrigin = 0;
    yOrigin = 0;
    transparent = true;
    smooth = false;
    preload = true;
    bboxMode = 0;
    collisionKind = kCollisionKindPrecise;
    frames.clear();
    FreeRuntimeMasks();
    name = nullptr;
    index = 0;
    kind = kSpriteKindBitmap;
}

void CSprite::ComputeCullRadius()
{
    // In doubles, and held to the int range: a data file's origin and size
    // can be anything, and their corner distances pass 2^31.
    const double x0 = xOrigin;
    const double y0 = yOrigin;
    const double w = width;
    const double h = height;
    const double corners[4] = {
        std::sqrt(x0 * x0 + y0 * y0),
        std::sqrt((w - x0) * (w - x0) + y0 * y0),
        std::sqrt(x0 * x0 + (h - y0) * (h - y0)),
        std::sqrt((w - x0) * (w - x0) + (h - y0) * (h - y0)),
    };
    double radius = 0.0;
    for (double distance : corners)
        radius = std::max(radius, std::ceil(distance));
    cullRadius = radius >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(radius);
}

const TexturePageEntry* CSprite::FrameTexture(int32_t frame) const
{
    if (kind == kSpriteKindVector || frameCount <= 0 || frames.empty())
        return nullptr;
    int32_t wrapped = frame % frameCount;
    if (wrapped < 0)
        wrapped += frameCount;
    return static_cast<size_t>(wrapped) < frames.size() ? frames[static_cast<size_t>(wrapped)] : nullptr;
}

void CSprite::SetNineSlice(CNineSliceData* settings)
{
    if (settings != nineSlice)
        delete nineSlice;
    nineSlice = settings;
}

float WrapFloat(float a, float m)
{
    if (m <= 0.0f || (a >= 0.0f && a < m))
        return a;
    return std::fmod(std::fmod(a, m) + m, m);
}
