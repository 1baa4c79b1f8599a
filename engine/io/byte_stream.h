// ByteStream: a growable little-endian byte buffer with a read/write
// position, and its upper-case hexadecimal text form. The container text
// format builds its records in one and parses texts back through one.
// Invariant: the position never exceeds the capacity; for a stream filled by
// FromHex the capacity is exactly the number of bytes held. Reads at or past
// the end give zeros (a partial read counts its missing bytes as 0), so a
// truncated record reads as zero counts, numbers and empty strings.
// May call: the memory manager only.
#pragma once

#include <cstddef>
#include <cstdint>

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

    int32_t Position() const { return m_position; }
    void SetPosition(int32_t position);
    int32_t Capacity() const { return m_capacity; }
    // Bytes between the position and the end.
    int32_t Remaining() const { return m_capacity - m_position; }
    const uint8_t* Data() const { return m_storage; }

private:
    void Reserve(int32_t extra);
    void WriteBytes(const void* bytes, int32_t size);
    // Copies up to size bytes to out (the rest zero) and advances.
    void ReadBytes(void* out, int32_t size);

    bool m_foreign = false;
    int32_t m_capacity = 0;
    int32_t m_position = 0;
    uint8_t* m_storage = nullptr;
};
