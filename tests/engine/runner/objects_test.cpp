#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/datafile/data_block.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/world/objects.h"
#include "engine/world/objects_load.h"
#include "engine/world/room.h"
#include "engine/runner/step.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/world/instance.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/variables.h"
#include "engine/vm/code.h"
#include "engine/world/with_scope.h"
#include "engine/runner/builtin_variable_order.h"
#include "tests/engine/vm/vm_fixture.h"
#include "tests/engine/runner/objects_test_data.h"

namespace {

void NoCode(CInstance*, CInstance*) {}

// The payload offset and size of the first chunk with the tag.
bool FindChunk(const std::vector<uint8_t>& bytes, const char* tag, size_t* payload, uint32_t* size)
{
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t chunkSize = 0;
        std::memcpy(&chunkSize, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], tag, 4) == 0) {
            *payload = at + 8;
            *size = chunkSize;
            return true;
        }
        at += 8 + chunkSize;
    }
    return false;
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) { std::memcpy(&(*bytes)[at], &value, 4); }

class ObjectsTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        BuiltinVariable_Init();
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        g_GameData.path = "objects.win";
        for (const std::string& name : ObjectsData_CodeNames())
            m_names.push_back(name);
        for (const std::string& name : m_names)
            AddCode(name.c_str(), NoCode);
    }

    void TearDown() override
    {
        Run_SetCurrentRoom(nullptr);
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        VmTest::TearDown();
        // Instances still filed leave their objects' lists as they go.
        Instance_ClearIdTable();
        ObjectTable_Free();
        Instance_ForgetPrototype();
        BuiltinVariable_Reset();
        GameHeader_Reset();
        g_GameData.path.clear();
    }

    // Loads the OBJT chunk of a file written for version V; the debug
    // console's output goes to *printed.
    bool Load(std::vector<uint8_t> bytes, int version, std::string* printed = nullptr)
    {
        m_bytes = std::move(bytes);
        return LoadBytes(version, printed);
    }

    bool LoadBytes(int version, std::string* printed = nullptr)
    {
        g_GameHeader.version = static_cast<uint8_t>(version);
        EXPECT_TRUE(FindChunk(m_bytes, "OBJT", &m_payload, &m_size));
        testing::internal::CaptureStdout();
        const bool ok = OBJT_Load(DataBlock(m_bytes.data(), m_bytes.size()), m_payload, m_size);
        const std::string output = testing::internal::GetCapturedStdout();
        if (printed != nullptr)
            *printed = output;
        return ok;
    }

    // The offset of object i's record.
    size_t RecordAt(int32_t i) const { return U32At(m_bytes, m_payload + 4 + 4 * static_cast<size_t>(i)); }

    CInstance* NewInstance(int32_t objectIndex)
    {
        CInstance* instance = CInstance_Create(0, 0, ++m_lastId, objectIndex, true);
        Instance_AddToIdTable(instance);
        GC_AddRoot(instance);
        return instance;
    }

    static std::vector<CInstance*> Walk(int32_t target, CInstance* self, bool includeDeactivated = false)
    {
        std::vector<CInstance*> seen;
        InstanceIterator it;
        it.Begin(target, self, nullptr, includeDeactivated);
        // Bounded, so a faulty walk fails instead of hanging.
        for (CInstance* instance = it.Current(); instance != nullptr && seen.size() < 100; instance = it.Current()) {
            seen.push_back(instance);
            it.Next();
        }
        return seen;
    }

    static CEvent* EventOf(int32_t object, int32_t type, int32_t number)
    {
        const CObject* found = ObjectType_Find(object);
        return found != nullptr ? found->GetEvent(type, number) : nullptr;
    }

    std::vector<std::string> m_names;
    std::vector<uint8_t> m_bytes;
    size_t m_payload = 0;
    uint32_t m_size = 0;
    int32_t m_lastId = 100000;
};

TEST_F(ObjectsTest, RecordsLoadFieldForFieldInEveryLayout)
{
    for (int version : {5, 8, 17}) {
        SCOPED_TRACE("version " + std::to_string(version));
        std::string printed;
        ASSERT_TRUE(Load(ObjectsData_Hierarchy(version), version, &printed));
        EXPECT_NE(printed.find("Collision Event time(microsecs)="), std::string::npos);

        EXPECT_EQ(g_ObjectCount, kSlotCount + 1);
        EXPECT_EQ(g_InternalObjectIndex, kSlotCount);
        EXPECT_STREQ(Object_GetName(kSlotCount), "__KZInternalObject__8");
        EXPECT_FALSE(Object_Exists(kEmptySlot));
        EXPECT_STREQ(Object_GetName(kEmptySlot), "<undefined>");
        EXPECT_TRUE(g_AnyManagedObject);

        const CObject* base = ObjectType_Find(kBase);
        ASSERT_NE(base, nullptr);
        EXPECT_STREQ(base->name, "objBase");
        EXPECT_EQ(base->index, kBase);
        EXPECT_EQ(base->spriteIndex, 5);
        EXPECT_EQ(base->objectDepth, -10);
        EXPECT_EQ(base->maskIndex, 9);
        EXPECT_EQ(base->parentIndex, kGrand);
        EXPECT_EQ(base->parent, ObjectType_Find(kGrand));
        // Solid, persistent, not visible; bit 0x10 kept; collision events expanded.
        EXPECT_EQ(base->flags, kObjectFlagSolid | kObjectFlagPersistent | kObjectFlagReserved |
                                   kObjectFlagCollisionsExpanded);
        EXPECT_EQ(ObjectType_Find(kChild)->flags,
                  kObjectFlagVisible | kObjectFlagManaged | kObjectFlagReserved | kObjectFlagCollisionsExpanded);
        EXPECT_EQ(ObjectType_Find(kShooterKid)->spriteIndex, -1);
        EXPECT_EQ(ObjectType_Find(kGrand)->parent, nullptr);

        if (version < 6) {
            EXPECT_FALSE(base->usesPhysics);
            EXPECT_EQ(base->physicsVertexCount, 0);
            EXPECT_EQ(base->physicsVertices, nullptr);
        } else {
            EXPECT_TRUE(base->usesPhysics);
            EXPECT_TRUE(base->sensor);
            EXPECT_EQ(base->shape, 2);
            EXPECT_FLOAT_EQ(base->density, 0.5f);
            EXPECT_FLOAT_EQ(base->restitution, 0.25f);
            EXPECT_EQ(base->collisionGroup, 3);
            EXPECT_FLOAT_EQ(base->linearDamping, 0.125f);
            EXPECT_FLOAT_EQ(base->angularDamping, 0.375f);
            ASSERT_EQ(base->physicsVertexCount, 3);
            EXPECT_FLOAT_EQ(base->physicsVertices[2].x, 16.0f);
            EXPECT_FLOAT_EQ(base->physicsVertices[2].y, 8.0f);
            // Versions 6 to 8 have no friction, awake or kinematic fields.
            EXPECT_FLOAT_EQ(base->physicsFriction, version >= 9 ? 0.75f : 0.2f);
            EXPECT_EQ(base->awake, version < 9);
            EXPECT_EQ(base->kinematic, version >= 9);
        }

        // Events carry their code object and the defining object.
        const CEvent* create = EventOf(kBase, 0, 0);
        ASSERT_NE(create, nullptr);
        ASSERT_NE(create->code, nullptr);
        EXPECT_EQ(create->code->m_codeIndex, 1);
        EXPECT_STREQ(create->code->m_name, "vsl_Object_objBase_Create_0");
        EXPECT_EQ(create->objectIndex, kBase);
        const CEvent* alarm = EventOf(kGrand, 2, 0);
        ASSERT_NE(alarm, nullptr);
        EXPECT_EQ(alarm->code, nullptr);

        ObjectTable_Free();
        Code_Free();
        EXPECT_EQ(g_ObjectCount, 0);
        EXPECT_FALSE(Object_Exists(kBase));
    }
}

TEST_F(ObjectsTest, InheritedEventsShareTheDefiningObjectsEvent)
{
    ASSERT_TRUE(Load(ObjectsData_Hierarchy(17), 17));
    // The child overrides Step and inherits Create from its parent and Other
    // 4 from its grandparent (through a parent that lacks it).
    EXPECT_EQ(EventOf(kChild, 3, 0)->objectIndex, kChild);
    EXPECT_NE(EventOf(kChild, 3, 0), EventOf(kBase, 3, 0));
    EXPECT_EQ(EventOf(kChild, 0, 0), EventOf(kBase, 0, 0));
    EXPECT_EQ(EventOf(kChild, 7, 4), EventOf(kGrand, 7, 4));
    EXPECT_EQ(EventOf(kBase, 7, 4)->objectIndex, kGrand);
    // The nearer ancestor wins.
    EXPECT_EQ(EventOf(kLeaf, 3, 0), EventOf(kChild, 3, 0));
    EXPECT_TRUE(ObjectType_Find(kLeaf)->HasEvent(2, 0));
    EXPECT_FALSE(ObjectType_Find(kLeaf)->HasEvent(3, 1));
    EXPECT_EQ(EventOf(kShooter, 0, 0), nullptr);

    // Collision events answer for every descendant of the other object; an
    // own handler for a descendant decides below it.
    CEvent* shot = EventOf(kShooter, 4, kBase);
    EXPECT_EQ(EventOf(kShooter, 4, kChild), shot);
    EXPECT_EQ(EventOf(kShooter, 4, kLeaf), shot);
    CEvent* guardChild = EventOf(kGuard, 4, kChild);
    EXPECT_NE(guardChild, EventOf(kGuard, 4, kBase));
    EXPECT_EQ(guardChild->objectIndex, kGuard);
    EXPECT_EQ(EventOf(kGuard, 4, kLeaf), guardChild);
    // A child of the colliding object takes its events and their expansions.
    EXPECT_EQ(EventOf(kShooterKid, 4, kBase), shot);
    EXPECT_EQ(EventOf(kShooterKid, 4, kLeaf), shot);

    EXPECT_TRUE(ObjectType_Find(kBase)->children.Contains(kChild));
    EXPECT_FALSE(ObjectType_Find(kBase)->children.Contains(kLeaf));
    EXPECT_TRUE(ObjectType_Find(kChild)->HasAncestor(kGrand));
    EXPECT_FALSE(ObjectType_Find(kChild)->HasAncestor(kChild));

    // Name lookups: exact and case-sensitive; the internal object is left out.
    EXPECT_EQ(Object_IndexFromName("objLeaf"), kLeaf);
    EXPECT_EQ(Object_IndexFromName("objleaf"), -1);
    std::vector<int32_t> ids;
    Object_ListIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{kGrand, kBase, kChild, kLeaf, kShooter, kGuard, kShooterKid}));

    // Marking for the collision tree spreads to descendants, not past an
    // object already in collision pairs.
    ObjectType_Find(kLeaf)->flags |= kObjectFlagCollisionPair;
    ObjectType_Find(kBase)->MarkInstancesInTree();
    EXPECT_NE(ObjectType_Find(kChild)->flags & kObjectFlagInTreeOnDemand, 0u);
    EXPECT_EQ(ObjectType_Find(kLeaf)->flags & kObjectFlagInTreeOnDemand, 0u);
    EXPECT_EQ(ObjectType_Find(kGrand)->flags & kObjectFlagInTreeOnDemand, 0u);
}

TEST_F(ObjectsTest, InstanceListsAndTheIteratorCoverDescendants)
{
    ASSERT_TRUE(Load(ObjectsData_Hierarchy(17), 17));
    CInstance* b = NewInstance(kBase);
    CInstance* c = NewInstance(kChild);
    CInstance* l = NewInstance(kLeaf);
    CInstance* s = NewInstance(kShooter);
    EXPECT_EQ(ObjectType_Find(kBase)->instances.count, 1);
    EXPECT_EQ(ObjectType_Find(kBase)->allInstances.count, 3);
    EXPECT_EQ(ObjectType_Find(kChild)->allInstances.count, 2);
    EXPECT_EQ(ObjectType_Find(kGrand)->allInstances.count, 3);

    EXPECT_EQ(Walk(kBase, nullptr), (std::vector<CInstance*>{b, c, l}));
    EXPECT_EQ(Walk(kChild, nullptr), (std::vector<CInstance*>{c, l}));
    EXPECT_EQ(Walk(kGrand, nullptr), (std::vector<CInstance*>{b, c, l}));
    EXPECT_TRUE(Walk(kEmptySlot, nullptr).empty());
    EXPECT_TRUE(Walk(-4, nullptr).empty());
    EXPECT_TRUE(Walk(999999, nullptr).empty());
    EXPECT_EQ(Walk(l->i_id, nullptr), std::vector<CInstance*>{l});
    EXPECT_EQ(Walk(-1, s), std::vector<CInstance*>{s});
    // The global object is no instance: Current ends, CurrentObject has it.
    InstanceIterator global;
    global.Begin(-5, s, nullptr, false);
    EXPECT_EQ(global.Current(), nullptr);
    EXPECT_EQ(global.CurrentObject(), g_GlobalObject);

    // Pending object changes follow the object's own list; an object with no
    // instances yields exactly the changed one.
    CInstance_SetObjectIndex(s, kLeaf);
    EXPECT_EQ(Walk(kChild, nullptr), (std::vector<CInstance*>{c, l, s}));
    EXPECT_EQ(Walk(kLeaf, nullptr), (std::vector<CInstance*>{l, s}));
    CInstance* g = NewInstance(kShooterKid);
    CInstance_SetObjectIndex(g, kGuard);
    EXPECT_EQ(Walk(kGuard, nullptr), std::vector<CInstance*>{g});

    CInstance_FinishObjectChange(s);
    CInstance_FinishObjectChange(g);
    g_ObjectChanges.Clear();
    EXPECT_EQ(ObjectType_Find(kShooter)->allInstances.count, 0);
    EXPECT_EQ(ObjectType_Find(kGuard)->instances.count, 1);
    EXPECT_EQ(Walk(kBase, nullptr), (std::vector<CInstance*>{b, c, l, s}));

    // Room walks: the active list only; deactivated ones at the end of an
    // object walk when asked for.
    CRoom room;
    Run_SetCurrentRoom(&room);
    room.m_Active.Append(b);
    room.m_Active.Append(c);
    CInstance* sleeper = CInstance_Create(0, 0, ++m_lastId, kChild, false);
    GC_AddRoot(sleeper);
    sleeper->m_Instflags |= kInstFlagDeactivated | kInstFlagOnDeactivatedList;
    room.m_Deactive.Append(sleeper);
    EXPECT_EQ(Walk(-3, nullptr, true), (std::vector<CInstance*>{b, c}));
    EXPECT_EQ(Walk(kBase, nullptr), (std::vector<CInstance*>{b, c, l, s}));
    EXPECT_EQ(Walk(kBase, nullptr, true), (std::vector<CInstance*>{b, c, l, s, sleeper}));
    EXPECT_TRUE(Walk(kShooter, nullptr, true).empty());
    // Activated in this step while still stored on the deactivated list.
    g_ActivationChanges.AddUnique(sleeper);
    EXPECT_EQ(Walk(kChild, nullptr), (std::vector<CInstance*>{c, l, s, sleeper}));
    g_ActivationChanges.Clear();
    room.m_Active.Remove(b);
    room.m_Active.Remove(c);
    room.m_Deactive.Remove(sleeper);

    b->m_pObject->RemoveInstance(b);
    EXPECT_EQ(ObjectType_Find(kGrand)->allInstances.count, 3);
    EXPECT_EQ(Walk(kBase, nullptr), (std::vector<CInstance*>{c, l, s}));
    Object_ClearAllInstanceLists();
    EXPECT_EQ(ObjectType_Find(kGrand)->allInstances.count, 0);
    EXPECT_TRUE(Walk(kBase, nullptr).empty());
}

TEST_F(ObjectsTest, VariableAccessAndWithReachAnObjectAndItsChildren)
{
    ASSERT_TRUE(Load(ObjectsData_Hierarchy(8), 8));
    CInstance* b = NewInstance(kBase);
    CInstance* c = NewInstance(kChild);
    CInstance* l = NewInstance(kLeaf);
    CInstance* s = NewInstance(kShooter);
    const int32_t hp = Variable_SlotIdForName("hp");

    RValue target;
    target.flags = 0;
    RValue value;
    value.flags = 0;
    RValue_InitReal(&target, kChild);
    RValue_InitReal(&value, 7.0);
    EXPECT_TRUE(Variable_SetOnTarget(&target, hp, kNoArrayIndex, &value));
    EXPECT_EQ(KZObjectBase_FindSlot(b, hp), nullptr);
    EXPECT_DOUBLE_EQ(KZObjectBase_FindSlot(c, hp)->real, 7.0);
    EXPECT_DOUBLE_EQ(KZObjectBase_FindSlot(l, hp)->real, 7.0);
    RValue_InitReal(&target, kGrand);
    RValue_InitReal(&value, 3.0);
    EXPECT_TRUE(Variable_SetOnTarget(&target, hp, kNoArrayIndex, &value));
    for (CInstance* instance : {b, c, l})
        EXPECT_DOUBLE_EQ(KZObjectBase_FindSlot(instance, hp)->real, 3.0);
    EXPECT_EQ(KZObjectBase_FindSlot(s, hp), nullptr);
    RValue read;
    read.flags = 0;
    RValue_InitUnset(&read);
    EXPECT_TRUE(Variable_GetOnTargetIndex(kChild, hp, kNoArrayIndex, &read, false, false));
    EXPECT_DOUBLE_EQ(read.real, 3.0);

    // A with-statement on an object runs for it and its descendants.
    std::vector<CInstance*> passes;
    CInstance* self = s;
    CInstance* other = nullptr;
    RValue_InitReal(&target, kBase);
    WithScope scope;
    if (WithScope_Begin(&scope, &self, &other, &target) > 0) {
        do {
            passes.push_back(self);
        } while (WithScope_Next(&scope, &self));
    }
    WithScope_End(&scope, &self, &other);
    std::sort(passes.begin(), passes.end());
    std::vector<CInstance*> expected{b, c, l};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(passes, expected);
    EXPECT_EQ(self, s);
}

struct BadObjectData {
    const char* what;
    int version;
    // Breaks the file; answers the offset the error must name.
    size_t (*breakIt)(std::vector<uint8_t>* bytes, size_t payload);
};

size_t RecordField(const std::vector<uint8_t>& bytes, size_t payload, int32_t i)
{
    return payload + 4 + 4 * static_cast<size_t>(i);
}

const BadObjectData kBadData[] = {
    {"record offset outside the file", 17,
     [](std::vector<uint8_t>* bytes, size_t payload) {
         PutU32(bytes, RecordField(*bytes, payload, kChild), static_cast<uint32_t>(bytes->size()) + 64);
         return RecordField(*bytes, payload, kChild);
     }},
    {"name offset outside the file", 5,
     [](std::vector<uint8_t>* bytes, size_t payload) {
         const size_t record = U32At(*bytes, RecordField(*bytes, payload, kLeaf));
         PutU32(bytes, record, static_cast<uint32_t>(bytes->size()) + 4);
         return record;
     }},
    {"point count past the file", 17,
     [](std::vector<uint8_t>* bytes, size_t payload) {
         const size_t record = U32At(*bytes, RecordField(*bytes, payload, kBase));
         PutU32(bytes, record + 68, 0x20000000u);
         return record + 68;
     }},
    {"event list offset outside the file", 8,
     [](std::vector<uint8_t>* bytes, size_t payload) {
         // objLeaf has no points: its event lists follow the record at 72.
         const size_t record = U32At(*bytes, RecordField(*bytes, payload, kLeaf));
         PutU32(bytes, record + 72 + 4, 0xFFFFFFF0u);
         return record + 72 + 4;
     }},
    // A record moved to the file's end, with a good name: its base fits and
    // the physics fields run out, each layout at the first field past the end.
    {"physics field past the file", 17,
     [](std::vector<uint8_t>* bytes, size_t payload) {
         const size_t record = bytes->size() - 44;
         PutU32(bytes, record, U32At(*bytes, U32At(*bytes, RecordField(*bytes, payload, kLeaf))));
         PutU32(bytes, RecordField(*bytes, payload, kLeaf), static_cast<uint32_t>(record));
         return record + 44;
     }},
    {"physics field past the file, older layout", 8,
     [](std::vector<uint8_t>* bytes, size_t payload) {
         const size_t record = bytes->size() - 40;
         PutU32(bytes, record, U32At(*bytes, U32At(*bytes, RecordField(*bytes, payload, kLeaf))));
         PutU32(bytes, RecordField(*bytes, payload, kLeaf), static_cast<uint32_t>(record));
         return record + 40;
     }},
    {"parent cycle", 17,
     [](std::vector<uint8_t>* bytes, size_t payload) {
         // objGrand's parent becomes its grandchild objChild.
         const size_t record = U32At(*bytes, RecordField(*bytes, payload, kGrand));
         PutU32(bytes, record + 28, kChild);
         return record + 28;
     }},
    {"object that is its own parent", 5,
     [](std::vector<uint8_t>* bytes, size_t payload) {
         const size_t record = U32At(*bytes, RecordField(*bytes, payload, kShooter));
         PutU32(bytes, record + 28, kShooter);
         return record + 28;
     }},
};

TEST_F(ObjectsTest, BadDataIsALoadErrorWithChunkAndOffset)
{
    for (const BadObjectData& bad : kBadData) {
        SCOPED_TRACE(bad.what);
        m_bytes = ObjectsData_Hierarchy(bad.version);
        ASSERT_TRUE(FindChunk(m_bytes, "OBJT", &m_payload, &m_size));
        const size_t offset = bad.breakIt(&m_bytes, m_payload);
        std::string printed;
        EXPECT_FALSE(LoadBytes(bad.version, &printed));
        EXPECT_NE(printed.find("objects.win: "), std::string::npos) << printed;
        EXPECT_NE(printed.find("in chunk \"OBJT\" at offset " + std::to_string(offset) + "\n"), std::string::npos)
            << printed;
        // Nothing half-built: no objects, no code objects.
        EXPECT_EQ(g_ObjectCount, 0);
        EXPECT_FALSE(Object_Exists(kGrand));
        EXPECT_EQ(Code_GetCount(), 0);
        ObjectTable_Free();
    }
}

TEST_F(ObjectsTest, ACodeIndexOutsideTheCodeTableIsALoadError)
{
    // The data file names more code than the program was compiled with.
    int32_t missing = 0;
    m_bytes = ObjectsData_HierarchyWithUncompiledCode(17, &missing);
    // The action record: 32 unread bytes, then the code index.
    std::vector<uint8_t> pattern(32, 0);
    pattern.resize(36);
    std::memcpy(&pattern[32], &missing, 4);
    const auto found = std::search(m_bytes.begin(), m_bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(found, m_bytes.end());
    const size_t codeAt = static_cast<size_t>(found - m_bytes.begin()) + 32;

    std::string printed;
    EXPECT_FALSE(LoadBytes(17, &printed));
    EXPECT_NE(printed.find("code index " + std::to_string(missing) + " outside the code table (7 entries) in chunk "
                           "\"OBJT\" at offset " + std::to_string(codeAt)),
              std::string::npos)
        << printed;
    EXPECT_EQ(g_ObjectCount, 0);
    EXPECT_EQ(Code_GetCount(), 0);
}

TEST_F(ObjectsTest, AnEmptySlotAndAParentThatNamesNoObject)
{
    ASSERT_TRUE(Load(ObjectsData_Orphans(17), 17));
    EXPECT_EQ(g_ObjectCount, 4);
    EXPECT_STREQ(Object_GetName(3), "__KZInternalObject__3");
    EXPECT_EQ(ObjectType_Find(0)->parent, nullptr);
    EXPECT_EQ(ObjectType_Find(0)->parentIndex, 2);
    EXPECT_EQ(ObjectType_Find(1)->parent, nullptr);
    EXPECT_EQ(ObjectType_Find(1)->parentIndex, 150000);
    EXPECT_FALSE(g_AnyManagedObject);
    EXPECT_TRUE(Object_Prepare());
}

} // namespace
