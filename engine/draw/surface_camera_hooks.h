// Connects the surface stack to the cameras: a surface made the target saves
// the active camera, and the matching pop makes it active again with the
// saved matrices, or points the active camera at the saved view rectangle
// when the saved camera is gone; and to the sprite drawing's cull switch,
// which every push saves and its pop restores.
// May call: the surface stack, the camera registry, the sprite drawing.
#pragma once

void SurfaceCameraHooks_Install();
