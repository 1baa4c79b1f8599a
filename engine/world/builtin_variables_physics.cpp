// The physics instance variables. Bodies and room physics worlds come with
// the physics subsystem; until then no instance has a body, so the getters
// read undefined (0 contact points) and every write fails with the errors a
// body-less instance or a world-less room gives.
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/world/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/world/builtin_variable_lists.h"

using namespace BuiltinAccess;

namespace {

bool NoBody(CInstance* self)
{
    const char* name = self != nullptr ? Object_GetName(self->i_objectindex) : nullptr;
    ReportRuntimeError("Can not set the physics property for object \"%s\", as physics have not been enabled for "
                       "this object.",
                       name != nullptr ? name : "<undefined>");
    return false;
}

bool GetBodyValue(CInstance*, uint32_t, RValue* result) { return SetUndefined(result); }

// Writes that only need the body.
bool SetBodyValue(CInstance* self, uint32_t, const RValue* v)
{
    Real(v);
    if (self == nullptr || self->m_pPhysicsObject == nullptr)
        return NoBody(self);
    return true;
}

// Writes that need the room, its world and the body: nothing without a room.
bool SetWorldValue(CInstance* self, uint32_t, const RValue* v)
{
    Real(v);
    if (g_CurrentRoom == nullptr)
        return true;
    if (!g_CurrentRoom->HasPhysicsWorld()) {
        ReportRuntimeError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (self == nullptr || self->m_pPhysicsObject == nullptr)
        return NoBody(self);
    return true;
}

bool GetCollisionPoints(CInstance*, uint32_t, RValue* result) { return SetReal(result, 0.0); }

// The contact arrays: a negative index fails; otherwise no collision is
// being reported, so the instance takes no part.
template <const char* Name>
bool GetContact(CInstance*, uint32_t arrayIndex, RValue* result)
{
    const auto index = static_cast<int32_t>(arrayIndex);
    if (index < 0) {
        ReportRuntimeError("Invalid index passed to %s %d", Name, index);
        return false;
    }
    return SetUndefined(result);
}

constexpr char kCollisionX[] = "phy_collision_x";
constexpr char kCollisionY[] = "phy_collision_y";
constexpr char kNormalX[] = "phy_col_normal_x";
constexpr char kNormalY[] = "phy_col_normal_y";

const BuiltinVariableSpec kPhysicsVariables[] = {
    {"phy_rotation", &GetBodyValue, &SetBodyValue},
    {"phy_position_x", &GetBodyValue, &SetWorldValue},
    {"phy_position_y", &GetBodyValue, &SetWorldValue},
    {"phy_angular_velocity", &GetBodyValue, &SetBodyValue},
    {"phy_linear_velocity_x", &GetBodyValue, &SetWorldValue},
    {"phy_linear_velocity_y", &GetBodyValue, &SetWorldValue},
    {"phy_speed_x", &GetBodyValue, &SetWorldValue},
    {"phy_speed_y", &GetBodyValue, &SetWorldValue},
    {"phy_angular_damping", &GetBodyValue, &SetBodyValue},
    {"phy_linear_damping", &GetBodyValue, &SetBodyValue},
    {"phy_bullet", &GetBodyValue, &SetBodyValue},
    {"phy_fixed_rotation", &GetBodyValue, &SetBodyValue},
    {"phy_active", &GetBodyValue, &SetBodyValue},
    {"phy_mass", &GetBodyValue, nullptr},
    {"phy_inertia", &GetBodyValue, nullptr},
    {"phy_com_x", &GetBodyValue, nullptr},
    {"phy_com_y", &GetBodyValue, nullptr},
    {"phy_speed", &GetBodyValue, nullptr},
    {"phy_dynamic", &GetBodyValue, nullptr},
    {"phy_kinematic", &GetBodyValue, nullptr},
    {"phy_sleeping", &GetBodyValue, nullptr},
    {"phy_position_xprevious", &GetBodyValue, nullptr},
    {"phy_position_yprevious", &GetBodyValue, nullptr},
    {"phy_collision_points", &GetCollisionPoints, nullptr},
    {"phy_collision_x", &GetContact<kCollisionX>, nullptr},
    {"phy_collision_y", &GetContact<kCollisionY>, nullptr},
    {"phy_col_normal_x", &GetContact<kNormalX>, nullptr},
    {"phy_col_normal_y", &GetContact<kNormalY>, nullptr},
};

}  // namespace

BuiltinVariableList BuiltinVariables_PhysicsList() { return kPhysicsVariables; }
