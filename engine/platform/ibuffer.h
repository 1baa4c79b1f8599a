// IBuffer: the engine's binary buffer. A block of bytes with a type that
// decides what happens at its end (fixed, grow, wrap, fast, vbuffer), an
// alignment for typed sequential access, a cursor and a used size. Scripts
// reach buffers through buffer ids (engine/buffers/buffer_table.h); the file
// layer, value saves, extensions and sounds use them directly.
// Buffer_Standard (fixed, grow, wrap, vbuffer) adds nothing; Buffer_Fast
// replaces the typed element operations with unaligned single bytes.
// Invariant: 0 <= used size <= size; the data pointer is valid for size
// bytes; new storage is zero-filled. Sizes are computed in 64 bits and
// nothing grows past INT32_MAX. Element operations answer 0, -1 (unknown
// type), -2 (does not fit) or -4 (not for fast buffers); a failed read
// leaves real -3 in its value.
// This header only declares; the operations live in engine/buffers (they
// convert script values), so this layer stays free of them.
// May call: nothing here.
#pragma once

#include <cstdint>

struct RValue;

enum BufferType : int32_t {
    BUFFER_FIXED = 0,
    BUFFER_GROW = 1,
    BUFFER_WRAP = 2,
    BUFFER_FAST = 3,
    BUFFER_VBUFFER = 4,
};

enum BufferDataType : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

class IBuffer {
public:
    IBuffer() = default;
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // size bytes (negative counts as 0) of zeroed storage; the alignment is
    // the smallest power of two not below the argument, within 1..1024.
    void Init(int32_t size, int32_t type, int32_t alignment);
    // Over existing memory (not re-aligned); used size left 0.
    void InitWrap(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns);
    // No storage: a grow buffer of alignment 1 filled later.
    void InitEmpty();

    virtual int32_t Write(int32_t type, const RValue* value);
    virtual int32_t WriteArray(int32_t type, const void* source, int32_t count);
    virtual int32_t Read(int32_t type, RValue* value);
    virtual int32_t Seek(int32_t kind, int32_t offset);
    virtual void Peek(int32_t offset, int32_t type, RValue* value);
    virtual void Poke(int32_t offset, int32_t type, const RValue* value);
    // The used region [offset, offset + size) as a whole file in the save area.
    virtual bool SaveRegion(const char* fileName, int32_t offset, int32_t size);
    virtual bool LoadRegion(const char* fileName, int32_t sourceOffset, int32_t count, int32_t destinationOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
    virtual bool Base64Decode(const char* text, int32_t destinationOffset, int32_t count);
    virtual void Md5(RValue* out, int32_t offset, int32_t size);
    virtual void Sha1(RValue* out, int32_t offset, int32_t size);
    virtual void Crc32(RValue* out, int32_t offset, int32_t size);
    // New used size; sizes below 0 are refused (nothing changes).
    virtual int32_t Resize(int32_t size);
    virtual void CopyTo(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset);
    virtual void Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride, bool zeroGaps);
    virtual void GetSurface(int32_t surface);
    virtual void SetSurface(int32_t surface, int32_t offset);
    // A new engine block (Mem_Free it) and its length, or null.
    virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outLength);
    virtual uint8_t* Decompress(int32_t* outLength);

    // Raw copies at the cursor, ignoring alignment; the bytes moved.
    int32_t WriteBytes(const void* source, int32_t elementSize, int32_t count);
    int32_t ReadBytes(void* destination, int32_t elementSize, int32_t count);
    // A null text is written as the one-character text of code 4.
    virtual void WriteCString(const char* text);
    // A new text in engine memory (Mem_Free it), null when none.
    virtual char* ReadCString();

    uint8_t* m_storage = nullptr;
    uint32_t m_storageSize = 0;
    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    int32_t m_type = BUFFER_GROW;
    int32_t m_cursor = 0;
    int32_t m_usedSize = 0;
    int32_t m_wrapPhase = 0;
    bool m_ownsStorage = true;
    int32_t m_useCount = 0;

protected:
    // Moves the cursor to the next aligned position (wrap buffers fold it
    // into the ring); false when the typed operation cannot go on there.
    bool AlignCursor(bool forWrite);
    void RefreshUsed(int64_t end);
    void FreeStorage();
};

class Buffer_Standard final : public IBuffer {
public:
    ~Buffer_Standard() override = default;
};

class Buffer_Fast final : public IBuffer {
public:
    ~Buffer_Fast() override = default;
    int32_t Write(int32_t type, const RValue* value) override;
    int32_t Read(int32_t type, RValue* value) override;
    void Peek(int32_t offset, int32_t type, RValue* value) override;
    void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// Bytes of a data type: 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0 for 1 to 13.
int32_t Buffer_TypeSize(int32_t type);
// The region copy behind loads, base64 decodes and buffer copies: the end
// offset in the buffer, or -1.
int32_t Buffer_CopyMemoryIn(IBuffer* buffer, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                            int32_t count, int32_t destinationOffset, bool growAllowed, bool destinationWraps,
                            bool sourceWraps);
// The most that Decompress produces (2 GiB - 1 unless a test lowers it;
// 0 restores it).
void Buffer_SetInflateLimit(int64_t bytes);
uint16_t Half_FromReal(double value);
float Half_ToFloat(uint16_t half);
