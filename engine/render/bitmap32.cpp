#include "engine/render/bitmap32.h"

#include "engine/render/bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;

uint32_t PixelAlpha(uint32_t pixel) { return pixel >> 24; }

} // namespace

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour)
{
    Allocate(std::max(width, 1), std::max(height, 1));
    // The script colour 0x00BBGGRR stored red first, like every other pixel.
    std::fill_n(m_pixels.get(), static_cast<size_t>(m_width) * m_height, kAlphaMask | (colour & kColourMask));
}

CBitmap32::CBitmap32(const CBitmap32& other) { CopyFrom(other); }

CBitmap32& CBitmap32::operator=(const CBitmap32& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CBitmap32::~CBitmap32() = default;

void CBitmap32::Allocate(int32_t width, int32_t height)
{
    m_valid = true;
    m_width = width;
    m_height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_byteCount = count * 4;
    m_pixels = std::make_unique<uint32_t[]>(count);
}

CBitmap32 CBitmap32::FromBitmap(IBitmap* bitmap, bool removeBackground, bool smooth)
{
    CBitmap32 result;
    if (bitmap == nullptr)
        return result;
    IBitmap* source = bitmap;
    TBitmap converted;
    if (source->GetFormat() != 6 && source->GetFormat() != 7) {
        converted.Assign(bitmap);
        source = &converted;
        if (source->GetFormat() != 6 && source->GetFormat() != 7)
            return result;
    }
    const int32_t width = source->GetWidth();
    const int32_t height = source->GetHeight();
    if (width < 0 || height < 0)
        return result;
    const int32_t step = source->GetFormat() == 6 ? 3 : 4;
    result.Allocate(width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        if (source->Lock(y, &row, &stride) == nullptr || stride < width * step)
            return CBitmap32();
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + static_cast<ptrdiff_t>(x) * step;
            result.m_pixels[static_cast<size_t>(y) * width + x] =
                kAlphaMask | p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        }
        source->Unlock(row);
    }
    if (removeBackground)
        result.Key(smooth);
    return result;
}

CBitmap32 CBitmap32::FromBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth)
{
    CBitmap32 result;
    if (bitmap == nullptr || bitmap->GetFormat() != 7 || bitmap->GetWidth() < 0 || bitmap->GetHeight() < 0)
        return result;
    const int32_t width = bitmap->GetWidth();
    const int32_t height = bitmap->GetHeight();
    result.Allocate(width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        if (bitmap->Lock(y, &row, &stride) == nullptr || stride < width * 4)
            return CBitmap32();
        std::memcpy(result.m_pixels.get() + static_cast<size_t>(y) * width, row, static_cast<size_t>(width) * 4);
        bitmap->Unlock(row);
    }
    if (removeBackground)
        result.Key(smooth);
    return result;
}

void CBitmap32::FromBitmapEx(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha)
{
    CBitmap32 made = keepAlpha ? FromBitmap32(bitmap, removeBackground, smooth)
                               : FromBitmap(bitmap, removeBackground, smooth);
    m_valid = made.m_valid;
    m_width = made.m_width;
    m_height = made.m_height;
    m_byteCount = made.m_byteCount;
    m_pixels = std::move(made.m_pixels);
}

void CBitmap32::Key(bool smooth)
{
    if (!m_valid || m_width <= 0 || m_height <= 0)
        return;
    uint32_t* p = m_pixels.get();
    const int32_t w = m_width;
    const int32_t h = m_height;
    const uint32_t key = p[static_cast<size_t>(h - 1) * w] & kColourMask;
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < count; ++i) {
        if ((p[i] & kColourMask) == key)
            p[i] &= kColourMask;
    }
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return p[static_cast<size_t>(y) * w + x]; };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (PixelAlpha(at(x, y)) != 0)
                continue;
            const int32_t near[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : near) {
                if (n[0] < 0 || n[0] >= w || n[1] < 0 || n[1] >= h || PixelAlpha(at(n[0], n[1])) == 0)
                    continue;
                at(x, y) = at(n[0], n[1]) & kColourMask;
                break;
            }
        }
    }
    if (!smooth)
        return;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (PixelAlpha(at(x, y)) != 0)
                continue;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                    uint32_t& q = at(nx, ny);
                    if (PixelAlpha(q) >= 32)
                        q = (q & kColourMask) | ((PixelAlpha(q) - 32) << 24);
                }
            }
        }
    }
}

CBitmap32 CBitmap32::FromRegion(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height)
{
    CBitmap32 result;
    if (!source.m_valid || x < 0 || y < 0 || width < 1 || height < 1 ||
        static_cast<int64_t>(x) + width > source.m_width || static_cast<int64_t>(y) + height > source.m_height)
        return result;
    result.Allocate(width, height);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(result.m_pixels.get() + static_cast<size_t>(row) * width,
                    source.m_pixels.get() + static_cast<size_t>(y + row) * source.m_width + x,
                    static_cast<size_t>(width) * 4);
    return result;
}

void CBitmap32::CopyFrom(const CBitmap32& other)
{
    m_pixels.reset();
    m_valid = other.m_valid;
    m_width = other.m_width;
    m_height = other.m_height;
    m_byteCount = 0;
    if (other.m_valid && other.m_pixels != nullptr) {
        Allocate(other.m_width, other.m_height);
        std::memcpy(m_pixels.get(), other.m_pixels.get(), m_byteCount);
    }
}

std::unique_ptr<OpaqueBounds> CBitmap32::GetOpaqueBounds() const
{
    auto bounds = std::make_unique<OpaqueBounds>();
    if (!m_valid || m_width <= 0 || m_height <= 0)
        return bounds;
    int32_t left = m_width - 1;
    int32_t top = m_height - 1;
    int32_t right = 0;
    int32_t bottom = 0;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if (PixelAlpha(Pixel(x, y)) == 0)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    *bounds = OpaqueBounds{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                           static_cast<float>(bottom)};
    return bounds;
}

std::unique_ptr<TBitmap> CBitmap32::ToTBitmap() const
{
    if (!m_valid)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetFormat(7);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    uint8_t* base = bitmap->Lock(0, nullptr, nullptr);
    if (base == nullptr)
        return nullptr;
    std::memcpy(base, m_pixels.get(), m_byteCount);
    bitmap->Unlock(base);
    return bitmap;
}

void CBitmap32::ApplyAlphaMask(const CBitmap32* other)
{
    if (!m_valid || other == nullptr || !other->m_valid)
        return;
    const int32_t w = std::min(m_width, other->m_width);
    const int32_t h = std::min(m_height, other->m_height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t mask = other->Pixel(x, y);
            const uint32_t grey = ((mask & 0xFF) + ((mask >> 8) & 0xFF) + ((mask >> 16) & 0xFF)) / 3;
            uint32_t& p = m_pixels[static_cast<size_t>(y) * m_width + x];
            p = (p & kColourMask) | (std::min(PixelAlpha(p), grey) << 24);
        }
    }
}

void CBitmap32::Resize(int32_t width, int32_t height)
{
    if (!m_valid || (width == m_width && height == m_height) || width < 1 || height < 1)
        return;
    auto pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * m_height / height);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x) * m_width / width);
            pixels[static_cast<size_t>(y) * width + x] = Pixel(sx, sy);
        }
    }
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    m_byteCount = static_cast<size_t>(width) * height * 4;
}
