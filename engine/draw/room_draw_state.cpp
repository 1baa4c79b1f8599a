#include "engine/draw/room_draw_state.h"

#include "engine/runtime/gc.h"
#include "engine/world/room_views.h"

RoomDrawState g_RoomDraw;

void RoomDraw_Reset()
{
    if (g_RoomDraw.layerScriptInstance != nullptr)
        GC_SetAuxiliaryInstance(GC_AUX_LAYER_SCRIPTS, nullptr);
    g_RoomDraw = RoomDrawState{};
    g_ViewCurrent = 0;
}

void RoomDraw_AdvanceCursor() { g_RoomDraw.cursorImage += 1.0f; }
