// Start-up wiring of the hook tables through which lower layers reach
// higher ones at run time: the runtime's (instances, objects, the raise of
// run-time errors, message boxes) and the vm's (room names, what a fatal
// report does, the Code Error dialog), and the chunk readers of every
// subsystem above the data file. Idempotent; the runner calls it first
// thing, and so do the tests' and tools' own entry points.
// May call: every layer's hook installer.
#pragma once

void Engine_InstallHooks();
