// Queued game loads (game_load): carried out at the start of the next step.
// Least form: saving and loading whole game states come with rooms; until
// then nothing can be queued.
#pragma once

// Carries out a queued load; false when none was queued.
bool Game_ProcessQueuedLoad();
