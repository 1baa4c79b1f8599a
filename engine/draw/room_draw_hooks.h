// Installs what the layers below the room drawing reach through hooks: the
// surface stack's default view and GUI pass (its cameras and cull switch
// are surface_camera_hooks.h's), and the world's room entry (the render
// size) and outside-view cameras.
// Called once at start-up by the runner.
#pragma once

void RoomDraw_InstallHooks();
