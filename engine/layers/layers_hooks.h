// The layers' part of start-up wiring: fills the world's room-camera hooks
// (load, room copies, room start and end, saved games) with the camera
// registry. Idempotent.
// May call: the camera registry, the world's hook tables.
#pragma once

void Layers_InstallHooks();
