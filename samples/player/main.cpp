// kavo-player: the runner with the player sample's compiled functions.
#include "engine/runner/host.h"
#include "samples/player/player_game.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv, Player_CompiledInfo()); }
