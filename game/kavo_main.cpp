// The kavo executable: the runner with the game's compiled functions.
#include "engine/runner/host.h"
#include "game/compiled_game_table.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv, Game_GetCompiledInfo()); }
