#include "engine/runner/game_header.h"

GameHeader g_GameHeader;
bool g_OptionFreezeOnLostFocus = false;

void GameHeader_Reset()
{
    g_GameHeader = GameHeader{};
    g_OptionFreezeOnLostFocus = false;
}
