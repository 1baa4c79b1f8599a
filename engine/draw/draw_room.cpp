#include "engine/draw/draw_room.h"

#include "engine/render/display.h"
#include "engine/render/render_state.h"
#include "engine/render/vertex_batch.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/room.h"

bool g_DrawEventEnabled = true;

namespace {

constexpr int32_t kEventDraw = 8;
constexpr int32_t kDrawNumber = 0;
// Visible, and neither deleted, deactivated nor waiting to be destroyed.
constexpr uint32_t kDrawnMask = 0x100013u;
constexpr uint32_t kDrawnValue = kInstFlagVisible;

} // namespace

void DrawRoom()
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    int32_t width = 0;
    int32_t height = 0;
    Display_GetBackBufferSize(&width, &height);
    Graphics_SetViewport(0, 0, width, height);
    Graphics_SetView2D(0.0f, 0.0f, static_cast<float>(room->m_width), static_cast<float>(room->m_height), 0.0f);
    if (room->m_showColour)
        Graphics_Clear((room->m_colour & 0xFFFFFFu) | 0xFF000000u, 1.0f, 7);
    CInstance* next = nullptr;
    for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = next) {
        next = instance->m_pNext;
        if ((instance->m_Instflags & kDrawnMask) == kDrawnValue)
            Event_Dispatch(instance, instance, kEventDraw, kDrawNumber);
    }
    VertexBatch_Flush();
}

void Effects_Step() {}
