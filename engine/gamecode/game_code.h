// The one header the game's compiled functions include: values, variables,
// calls, with-statements, exceptions, the direct entries and the heads of
// compiled functions. Compiled game code reaches the engine through it and
// the compiled-game descriptor only (docs/GAME_CODE.md shows how a game
// Part becomes code written with it).
#pragma once

#include "engine/draw/typed_entries.h"
#include "engine/gamecode/call.h"
#include "engine/gamecode/code_entry.h"
#include "engine/gamecode/direct_entries.h"
#include "engine/gamecode/exceptions.h"
#include "engine/gamecode/frame.h"
#include "engine/gamecode/names.h"
#include "engine/gamecode/target.h"
#include "engine/gamecode/value.h"
#include "engine/gamecode/with.h"
#include "engine/runtime/ref_types.h"
#include "engine/vm/compiled_game.h"
