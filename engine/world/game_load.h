// Queued game loads: game_load and game_load_buffer (engine/world/game_save.h)
// only queue a buffer; Run_QueuedGameLoad reads it at the start of the next
// step, before the update. The whole save is read into staging first; only
// when every section has been read does the game take it, so a damaged,
// short or foreign save prints one line and leaves the running game as it
// was.
// Invariant: at most one load is queued; the buffer made for a file is
// freed once its load has run, a script's buffer never is.
// May call: the saved game's reader, the buffers, whole files, the save
// area's mapping, the consoles.
#pragma once

// Carries out a queued load: false when none was queued or the save could
// not be read (the game then unchanged).
bool Run_QueuedGameLoad();
// Shutdown and tests: drops a queued load (freeing a file's buffer).
void GameLoad_Reset();
