#include "engine/io/byte_stream.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "engine/platform/console.h"
#include "engine/runtime/memory_manager.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

int32_t HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

ByteStream::ByteStream(int32_t capacity)
{
    if (capacity > 0) {
        m_storage = static_cast<uint8_t*>(KAVO_ALLOC(static_cast<size_t>(capacity), true));
        if (m_storage != nullptr)
            m_capacity = capacity;
    }
}

void ByteStream::Free()
{
    if (!m_foreign)
        Mem_Free(m_storage);
    m_storage = nullptr;
    m_foreign = false;
    m_capacity = 0;
    m_position = 0;
}

void ByteStream::SetPosition(int32_t position) { m_position = std::clamp(position, 0, m_capacity); }

void ByteStream::Reserve(int32_t extra)
{
    const int64_t needed = static_cast<int64_t>(m_position) + extra;
    if (needed <= m_capacity)
        return;
    // Records are built from a container's values, far below 2 GiB; growth
    // past that is refused rather than wrapping the 32-bit capacity.
    const int64_t grown = std::max<int64_t>(2 * static_cast<int64_t>(m_capacity), needed);
    if (grown > INT32_MAX)
        return;
    auto* storage = static_cast<uint8_t*>(KAVO_ALLOC(static_cast<size_t>(grown), true));
    if (storage == nullptr)
        return;
    if (m_storage != nullptr)
        std::memcpy(storage, m_storage, static_cast<size_t>(m_position));
    if (!m_foreign)
        Mem_Free(m_storage);
    m_storage = storage;
    m_foreign = false;
    m_capacity = static_cast<int32_t>(grown);
}

void ByteStream::WriteFixed(const void* bytes, int32_t size)
{
    Reserve(size);
    if (static_cast<int64_t>(m_position) + size > m_capacity)
        return;
    std::memcpy(m_storage + m_position, bytes, static_cast<size_t>(size));
    m_position += size;
}

// The engine runs on little-endian machines only, so the in-memory bytes
// are the record's bytes.
void ByteStream::WriteInt32(int32_t value) { WriteFixed(&value, 4); }
void ByteStream::WriteInt64(int64_t value) { WriteFixed(&value, 8); }
void ByteStream::WriteDouble(double value) { WriteFixed(&value, 8); }

void ByteStream::WriteString(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    const auto n = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
    WriteInt32(n);
    if (n > 0)
        WriteFixed(text, n);
}

void ByteStream::ReadFixed(void* out, int32_t size)
{
    std::memset(out, 0, static_cast<size_t>(size));
    const int32_t available = std::clamp(Remaining(), 0, size);
    if (available > 0)
        std::memcpy(out, m_storage + m_position, static_cast<size_t>(available));
    m_position += available;
}

int32_t ByteStream::ReadInt32()
{
    int32_t value;
    ReadFixed(&value, 4);
    return value;
}

int64_t ByteStream::ReadInt64()
{
    int64_t value;
    ReadFixed(&value, 8);
    return value;
}

double ByteStream::ReadDouble()
{
    double value;
    ReadFixed(&value, 8);
    return value;
}

char* ByteStream::ReadString()
{
    const int32_t n = ReadInt32();
    if (n <= 0)
        return nullptr;
    // A length the record cannot hold is clamped to what remains, so a bad
    // text never asks for a huge block.
    const int32_t copied = std::clamp(Remaining(), 0, n);
    auto* text = static_cast<char*>(KAVO_ALLOC(static_cast<size_t>(copied) + 1, true));
    if (text == nullptr)
        return nullptr;
    if (copied > 0)
        std::memcpy(text, m_storage + m_position, static_cast<size_t>(copied));
    m_position += copied;
    return text;
}

char* ByteStream::ToHex() const
{
    if (m_position <= 0)
        return nullptr;
    auto* text = static_cast<char*>(KAVO_ALLOC(static_cast<size_t>(m_position) * 2 + 1, false));
    if (text == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_position; ++i) {
        text[2 * i] = kHexDigits[m_storage[i] >> 4];
        text[2 * i + 1] = kHexDigits[m_storage[i] & 0xF];
    }
    text[static_cast<size_t>(m_position) * 2] = '\0';
    return text;
}

void ByteStream::FromHex(const char* text)
{
    Free();
    if (text == nullptr)
        return;
    size_t pairs = 0;
    while (pairs < INT32_MAX && HexValue(text[2 * pairs]) >= 0 && HexValue(text[2 * pairs + 1]) >= 0)
        ++pairs;
    if (pairs == 0)
        return;
    m_storage = static_cast<uint8_t*>(KAVO_ALLOC(pairs, false));
    if (m_storage == nullptr)
        return;
    for (size_t i = 0; i < pairs; ++i)
        m_storage[i] = static_cast<uint8_t>(HexValue(text[2 * i]) << 4 | HexValue(text[2 * i + 1]));
    m_capacity = static_cast<int32_t>(pairs);
}

int32_t ByteStream::ReadBytes(void* destination, int32_t count)
{
    if (destination == nullptr || count <= 0)
        return 0;
    const int32_t copied = std::clamp(Remaining(), 0, count);
    if (copied > 0)
        std::memcpy(destination, m_storage + m_position, static_cast<size_t>(copied));
    m_position += copied;
    return copied;
}

int32_t ByteStream::WriteBytes(const void* source, int32_t count)
{
    if (source == nullptr || count <= 0)
        return 0;
    Reserve(count);
    if (static_cast<int64_t>(m_position) + count > m_capacity)
        return 0;
    std::memcpy(m_storage + m_position, source, static_cast<size_t>(count));
    m_position += count;
    return count;
}

int32_t ByteStream::Seek(int64_t offset, int32_t origin)
{
    int64_t position = m_position;
    if (origin == 0)
        position = offset;
    else if (origin == 1)
        position += offset;
    else if (origin == 2)
        position = static_cast<int64_t>(m_capacity) + offset;
    m_position = static_cast<int32_t>(std::clamp<int64_t>(position, 0, m_capacity));
    return m_position;
}

namespace {

voidpf StreamAlloc(voidpf, uInt items, uInt size)
{
    return Mem_Alloc(static_cast<size_t>(items) * size, __FILE__, __LINE__, true);
}

void StreamFree(voidpf, voidpf block) { Mem_Free(block); }

constexpr int32_t kInflateWindow = 16384;

} // namespace

int32_t ByteStream::InflateInto(ByteStream* destination)
{
    if (destination == nullptr)
        return -1;
    z_stream stream{};
    stream.zalloc = &StreamAlloc;
    stream.zfree = &StreamFree;
    if (inflateInit_(&stream, "1.2.3", static_cast<int>(sizeof(z_stream))) != Z_OK)
        return -4;
    uint8_t input[kInflateWindow];
    uint8_t output[kInflateWindow];
    int32_t result = -3;
    bool ended = false;
    while (!ended) {
        const int32_t taken = ReadBytes(input, kInflateWindow);
        if (taken == 0)
            break;  // the input ran out before the stream's end
        stream.next_in = input;
        stream.avail_in = static_cast<uInt>(taken);
        do {
            stream.next_out = output;
            stream.avail_out = kInflateWindow;
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                inflateEnd(&stream);
                return status == Z_MEM_ERROR ? -4 : -3;
            }
            const int32_t produced = kInflateWindow - static_cast<int32_t>(stream.avail_out);
            if (produced > 0 && destination->WriteBytes(output, produced) != produced) {
                inflateEnd(&stream);
                return -1;
            }
            if (status == Z_STREAM_END) {
                ended = true;
                result = 0;
                break;
            }
        } while (stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return result;
}

std::unique_ptr<ByteStream> ByteStream::ZDecompress()
{
    int32_t n = 0;
    if (Remaining() >= 4)
        n = ReadInt32();
    ByteStream source;
    if (n != 0) {
        // The claimed length is cut to what is there.
        const int32_t length = std::clamp(n, 0, Remaining());
        source.m_storage = m_storage + m_position;
        source.m_capacity = length;
        m_position += length;
    } else {
        source.m_storage = m_storage;
        source.m_capacity = m_capacity;
        m_position = m_capacity;
    }
    source.m_foreign = true;
    DebugConsole->Output("ZDecompressStream %d\n", n);
    auto result = std::make_unique<ByteStream>();
    if (source.m_storage == nullptr || source.InflateInto(result.get()) != 0)
        return nullptr;
    DebugConsole->Output("Done ZDecompressStream\n");
    result->m_position = 0;
    return result;
}
