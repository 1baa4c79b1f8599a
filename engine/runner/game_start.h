// The runner's part of loading a game: find the game file and read it with
// its "options.ini" and debug side file (RunnerLoadGame), run the data file's
// walk (LoadGameData), and prepare scripts, timelines, objects and sequences
// (PrepareGame). The data file's own reading lives in engine/datafile.
// May call: the host's paths, the data file, every subsystem's prepare step.
#pragma once

// Finds and reads the game file; false (with a message) when there is none or
// it cannot be read.
bool RunnerLoadGame();
// Prints "LoadGameData()" and runs GameData_LoadChunks.
bool LoadGameData();
// Prepares scripts (running the global scripts once), timelines, objects and
// sequences, and pushes the render state; a failure is shown (printed when
// headless) and answers false. Least form: timelines are not loaded yet, so
// their step only prints its line; sequences and the render state are the
// least forms of their subsystems.
bool PrepareGame();
