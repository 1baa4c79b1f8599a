// A written game holding a font baked from DejaVu Sans, its chunks read the
// way the loader walks them (FONT, then the page entries and pages, then the
// shaders a distance-field font brings), with
// byte patches for broken files and the load's console lines kept.
#pragma once

#include "engine/datafile/chunk_table.h"
#include "engine/datafile/data_block.h"
#include "engine/datafile/game_header.h"
#include "engine/draw/font_table.h"
#include "engine/platform/console.h"
#include "engine/render/shader_table.h"
#include "engine/render/texture_chunks.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/font_baker.h"

#include <cstring>
#include <string>
#include <vector>

constexpr const char* kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontDataFile {
public:
    FontDataFile(const GameDescription& game, int version) : m_version(version), m_bytes(DataFile_Write(game, version))
    {
    }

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
    uint32_t Word(size_t at) const
    {
        uint32_t word = 0;
        std::memcpy(&word, &m_bytes[at], 4);
        return word;
    }
    void Patch(size_t at, uint32_t word) { std::memcpy(&m_bytes[at], &word, 4); }
    void Patch16(size_t at, uint16_t half) { std::memcpy(&m_bytes[at], &half, 2); }
    size_t Size() const { return m_bytes.size(); }
    size_t Listed(const char* tag, size_t i) const { return Word(Payload(tag) + 4 + 4 * i); }

    bool Load()
    {
        s_messages.clear();
        Console_SetOutputCallback([](const char* text) { s_messages += text; });
        g_GameHeader.version = static_cast<uint8_t>(m_version);
        TexturePageEntries_Reset();
        TexturePages_Reset();
        const DataBlock block(m_bytes.data(), m_bytes.size());
        bool ok = true;
        struct Reader {
            const char* tag;
            ChunkReader read;
        };
        for (const Reader& reader : {Reader{"FONT", FONT_Load}, Reader{"TPAG", TPAG_Load}, Reader{"TXTR", TXTR_Load},
                                     Reader{"SHDR", SHDR_Load}}) {
            uint32_t size = 0;
            const size_t payload = Payload(reader.tag, &size);
            if (ok && payload != 0)
                ok = reader.read(block, payload, size);
        }
        Console_SetOutputCallback(nullptr);
        return ok;
    }
    static const std::string& Messages() { return s_messages; }

private:
    static inline std::string s_messages;
    int m_version;
    std::vector<uint8_t> m_bytes;
};

// A game with an empty font slot 0 and the baked font in slot 1.
inline GameDescription GameWithBakedFont(FontBakeOptions options)
{
    GameDescription game;
    options.file = kDejaVuSansPath;
    if (options.name.empty())
        options.name = "fnt_body";
    game.fonts.push_back(std::nullopt);
    game.fonts.push_back(Font_Bake(game, options));
    return game;
}
