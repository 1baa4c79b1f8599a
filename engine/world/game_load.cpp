#include "engine/world/game_load.h"

#include <string>

#include "engine/buffers/buffer_table.h"
#include "engine/io/save_paths.h"
#include "engine/io/whole_files.h"
#include "engine/platform/console.h"
#include "engine/world/game_save.h"
#include "engine/world/saved_game.h"

namespace {

constexpr size_t kSavePathLength = 1024;

// The buffer to load (by slot, so a script that frees its buffer before the
// step leaves nothing dangling), and the slot made for a file, -1 for none.
// The file's buffer itself is kept to tell it from a later buffer in its
// slot, should every buffer have been freed meanwhile.
int32_t s_QueuedLoad = -1;
int32_t s_QueuedLoadSlot = -1;
const IBuffer* s_QueuedFileBuffer = nullptr;

void DropQueue()
{
    if (s_QueuedLoadSlot >= 0 && Buffer_Get(s_QueuedLoadSlot) == s_QueuedFileBuffer)
        Buffer_Free(s_QueuedLoadSlot);
    s_QueuedLoadSlot = -1;
    s_QueuedFileBuffer = nullptr;
    s_QueuedLoad = -1;
}

} // namespace

void Game_LoadFromFile(const char* fileName)
{
    if (fileName == nullptr) {
        DebugConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[kSavePathLength] = {};
    int32_t size = 0;
    char* bytes = nullptr;
    if (LoadSave_SaveFileExists(fileName)) {
        LoadSave_MapSavePath(fileName, path, sizeof(path));
        bytes = LoadSave_ReadSaveFile(fileName, &size);
    } else if (LoadSave_BundleFileExists(fileName)) {
        LoadSave_MapBundlePath(fileName, path, sizeof(path));
        bytes = LoadSave_ReadBundleFile(fileName, &size);
    }
    if (bytes == nullptr) {
        DebugConsole->Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    if (s_QueuedLoadSlot != -1) {
        DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        LoadSave_Free(bytes);
        return;
    }
    const int32_t slot = Buffer_Create(size, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(slot);
    if (buffer == nullptr) {
        LoadSave_Free(bytes);
        return;
    }
    buffer->WriteBytes(bytes, 1, size);
    buffer->m_cursor = 0;
    LoadSave_Free(bytes);
    s_QueuedLoad = slot;
    s_QueuedLoadSlot = slot;
    s_QueuedFileBuffer = buffer;
}

bool Game_LoadFromBuffer(int32_t bufferIndex)
{
    if (s_QueuedLoadSlot != -1) {
        DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (Buffer_Get(bufferIndex) == nullptr) {
        DebugConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    s_QueuedLoad = bufferIndex;
    return true;
}

bool Run_QueuedGameLoad()
{
    if (s_QueuedLoad < 0)
        return false;
    IBuffer* buffer = Buffer_Get(s_QueuedLoad);
    if (s_QueuedLoadSlot >= 0 && buffer != s_QueuedFileBuffer)
        buffer = nullptr;
    bool loaded = false;
    if (buffer == nullptr) {
        DebugConsole->Output("WARNING: Game load failed, the buffer %d is gone\n", s_QueuedLoad);
    } else {
        if (buffer->m_cursor != 0)
            buffer->Seek(0, 0);
        SavedGame saved;
        std::string error;
        if (SavedGame_Read(buffer, &saved, &error)) {
            SavedGame_Apply(saved);
            loaded = true;
        } else {
            DebugConsole->Output("WARNING: Game load failed, the game is unchanged: %s\n", error.c_str());
        }
    }
    DropQueue();
    return loaded;
}

void GameLoad_Reset() { DropQueue(); }
