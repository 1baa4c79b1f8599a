// Stop requests from the terminal: SIGINT and SIGTERM set a flag that the
// main thread's message pump reads, so that the game ends as when its window
// is closed, instead of dying mid-frame.
// May call: POSIX signals.
#pragma once

void OS_InstallStopSignals();
// True once after each stop request (the flag is cleared by reading it).
bool OS_TakeStopRequest();
