#include "tools/datafile/form_writer.h"

#include <fstream>
#include <stdexcept>

void Form_PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void FormWriter::AddChunk(const std::string& tag, std::vector<uint8_t> payload)
{
    if (tag.size() != 4)
        throw std::invalid_argument("chunk tag must be four characters: \"" + tag + "\"");
    while (payload.size() % 4 != 0)
        payload.push_back(0);
    m_chunks.push_back({tag, std::move(payload)});
}

std::vector<uint8_t> FormWriter::Build() const
{
    std::vector<uint8_t> body;
    for (const Chunk& chunk : m_chunks) {
        body.insert(body.end(), chunk.tag.begin(), chunk.tag.end());
        Form_PutU32(body, static_cast<uint32_t>(chunk.payload.size()));
        body.insert(body.end(), chunk.payload.begin(), chunk.payload.end());
    }
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
    Form_PutU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

bool FormWriter::WriteFile(const std::string& path) const
{
    const std::vector<uint8_t> bytes = Build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
