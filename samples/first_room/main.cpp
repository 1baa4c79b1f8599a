// kavo-first-room: the runner with the first-room sample's compiled functions.
#include "engine/runner/host.h"
#include "samples/first_room/first_room_game.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv, FirstRoom_CompiledInfo()); }
