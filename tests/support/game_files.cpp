#include "tests/support/game_files.h"

#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/form_writer.h"

#include <fstream>
#include <stdexcept>

void WriteEmptyGame(const std::string& path)
{
    // The least game that runs: a header and one empty room to enter.
    GameDescription game;
    RoomEntry room;
    room.name = "room_empty";
    game.rooms.emplace_back(room);
    game.general.roomOrder = {0};
    if (!DataFile_WriteFile(path, DataFile_Write(game, 17)))
        throw std::runtime_error("cannot write " + path);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
