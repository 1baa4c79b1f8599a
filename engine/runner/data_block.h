// DataBlock: bounds-checked little-endian reads from the game data file's
// block. Every offset, size and count read from the file goes through here,
// so a bad one becomes a load error naming the chunk and offset instead of a
// read outside the block. Reads copy bytes (no unaligned access).
// May call: the consoles.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

class DataBlock {
public:
    DataBlock(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    size_t Size() const { return m_size; }
    const uint8_t* Bytes() const { return m_bytes; }
    bool Contains(size_t offset, size_t length) const { return offset <= m_size && length <= m_size - offset; }

    template <typename T>
    bool Read(size_t offset, T* out) const
    {
        if (!Contains(offset, sizeof(T)))
            return false;
        std::memcpy(out, m_bytes + offset, sizeof(T));
        return true;
    }
    // A string reference: the offset of its first character, preceded by a
    // 32-bit length and followed by a zero byte. 0 means none (empty text).
    bool ReadString(uint32_t offset, std::string* out) const;

private:
    const uint8_t* m_bytes;
    size_t m_size;
};

// Reports a load error: "<file>: <what> in chunk "<tag>" at offset N".
void GameData_LoadError(const char* tag, size_t offset, const std::string& what);
