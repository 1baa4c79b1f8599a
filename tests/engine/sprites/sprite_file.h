// Test support for the sprite tests: writes a game whose SPRT chunk holds
// the described sprites (with the project's writer), keeps the bytes, and
// reads the chunk into the sprite table; load errors are collected.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/datafile/data_block.h"
#include "engine/platform/console.h"
#include "engine/sprites/sprite_load.h"
#include "engine/sprites/sprite_table.h"
#include "tools/datafile/data_file_writer.h"

inline std::string& SpriteFileErrors()
{
    static std::string errors;
    return errors;
}

class SpriteFile {
public:
    explicit SpriteFile(const GameDescription& game) : m_bytes(DataFile_Write(game, 17)) {}

    static GameDescription WithSprites(std::vector<std::optional<SpriteEntry>> sprites, int32_t pageEntries = 4)
    {
        GameDescription game;
        game.general.gameName = "Sprites";
        game.sprites = std::move(sprites);
        game.texturePageEntries.resize(static_cast<size_t>(pageEntries));
        return game;
    }

    // Payload position and size of a chunk (0 when absent).
    size_t Payload(const char* tag, uint32_t* size = nullptr) const
    {
        for (size_t at = 8; at + 8 <= m_bytes.size(); at += 8 + Word(at + 4)) {
            if (std::memcmp(&m_bytes[at], tag, 4) == 0) {
                if (size != nullptr)
                    *size = Word(at + 4);
                return at + 8;
            }
        }
        return 0;
    }
    // The offset of sprite i's record.
    size_t Record(size_t i) const { return Word(Payload("SPRT") + 4 + 4 * i); }
    uint32_t Word(size_t at) const
    {
        uint32_t word = 0;
        std::memcpy(&word, &m_bytes[at], 4);
        return word;
    }
    void Patch(size_t at, uint32_t word) { std::memcpy(&m_bytes[at], &word, 4); }
    const uint8_t* Bytes() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }

    // Resets the table and reads SPRT; errors land in SpriteFileErrors().
    bool Load()
    {
        SpriteFileErrors().clear();
        Console_SetOutputCallback([](const char* text) { SpriteFileErrors() += text; });
        Sprite_ResetTable();
        uint32_t size = 0;
        const size_t payload = Payload("SPRT", &size);
        const DataBlock block(m_bytes.data(), m_bytes.size());
        const bool ok = Sprite_ReadChunk(block, payload, size);
        Console_SetOutputCallback(nullptr);
        return ok;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// A bitmap sprite of the given size, box and frames (texture page entries
// 0, 1, ...), with no masks.
inline SpriteEntry BitmapSprite(const std::string& name, int32_t width, int32_t height, int32_t frames)
{
    SpriteEntry sprite;
    sprite.name = name;
    sprite.width = width;
    sprite.height = height;
    sprite.bboxRight = width - 1;
    sprite.bboxBottom = height - 1;
    for (int32_t i = 0; i < frames; ++i)
        sprite.frames.push_back(i);
    return sprite;
}

inline std::vector<uint8_t> SolidMask(int32_t width, int32_t height)
{
    return std::vector<uint8_t>(static_cast<size_t>(height) * static_cast<size_t>((width + 7) / 8), 0xFF);
}
