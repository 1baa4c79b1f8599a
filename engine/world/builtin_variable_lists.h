// The built-in variables that the world owns, as lists for the table (each
// list's order is part of the variables' ids): instance variables x ..
// iap_data, the physics ones, display_aa .. drawn_by_sequence; global ones
// argument_relative .. infinity, room .. transition_steps, score ..
// program_directory, instance_count .. view_camera.
// May call: the accessor files of this folder.
#pragma once

#include "engine/runtime/builtin_variables_access.h"

BuiltinVariableList BuiltinVariables_InstanceList();
BuiltinVariableList BuiltinVariables_PhysicsList();
BuiltinVariableList BuiltinVariables_InstanceTailList();
BuiltinVariableList BuiltinVariables_ArgumentList();
BuiltinVariableList BuiltinVariables_RoomOrderList();
BuiltinVariableList BuiltinVariables_GameList();
BuiltinVariableList BuiltinVariables_RoomList();
