// Fills the world's instance entries of its room-layer hooks with the
// operations on instances on layers, and the layers' step. Idempotent.
// May call: the room layers.
#pragma once

void InstanceLayers_InstallHooks();
