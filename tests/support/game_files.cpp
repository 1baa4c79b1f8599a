#include "tests/support/game_files.h"

#include "tools/datafile/form_writer.h"

#include <fstream>
#include <stdexcept>

void WriteEmptyGame(const std::string& path)
{
    FormWriter writer;
    writer.AddChunk("GEN8", std::vector<uint8_t>(64, 0));
    if (!writer.WriteFile(path))
        throw std::runtime_error("cannot write " + path);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
