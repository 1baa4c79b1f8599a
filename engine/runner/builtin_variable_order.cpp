#include "engine/runner/builtin_variable_order.h"

#include "engine/runtime/builtin_variables.h"
#include "engine/world/builtin_variable_lists.h"

void BuiltinVariable_Init()
{
    BuiltinVariable_Reset();
    BuiltinVariable_AddList(BuiltinVariables_InstanceList());
    BuiltinVariable_AddList(BuiltinVariables_PhysicsList());
    BuiltinVariable_AddList(BuiltinVariables_InstanceTailList());
    BuiltinVariable_EndInstanceVariables();
    BuiltinVariable_AddList(BuiltinVariables_ArgumentList());
    BuiltinVariable_AddList(BuiltinVariables_RoomOrderList());
    BuiltinVariable_AddList(BuiltinVariables_GameList());
    BuiltinVariable_AddList(BuiltinVariables_RoomList());
    BuiltinVariable_AddList(BuiltinVariables_EnvironmentList());
    OS_RegisterVariables();
    Rollback_RegisterVariables();
    Wallpaper_RegisterVariables();
}
