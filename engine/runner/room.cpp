#include "engine/runner/room.h"

CRoom* g_CurrentRoom = nullptr;

void CRoom::FlushPendingDestroys(bool) {}
void CRoom::ScrollViews() {}
void CRoom::UpdateLayers() {}
void CRoom::ApplyActivationChanges() {}

void Run_SetCurrentRoom(CRoom* room) { g_CurrentRoom = room; }
