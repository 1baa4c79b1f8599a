#include "engine/draw/room_draw_state.h"

#include "engine/world/room_views.h"

RoomDrawState g_RoomDraw;

void RoomDraw_Reset()
{
    g_RoomDraw = RoomDrawState{};
    g_ViewCurrent = 0;
}

void RoomDraw_AdvanceCursor() { g_RoomDraw.cursorImage += 1.0f; }
