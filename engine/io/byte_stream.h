// ByteStream: a growable little-endian byte buffer with a read/write
// position, its upper-case hexadecimal text form, and zlib inflation. The
// container text format builds its records in one and parses texts back
// through one; the sprite loader inflates with it.
// Invariant: the position never exceeds the capacity; for a stream filled by
// FromHex the capacity is exactly the number of bytes held. Reads at or past
// the end give zeros (a partial read counts its missing bytes as 0), so a
// truncated record reads as zero counts, numbers and empty strings.
// Inflation never produces 2 GiB or more, and a block's claimed length is
// cut to the bytes that remain.
// May call: the memory manager, zlib, the consoles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ByteStream {
public:
    // No storage for capacity 0.
    explicit ByteStream(int32_t capacity = 0);
    ~ByteStream() { Free(); }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Frees the storage unless it is foreign; the stream is then empty.
    void Free();

    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);
    // The int32 byte length (0 for null), then the bytes, no terminator.
    void WriteString(const char* text);

    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    // An int32 length n, then a new zero-filled block of n + 1 bytes holding
    // the next n bytes (as many as remain; the block is never larger than
    // what remains, whatever n claims); null for n <= 0. Mem_Free the block.
    char* ReadString();

    // Upper-case hex of the bytes written (two digits per byte) in a new
    // engine block (Mem_Free it); null for an empty stream.
    char* ToHex() const;
    // The leading pairs of hexadecimal digits (either case) of text become
    // the stream's bytes; the first other character, or a lone last digit,
    // ends them. The position goes back to 0.
    void FromHex(const char* text);

    // Copies min(count, remaining) bytes out; the count copied.
    int32_t ReadBytes(void* destination, int32_t count);
    // Writes at the position, growing; the count written (0 when it cannot grow).
    int32_t WriteBytes(const void* source, int32_t count);
    // Origin 0 from the start, 1 from the position, 2 from the end; other
    // origins leave it. The position stays within 0 .. capacity.
    int32_t Seek(int64_t offset, int32_t origin);
    int32_t GetSize() const { return m_capacity; }
    // Inflates the zlib stream from the position to the end, appending to
    // destination: 0 at the stream's end; -3 for input that ends early, a
    // dictionary or a data error; -4 out of memory; -1 when the destination
    // cannot grow (2 GiB).
    int32_t InflateInto(ByteStream* destination);
    // An int32 length n at the position, then n compressed bytes (n = 0: the
    // whole stream from byte 0), inflated into a new stream at position 0;
    // null on failure.
    std::unique_ptr<ByteStream> ZDecompress();

    int32_t Position() const { return m_position; }
    void SetPosition(int32_t position);
    int32_t Capacity() const { return m_capacity; }
    // Bytes between the position and the end.
    int32_t Remaining() const { return m_capacity - m_position; }
    const uint8_t* Data() const { return m_storage; }

private:
    void Reserve(int32_t extra);
    void WriteFixed(const void* bytes, int32_t size);
    // Copies up to size bytes to out (the rest zero) and advances.
    void ReadFixed(void* out, int32_t size);

    bool m_foreign = false;
    int32_t m_capacity = 0;
    int32_t m_position = 0;
    uint8_t* m_storage = nullptr;
};
