// Turns a `GameDescription` into the bytes of a game data file for format
// version V: the "FORM" container, its chunks in the order the loader walks
// them, every offset absolute and every chunk 4-byte aligned. A description
// the format cannot hold (an unknown code name, a bad tag, a text with a zero
// byte...) throws `DataFileError` naming the place in the description, in the
// form "$.objects[2].events[0].code". Depends on nothing but the format.
#pragma once

#include "tools/datafile/game_description.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class DataFileError : public std::runtime_error {
public:
    DataFileError(const std::string& path, const std::string& message)
        : std::runtime_error(path + ": " + message), m_path(path)
    {
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The chunk tags in the order the loader expects them; raw chunks with other
// tags follow these, in description order.
const std::vector<std::string>& DataFile_ChunkOrder();

std::vector<uint8_t> DataFile_Write(const GameDescription& game, int version);
// Writes the file; false with errno set when the file cannot be written.
bool DataFile_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
