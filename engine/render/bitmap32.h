// CBitmap32: the plain 32-bit bitmap a sprite keeps for each frame. Pixels
// are 32-bit words holding the source's bytes in their order with alpha as
// the fourth byte (red, green, blue, alpha for a bitmap read from an RGBA
// surface); a pixel is transparent when its alpha byte is 0. Built from a
// TBitmap (bitmap.h), optionally with the background colour keyed out, the
// keyed pixels' colours bled in from their neighbours and the edges next to
// them softened. Operations on an invalid bitmap do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class IBitmap;
class TBitmap;

struct OpaqueBounds {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class CBitmap32 {
public:
    struct Data {
        size_t byteCount = 0;
        const uint32_t* pixels = nullptr;
    };

    CBitmap32() = default;
    // Filled with the opaque script colour 0x00BBGGRR; at least 1 x 1.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    CBitmap32(const CBitmap32& other);
    CBitmap32& operator=(const CBitmap32& other);
    virtual ~CBitmap32();

    // Alpha replaced by 255; 24- and 32-bit sources (others through Assign).
    static CBitmap32 FromBitmap(IBitmap* bitmap, bool removeBackground, bool smooth);
    // 32-bit sources only; alpha kept.
    static CBitmap32 FromBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth);
    void FromBitmapEx(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    static CBitmap32 FromRegion(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);

    void CopyFrom(const CBitmap32& other);
    std::unique_ptr<OpaqueBounds> GetOpaqueBounds() const;
    // A new 32-bit TBitmap with the same bytes; null when invalid.
    std::unique_ptr<TBitmap> ToTBitmap() const;
    void ApplyAlphaMask(const CBitmap32* other);
    void Resize(int32_t width, int32_t height);

    Data GetData() const { return {m_byteCount, m_pixels.get()}; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool IsValid() const { return m_valid; }
    uint32_t Pixel(int32_t x, int32_t y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

private:
    void Allocate(int32_t width, int32_t height);
    void Key(bool smooth);

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    size_t m_byteCount = 0;
    std::unique_ptr<uint32_t[]> m_pixels;
};
