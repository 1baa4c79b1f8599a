#include "engine/gamecode/direct_entries.h"

#include "engine/gamecode/frame.h"
#include "engine/runtime/ref_types.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance_commands.h"
#include "engine/world/room_navigation.h"
#include "engine/world/room_table.h"

Value InstanceCreateDepth(double x, double y, int32_t depth, int32_t objectIndex)
{
    CInstance* instance = Command_CreateInstanceDepth(objectIndex, static_cast<float>(x), static_cast<float>(y),
                                                      depth, nullptr, nullptr);
    return Value(AssetRef{kRefTypeInstance, instance != nullptr ? instance->i_id : -1});
}

void InstanceDestroy()
{
    if (GameFrame* frame = GameFrame::Innermost())
        Command_DestroyInstance(frame->Self());
}

void EventUser(int32_t n)
{
    if (GameFrame* frame = GameFrame::Innermost())
        Event_User(frame->Self(), frame->Other(), n);
}

void RoomGoto(int32_t roomIndex) { Command_RoomGoto(roomIndex); }

Value RoomGetName(int32_t roomIndex)
{
    const char* name = Room_GetName(roomIndex);
    return Value(name != nullptr ? name : "");
}

void GameEnd(int32_t exitCode) { Game_End(exitCode); }
