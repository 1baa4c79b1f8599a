// DataBlock: bounds-checked little-endian reads (and, for the loader's own
// block, writes) of the game data file's block. Every offset, size and count
// read from the file goes through here, so a bad one becomes a load error
// naming the chunk and offset instead of an access outside the block. Reads
// and writes copy bytes (no unaligned access); a block made over const bytes
// refuses every write. A reader that checks a whole record with Contains
// once may then take its fields with At, which checks only in debug builds.
// May call: the consoles.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/platform/kavo_assert.h"

class DataBlock {
public:
    DataBlock(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    // A block whose words the loader may patch in place (occurrence chains,
    // older bytecode's opcode numbers).
    DataBlock(uint8_t* bytes, size_t size) : m_bytes(bytes), m_writable(bytes), m_size(size) {}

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
    // A field inside a span the caller has checked with Contains: one check
    // per record instead of one per field.
    template <typename T>
    T At(size_t offset) const
    {
        KAVO_ASSERT(Contains(offset, sizeof(T)));
        T value;
        std::memcpy(&value, m_bytes + offset, sizeof(T));
        return value;
    }
    template <typename T>
    bool Write(size_t offset, const T& value) const
    {
        if (m_writable == nullptr || !Contains(offset, sizeof(T)))
            return false;
        std::memcpy(m_writable + offset, &value, sizeof(T));
        return true;
    }
    // A string reference: the offset of its first character, preceded by a
    // 32-bit length and followed by a zero byte. 0 means none (empty text).
    bool ReadString(uint32_t offset, std::string* out) const;
    // The same check, answering the text where it lies in the block (zero
    // ended there; "" for offset 0) instead of a copy, and its recorded
    // length when asked (a text may hold a zero before its end).
    bool ReadStringInPlace(uint32_t offset, const char** out, uint32_t* length = nullptr) const;

private:
    const uint8_t* m_bytes;
    uint8_t* m_writable = nullptr;
    size_t m_size;
};

// Reports a load error: "<file>: <what> in chunk "<tag>" at offset N".
void GameData_LoadError(const char* tag, size_t offset, const std::string& what);
