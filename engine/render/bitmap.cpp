#include "engine/render/bitmap.h"

#include <cstdlib>
#include <cstring>

namespace {

void PutWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
void PutHalf(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }
uint32_t GetWord(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}
uint16_t GetHalf(const uint8_t* at)
{
    uint16_t value = 0;
    std::memcpy(&value, at, 2);
    return value;
}

int32_t FormatBits(int32_t format)
{
    static const int32_t kBits[] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? kBits[format] : 32;
}

void WriteBitmapHeader(uint8_t* block, uint32_t blockSize, int32_t width, int32_t height, int32_t bits)
{
    std::memset(block, 0, kBitmapHeaderSize);
    PutWord(block + 0, blockSize);
    PutWord(block + 8, kBitmapHeaderSize);
    PutWord(block + 12, 40);
    PutWord(block + 16, static_cast<uint32_t>(width));
    PutWord(block + 20, static_cast<uint32_t>(height));
    PutHalf(block + 24, 1);
    PutHalf(block + 26, static_cast<uint16_t>(bits));
}

} // namespace

int32_t Bitmap_Stride(int32_t format, int32_t width)
{
    switch (format) {
    case 1: return width / 8;
    case 2: return width / 2;
    case 3: return width;
    case 4: case 5: return width * 2;
    case 6: return width * 3;
    default: return width * 4;
    }
}

int32_t Bitmap_FormatFromBits(int32_t bits)
{
    switch (bits) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 15: return 4;
    case 16: return 5;
    case 24: return 6;
    default: return 7;
    }
}

TBitmap::~TBitmap() { FreeBlock(); }

void TBitmap::FreeBlock()
{
    std::free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
}

void TBitmap::SetWidth(int32_t width)
{
    m_width = width;
    ++m_changes;
    m_stride = Bitmap_Stride(m_format, m_width);
}

void TBitmap::SetHeight(int32_t height)
{
    m_height = height;
    ++m_changes;
    m_stride = Bitmap_Stride(m_format, m_width);
}

void TBitmap::SetFormat(int32_t format)
{
    m_format = format;
    ++m_changes;
    m_stride = Bitmap_Stride(m_format, m_width);
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* stride)
{
    if (m_block == nullptr) {
        const int64_t bytes = static_cast<int64_t>(m_stride > 0 ? m_stride : 0) * (m_height > 0 ? m_height : 0) +
                              kBitmapHeaderSize;
        if (bytes > INT32_MAX)
            return nullptr;
        m_block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
        if (m_block == nullptr)
            return nullptr;
        m_blockSize = static_cast<int32_t>(bytes);
        WriteBitmapHeader(m_block, static_cast<uint32_t>(bytes), m_width, m_height, FormatBits(m_format));
        m_pixels = m_block + kBitmapHeaderSize;
    }
    if (rowPointer != nullptr)
        *rowPointer = m_pixels + static_cast<ptrdiff_t>(row) * m_stride;
    if (stride != nullptr)
        *stride = m_stride;
    return m_pixels;
}

void TBitmap::Clear()
{
    FreeBlock();
    ++m_changes;
}

void TBitmap::Attach(uint8_t* block, int32_t byteCount)
{
    FreeBlock();
    if (block == nullptr || byteCount < kBitmapHeaderSize) {
        std::free(block);
        return;
    }
    const uint32_t offset = GetWord(block + 8);
    m_block = block;
    m_blockSize = byteCount;
    m_pixels = block + (offset <= static_cast<uint32_t>(byteCount) ? offset : kBitmapHeaderSize);
    m_width = static_cast<int32_t>(GetWord(block + 16));
    m_height = static_cast<int32_t>(GetWord(block + 20));
    m_format = 7;
    m_stride = m_width * 4;
}

void TBitmap::Assign(IBitmap* other)
{
    Clear();
    if (other == nullptr)
        return;
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    m_format = other->GetFormat();
    m_stride = Bitmap_Stride(m_format, m_width);
    const auto* source = dynamic_cast<TBitmap*>(other);
    if (source != nullptr && source->m_block != nullptr && source->m_blockSize >= kBitmapHeaderSize) {
        m_block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(source->m_blockSize)));
        if (m_block != nullptr) {
            std::memcpy(m_block, source->m_block, static_cast<size_t>(source->m_blockSize));
            m_blockSize = source->m_blockSize;
            const uint32_t offset = GetWord(m_block + 8);
            m_pixels = m_block + (offset <= static_cast<uint32_t>(m_blockSize) ? offset : kBitmapHeaderSize);
            m_width = static_cast<int32_t>(GetWord(m_block + 16));
            m_height = static_cast<int32_t>(GetWord(m_block + 20));
            m_format = Bitmap_FormatFromBits(GetHalf(m_block + 26));
            m_stride = Bitmap_Stride(m_format, m_width);
        }
    }
    ++m_changes;
}

BitmapLoader::BitmapLoader(const void* pixels, int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        width = height = 0;
    const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_blockSize = kBitmapHeaderSize + pixelBytes;
    m_block = std::make_unique<uint8_t[]>(m_blockSize);
    WriteBitmapHeader(m_block.get(), 0, width, height, 32);
    PutWord(m_block.get(), 0);
    if (pixels != nullptr && pixelBytes > 0)
        std::memcpy(m_block.get() + kBitmapHeaderSize, pixels, pixelBytes);
    m_count = 1;
}

std::unique_ptr<TBitmap> BitmapLoader::GetBitmap(int32_t index) const
{
    if (index < 0 || index >= m_count || m_blockSize > INT32_MAX)
        return nullptr;
    auto* copy = static_cast<uint8_t*>(std::malloc(m_blockSize));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, m_block.get(), m_blockSize);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Attach(copy, static_cast<int32_t>(m_blockSize));
    return bitmap;
}
