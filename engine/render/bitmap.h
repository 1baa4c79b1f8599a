// General bitmaps in a BMP-style memory block (a 52-byte header: the BMP
// file header without its signature, then the 40-byte information header,
// then rows top first, unpadded), and the one-image loader that hands a
// 32-bit pixel array to the sprite code. The pixel offset at byte 8 counts
// from the block start everywhere, and a block made by Lock records its size
// and header fields, so Assign can copy any block this file makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr int32_t kBitmapHeaderSize = 52;

// Pixel formats: 1 1-bit, 2 4-bit, 3 8-bit, 4 15-bit, 5 16-bit, 6 24-bit, 7 32-bit.
int32_t Bitmap_Stride(int32_t format, int32_t width);
int32_t Bitmap_FormatFromBits(int32_t bitsPerPixel);

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    // The pixel base (allocating the block on first use); *rowPointer is the
    // start of `row`, *stride the row size.
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) = 0;
    virtual void Unlock(uint8_t* base) = 0;
    virtual void Assign(IBitmap* other) = 0;
    virtual void Clear() = 0;
    virtual void* GetExtraData() = 0;
    // Takes ownership of a block (malloc'ed) of byteCount bytes.
    virtual void Attach(uint8_t* block, int32_t byteCount) = 0;
};

class TBitmap : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) override;
    void Unlock(uint8_t*) override {}
    void Assign(IBitmap* other) override;
    void Clear() override;
    void* GetExtraData() override { return nullptr; }
    void Attach(uint8_t* block, int32_t byteCount) override;

    int32_t ChangeCount() const { return m_changes; }
    const uint8_t* Block() const { return m_block; }
    int32_t BlockSize() const { return m_blockSize; }

private:
    void FreeBlock();

    uint8_t* m_block = nullptr;
    uint8_t* m_pixels = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_format = 7;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool HasFrames() const = 0;
    virtual int32_t GetCount() const = 0;
    // A new bitmap the caller owns, or null.
    virtual std::unique_ptr<TBitmap> GetBitmap(int32_t index) const = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    // Copies width x height 32-bit pixels.
    BitmapLoader(const void* pixels, int32_t width, int32_t height);
    bool HasFrames() const override { return false; }
    int32_t GetCount() const override { return m_count; }
    std::unique_ptr<TBitmap> GetBitmap(int32_t index) const override;

private:
    std::unique_ptr<uint8_t[]> m_block;
    size_t m_blockSize = 0;
    int32_t m_count = 0;
};
