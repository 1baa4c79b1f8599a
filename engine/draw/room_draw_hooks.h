// Installs what the layers below the room drawing reach through hooks: the
// surface stack's cameras, default view, GUI pass and sprite cull switch,
// and the world's room entry (the render size) and outside-view cameras.
// Called once at start-up by the runner.
#pragma once

void RoomDraw_InstallHooks();
