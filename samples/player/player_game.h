// The player sample: one player instance that the arrow keys and WASD move,
// turned to face the mouse; a left click anywhere makes a short-lived flash
// at the mouse; Escape ends the game. Until drawing comes, what happens is
// printed, one line per change.
#pragma once

struct CompiledGameInfo;

const CompiledGameInfo* Player_CompiledInfo();
