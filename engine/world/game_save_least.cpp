// Saving and loading are not built yet: each entry says so on the debug
// console and does nothing; the buffer forms answer false.
#include "engine/world/game_save.h"

#include "engine/platform/console.h"

void Game_SaveToFile(const char*) { DebugConsole->Output("game_save: saving the game is not built yet\n"); }

bool Game_SaveToBuffer(int32_t)
{
    DebugConsole->Output("game_save_buffer: saving the game is not built yet\n");
    return false;
}

void Game_LoadFromFile(const char*) { DebugConsole->Output("game_load: loading a game is not built yet\n"); }

bool Game_LoadFromBuffer(int32_t)
{
    DebugConsole->Output("game_load_buffer: loading a game is not built yet\n");
    return false;
}
