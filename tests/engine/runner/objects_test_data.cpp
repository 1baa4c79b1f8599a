#include "tests/engine/runner/objects_test_data.h"

#include "tools/datafile/data_file_writer.h"

namespace {
const std::vector<std::string> kCodeNames = {
    "vsl_Object_objGrand_Other_4",       "vsl_Object_objBase_Create_0",        "vsl_Object_objBase_Step_0",
    "vsl_Object_objChild_Step_0",        "vsl_Object_objShooter_Collision_1",  "vsl_Object_objGuard_Collision_1",
    "vsl_Object_objGuard_Collision_3",
};

EventEntry Event(int32_t type, int32_t number, const std::string& code)
{
    EventEntry event;
    event.type = type;
    event.number = number;
    event.code = code;
    return event;
}

ObjectEntry Object(const std::string& name, int32_t parent, std::vector<EventEntry> events)
{
    ObjectEntry object;
    object.name = name;
    object.parent = parent;
    object.events = std::move(events);
    return object;
}

GameDescription Hierarchy()
{
    GameDescription game;
    for (const std::string& name : kCodeNames)
        game.code.push_back(CodeEntry{name, 0, 0, 0, {}});
    game.objects.resize(kSlotCount);
    game.objects[kGrand] = Object("objGrand", -1, {Event(7, 4, kCodeNames[0]), Event(2, 0, "")});

    ObjectEntry base = Object("objBase", kGrand, {Event(0, 0, kCodeNames[1]), Event(3, 0, kCodeNames[2])});
    base.sprite = static_cast<int32_t>(0x80000005u);  // bit 31 is only a marker here
    base.solid = true;
    base.visible = false;
    base.persistent = true;
    base.depth = -10;
    base.mask = 9;
    base.physics.usesPhysics = true;
    base.physics.sensor = true;
    base.physics.shape = 2;
    base.physics.density = 0.5f;
    base.physics.restitution = 0.25f;
    base.physics.collisionGroup = 3;
    base.physics.linearDamping = 0.125f;
    base.physics.angularDamping = 0.375f;
    base.physics.friction = 0.75f;
    base.physics.awake = false;
    base.physics.kinematic = true;
    base.physics.points = {{0, 0}, {16, 0}, {16, 8}};
    game.objects[kBase] = base;

    ObjectEntry child = Object("objChild", kBase, {Event(3, 0, kCodeNames[3])});
    child.managed = true;
    game.objects[kChild] = child;
    game.objects[kLeaf] = Object("objLeaf", kChild, {});
    game.objects[kShooter] = Object("objShooter", -1, {Event(4, kBase, kCodeNames[4])});
    game.objects[kGuard] = Object("objGuard", -1, {Event(4, kBase, kCodeNames[5]), Event(4, kChild, kCodeNames[6])});
    game.objects[kShooterKid] = Object("objShooterKid", kShooter, {});
    game.objects[kShooterKid]->sprite = -1;
    return game;
}

} // namespace

const std::vector<std::string>& ObjectsData_CodeNames() { return kCodeNames; }

std::vector<uint8_t> ObjectsData_Hierarchy(int version) { return DataFile_Write(Hierarchy(), version); }

std::vector<uint8_t> ObjectsData_HierarchyWithUncompiledCode(int version, int32_t* missing)
{
    GameDescription game = Hierarchy();
    for (int i = 0; i < 40; ++i)
        game.code.push_back(CodeEntry{"vsl_Object_objExtra_Step_" + std::to_string(i), 0, 0, 0, {}});
    game.objects[kLeaf]->events.push_back(Event(3, 2, game.code.back().name));
    *missing = static_cast<int32_t>(game.code.size()) - 1;
    return DataFile_Write(game, version);
}

std::vector<uint8_t> ObjectsData_Orphans(int version)
{
    GameDescription game;
    game.objects.resize(3);
    game.objects[0] = Object("orphan", 2, {Event(3, 0, "")});
    game.objects[1] = Object("farParent", 150000, {});
    return DataFile_Write(game, version);
}
