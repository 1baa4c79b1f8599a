#include "engine/world/game_save.h"

#include "engine/buffers/buffer_table.h"
#include "engine/io/whole_files.h"
#include "engine/platform/console.h"
#include "engine/world/saved_game.h"

namespace {

constexpr int32_t kSaveFileBufferSize = 131072;

} // namespace

void Game_SaveToFile(const char* fileName)
{
    if (fileName == nullptr) {
        DebugConsole->Output("WARNING: Game save failed, null filename passed\n");
        return;
    }
    Buffer_Standard buffer;
    buffer.Init(kSaveFileBufferSize, BUFFER_GROW, 1);
    SavedGame_Write(&buffer);
    // The crash-safe write: the old file stays whole until the new one is.
    LoadSave_WriteSaveFile(fileName, buffer.m_data, buffer.m_cursor);
}

bool Game_SaveToBuffer(int32_t bufferIndex)
{
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (buffer == nullptr)
        return false;
    SavedGame_Write(buffer);
    return true;
}
