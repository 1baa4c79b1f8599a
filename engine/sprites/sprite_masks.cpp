// Collision masks and bounding boxes of a sprite: the frame's mask lookup,
// the pixel test, the automatic, full and manual boxes, masks made at run
// time, and the box scaled for an instance.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "engine/sprites/sprite.h"

namespace {

int32_t WrapIndex(int32_t value, int32_t count)
{
    const int32_t wrapped = value % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

size_t MaskBytes(const CSprite& sprite)
{
    if (sprite.width <= 0 || sprite.height <= 0)
        return 0;
    return static_cast<size_t>(sprite.height) * static_cast<size_t>(sprite.MaskRowBytes());
}

void SetMaskPixel(std::vector<uint8_t>& bits, int32_t rowBytes, int32_t x, int32_t y)
{
    bits[static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x / 8)] |=
        static_cast<uint8_t>(0x80u >> (x % 8));
}

// One nine-slice edge mapping (see ScaledBoundingBox).
float SliceEdge(float v, float nearSlice, float farSlice, float size, float scaledSize)
{
    const float border = std::min(nearSlice, scaledSize);
    const float stretch =
        nearSlice > scaledSize || scaledSize < farSlice + nearSlice ? 0.0f : scaledSize - (farSlice + nearSlice);
    if (v <= nearSlice)
        return v;
    if (v >= size - farSlice)
        return v - (size - farSlice) + stretch + border;
    return (v - nearSlice) / (size - farSlice - nearSlice) * stretch + border;
}

}  // namespace

const uint8_t* CSprite::FrameCollisionMask(int32_t frame) const
{
    if (maskCount > 0) {
        const int32_t number = perFrameMasks ? WrapIndex(frame, maskCount) : 0;
        return masks[static_cast<size_t>(number)].bits.data();
    }
    if (fileMasks == nullptr || fileMaskCount <= 0)
        return nullptr;
    if (!perFrameMasks)
        return fileMasks;
    const int32_t number = WrapIndex(frame, fileMaskCount);
    return fileMasks + static_cast<size_t>(number) * MaskBytes(*this);
}

bool CSprite::MaskPixelSolid(int32_t x, int32_t y, const uint8_t* mask) const
{
    if (mask == nullptr)
        return true;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(MaskRowBytes()) + static_cast<size_t>(x / 8);
    return (mask[at] & (0x80u >> (x % 8))) != 0;
}

void CSprite::FreeRuntimeMasks()
{
    masks.clear();
    maskCount = 0;
    masksBuilt = false;
}

void CSprite::ComputeBoundingBox()
{
    ComputeCullRadius();
    if (bboxMode == 2)
        return;
    if (!transparent || bboxMode == 1) {
        bboxLeft = 0.0f;
        bboxTop = 0.0f;
        bboxRight = static_cast<float>(width - 1);
        bboxBottom = static_cast<float>(height - 1);
    }
    if (frameCount == 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0.0f;
    }
    if (bboxMode != 0)
        return;
    // Frames kept only on texture pages give no temporary bitmaps yet, so
    // only frames made at run time widen the box.
    if (bitmaps.empty())
        return;
    float left = static_cast<float>(width - 1);
    float top = static_cast<float>(height - 1);
    float right = 0.0f;
    float bottom = 0.0f;
    for (const auto& bitmap : bitmaps) {
        int32_t l = 0, t = 0, r = 0, b = 0;
        if (bitmap == nullptr || !bitmap->OpaqueBounds(&l, &t, &r, &b))
            continue;
        left = std::min(left, static_cast<float>(l));
        top = std::min(top, static_cast<float>(t));
        right = std::max(right, static_cast<float>(r));
        bottom = std::max(bottom, static_cast<float>(b));
    }
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
}

void CSprite::SetBoundingBoxMode(int32_t mode)
{
    if (mode < 0 || mode > 2 || mode == bboxMode)
        return;
    bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetManualBoundingBox(const SpriteRect& rect)
{
    if (bboxMode != 2)
        return;
    bboxLeft = rect.left;
    bboxTop = rect.top;
    bboxRight = rect.right;
    bboxBottom = rect.bottom;
}

void CSprite::SetCollisionMask(bool separate, int32_t mode, const SpriteRect& rect, int32_t shape, uint32_t tolerance)
{
    if (kind == kSpriteKindVector)
        return;
    FreeRuntimeMasks();
    if (!frames.empty() && std::any_of(frames.begin(), frames.end(), [](auto* entry) { return entry != nullptr; }))
        return;  // frames on the loaded file's texture pages keep their box and masks
    bboxMode = mode;
    const float lastColumn = static_cast<float>(width - 1);
    const float lastRow = static_cast<float>(height - 1);
    if (mode == 1) {
        bboxLeft = 0.0f;
        bboxTop = 0.0f;
        bboxRight = lastColumn;
        bboxBottom = lastRow;
    } else if (mode == 2) {
        auto clamp = [](float v, float last) { return v < 0.0f ? 0.0f : (v > last ? last : v); };
        bboxLeft = clamp(rect.left, lastColumn);
        bboxTop = clamp(rect.top, lastRow);
        bboxRight = clamp(rect.right, lastColumn);
        bboxBottom = clamp(rect.bottom, lastRow);
    } else if (mode == 0) {
        const uint32_t alphaFloor = (tolerance >> 24) & 0xFFu;
        float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
        for (const auto& bitmap : bitmaps) {
            if (bitmap == nullptr)
                continue;
            for (int32_t y = 0; y < bitmap->Height(); ++y)
                for (int32_t x = 0; x < bitmap->Width(); ++x) {
                    const uint32_t pixel =
                        bitmap->Pixels()[static_cast<size_t>(y) * static_cast<size_t>(bitmap->Width()) +
                                         static_cast<size_t>(x)];
                    if ((pixel >> 24) <= alphaFloor)
                        continue;
                    left = std::min(left, static_cast<float>(x));
                    top = std::min(top, static_cast<float>(y));
                    right = std::max(right, static_cast<float>(x));
                    bottom = std::max(bottom, static_cast<float>(y));
                }
        }
        if (left > right)
            left = top = right = bottom = 0.0f;
        bboxLeft = left;
        bboxTop = top;
        bboxRight = right;
        bboxBottom = bottom;
    }
    if (shape == 1 || frameCount <= 0)
        return;
    const int32_t rowBytes = MaskRowBytes();
    masks.resize(static_cast<size_t>(frameCount));
    for (int32_t i = 0; i < frameCount; ++i) {
        SpriteMask& mask = masks[static_cast<size_t>(i)];
        mask.size = static_cast<int32_t>(MaskBytes(*this));
        mask.bits.assign(static_cast<size_t>(mask.size), 0);
        if (shape == 0) {
            const CBitmap32* bitmap = static_cast<size_t>(i) < bitmaps.size() ? bitmaps[static_cast<size_t>(i)].get()
                                                                             : nullptr;
            if (bitmap != nullptr)
                for (int32_t y = 0; y < std::min(height, bitmap->Height()); ++y)
                    for (int32_t x = 0; x < std::min(width, bitmap->Width()); ++x)
                        if ((bitmap->Pixels()[static_cast<size_t>(y) * static_cast<size_t>(bitmap->Width()) +
                                              static_cast<size_t>(x)] >>
                             24) != 0)
                            SetMaskPixel(mask.bits, rowBytes, x, y);
        } else if (shape == 2 || shape == 3) {
            const float cx = (bboxLeft + bboxRight) / 2.0f;
            const float cy = (bboxTop + bboxBottom) / 2.0f;
            const float rx = cx - bboxLeft + 0.5f;
            const float ry = cy - bboxTop + 0.5f;
            if (rx > 0.0f && ry > 0.0f)
                for (int32_t y = static_cast<int32_t>(bboxTop); y <= static_cast<int32_t>(bboxBottom); ++y)
                    for (int32_t x = static_cast<int32_t>(bboxLeft); x <= static_cast<int32_t>(bboxRight); ++x) {
                        const float dx = (static_cast<float>(x) - cx) / rx;
                        const float dy = (static_cast<float>(y) - cy) / ry;
                        const bool inside =
                            shape == 2 ? dx * dx + dy * dy < 1.0f : std::fabs(dx) + std::fabs(dy) < 1.0f;
                        if (inside && x >= 0 && y >= 0 && x < width && y < height)
                            SetMaskPixel(mask.bits, rowBytes, x, y);
                    }
        }
        if (!separate && i > 0)
            for (size_t b = 0; b < mask.bits.size(); ++b)
                mask.bits[b] |= masks[0].bits[b];
    }
    maskCount = frameCount;
    masksBuilt = true;
}

void CSprite::BuildMasksFromRuns(const uint8_t* const* runs, const int32_t* lengths, int32_t count)
{
    if (runs == nullptr || lengths == nullptr)
        return;
    FreeRuntimeMasks();
    if (collisionKind != kCollisionKindPrecise || count <= 0)
        return;
    const int32_t rowBytes = MaskRowBytes();
    const int64_t pixels = static_cast<int64_t>(std::max(width, 0)) * std::max(height, 0);
    masks.resize(static_cast<size_t>(count));
    for (int32_t m = 0; m < count; ++m) {
        SpriteMask& mask = masks[static_cast<size_t>(m)];
        mask.size = static_cast<int32_t>(MaskBytes(*this));
        mask.bits.assign(static_cast<size_t>(mask.size), 0);
        int64_t at = 0;
        for (int32_t i = 0; i < lengths[m] && at < pixels; ++i) {
            const uint8_t run = runs[m][i];
            const int64_t length = (run & 0x7F) + 1;
            if ((run & 0x80) != 0)
                for (int64_t p = at; p < std::min(at + length, pixels); ++p)
                    SetMaskPixel(mask.bits, rowBytes, static_cast<int32_t>(p % width), static_cast<int32_t>(p / width));
            at += length;
        }
    }
    maskCount = count;
    masksBuilt = true;
}

SpriteRect CSprite::ScaledBoundingBox(float xscale, float yscale) const
{
    const float edge = g_IntegerCollisionBoxes ? 1.0f : 0.0f;
    float l = bboxLeft;
    float t = bboxTop;
    float r1 = bboxRight + 1.0f;
    float b1 = bboxBottom + 1.0f;
    const float ax = std::fabs(xscale);
    const float ay = std::fabs(yscale);
    const float ox = static_cast<float>(xOrigin);
    const float oy = static_cast<float>(yOrigin);
    if (nineSlice != nullptr && nineSlice->enabled) {
        const auto whole = [](float v) { return static_cast<int32_t>(v); };
        const bool wholeFrame = whole(l) == 0 && whole(t) == 0 && whole(r1) == width - 1 + whole(edge) &&
                                whole(b1) == height - 1 + whole(edge);
        const float w = static_cast<float>(width) * ax;
        const float h = static_cast<float>(height) * ay;
        if (!wholeFrame) {
            const auto sl = static_cast<float>(nineSlice->left);
            const auto sr = static_cast<float>(nineSlice->right);
            const auto st = static_cast<float>(nineSlice->top);
            const auto sb = static_cast<float>(nineSlice->bottom);
            l = std::min(SliceEdge(l, sl, sr, static_cast<float>(width), w), w);
            r1 = std::min(SliceEdge(r1, sl, sr, static_cast<float>(width), w), w);
            t = std::min(SliceEdge(t, st, sb, static_cast<float>(height), h), h);
            b1 = std::min(SliceEdge(b1, st, sb, static_cast<float>(height), h), h);
        } else {
            l = 0.0f;
            t = 0.0f;
            r1 *= ax;
            b1 *= ay;
        }
        l -= ox * ax;
        r1 -= ox * ax;
        t -= oy * ay;
        b1 -= oy * ay;
    } else {
        l = (l - ox) * ax;
        r1 = (r1 - ox) * ax;
        t = (t - oy) * ay;
        b1 = (b1 - oy) * ay;
    }
    if (xscale < 0.0f) {
        l = -l;
        r1 = -r1;
    }
    if (yscale < 0.0f) {
        t = -t;
        b1 = -b1;
    }
    if (l > r1)
        std::swap(l, r1);
    if (t > b1)
        std::swap(t, b1);
    return SpriteRect{l, t, r1 - edge, b1 - edge};
}
