// The world's part of start-up wiring: fills the runtime's and the vm's hook
// tables with the world's instances, objects and rooms, and registers the
// readers of the world's chunks (OBJT, ROOM, SPRT, OPTN, LANG, TAGS) in the
// chunk table. Idempotent.
// May call: instances, objects, rooms, the managed-object checks.
#pragma once

void World_InstallHooks();
