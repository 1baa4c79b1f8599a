// The game's compiled-function table: every script, object event and room
// creation code of the game, bound by code index. The game's functions arrive
// with the game's own issues; the table is empty until then.
#pragma once

struct CompiledGameInfo;

const CompiledGameInfo* Game_GetCompiledInfo();
