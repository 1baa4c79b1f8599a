// Writes the game data file's container: "FORM", the 32-bit length of the
// rest, then chunks {four-character tag, 32-bit size, payload} in the order
// they are added, each payload padded to 4 bytes. Little-endian throughout.
// For containers built by hand (the least game, broken files in tests); whole
// games with offsets and a string table come from `DataFile_Write`.
// Depends on nothing but the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FormWriter {
public:
    // Adds a chunk; the tag must be four characters.
    void AddChunk(const std::string& tag, std::vector<uint8_t> payload);
    std::vector<uint8_t> Build() const;
    // Writes the container to a file; false with errno set on failure.
    bool WriteFile(const std::string& path) const;

private:
    struct Chunk {
        std::string tag;
        std::vector<uint8_t> payload;
    };
    std::vector<Chunk> m_chunks;
};

// Little-endian byte helpers for chunk payloads.
void Form_PutU32(std::vector<uint8_t>& bytes, uint32_t value);
