#include <gtest/gtest.h>

#include <string>

#include "engine/datafile/code_chunks.h"
#include "engine/world/room_transitions.h"
#include "engine/runtime/global_object.h"
#include "tests/engine/vm/vm_fixture.h"

namespace {
int g_GlobalRuns = 0;
CInstance* g_GlobalSelf = nullptr;
CInstance* g_GlobalOther = nullptr;
double g_ArgumentSum = 0;

RValue* vsl_GlobalScript_init(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    ++g_GlobalRuns;
    g_GlobalSelf = self;
    g_GlobalOther = other;
    return result;
}

RValue* vsl_Script_sum(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** argv)
{
    g_ArgumentSum = 0;
    for (int32_t i = 0; i < argc; ++i)
        g_ArgumentSum += RValue_AsReal(argv[i]);
    RValue_AssignReal(result, g_ArgumentSum);
    return result;
}

RValue* vsl_Script_other(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
} // namespace

class ScriptTableTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        g_GlobalRuns = 0;
        g_PendingRoom = kPendingRoomNone;
        m_sum = AddScriptCode("vsl_Script_sum", &vsl_Script_sum);
        m_other = AddScriptCode("vsl_Script_other", &vsl_Script_other);
        m_init = AddScriptCode("vsl_GlobalScript_init", &vsl_GlobalScript_init);
    }
    int32_t m_sum = 0;
    int32_t m_other = 0;
    int32_t m_init = 0;
};

TEST_F(ScriptTableTest, LookupsByNameIdAndSlot)
{
    ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_walk", 0},
                                          {nullptr, 0},
                                          {"plain", 1},
                                          {"walk", 1},
                                          {"vsl_Script_walk", 1}})));
    EXPECT_EQ(Script_GetCount(), 5);
    // An empty slot.
    EXPECT_EQ(Script_Get(1), nullptr);
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    // Ids and indices.
    EXPECT_TRUE(Script_Exists(3));
    EXPECT_TRUE(Script_Exists(100003));
    EXPECT_FALSE(Script_Exists(5));
    EXPECT_FALSE(Script_Exists(-1));
    EXPECT_STREQ(Script_GetName(100000), "walk");
    EXPECT_STREQ(Script_GetName(2), "plain");
    EXPECT_STREQ(Script_GetName(99), "<undefined>");
    // Both forms of the name find a prefixed script; the higher slot wins.
    EXPECT_EQ(Script_FindIdByName("walk"), 100004);
    EXPECT_EQ(Script_FindIdByName("vsl_Script_walk"), 100004);
    EXPECT_EQ(Script_FindIdByName("plain"), 100002);
    EXPECT_EQ(Script_FindIdByName("missing"), -1);
    EXPECT_EQ(Script_FindIndexByName("walk"), 3);
    EXPECT_EQ(Script_FindIndexByName("vsl_Script_walk"), 4);
    std::vector<int32_t> ids;
    Script_CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 100001, 100002, 100003, 100004}));
}

TEST_F(ScriptTableTest, PrepareBindsFunctionsAndRunsGlobalScriptsOnTheGlobalObject)
{
    ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_sum", static_cast<uint32_t>(m_sum)},
                                          {"vsl_Script_other", static_cast<uint32_t>(m_other) | 0x80000000u}})));
    // A miss before binding must not stick.
    EXPECT_EQ(Script_FindByFunction(&vsl_Script_sum), nullptr);
    const int32_t globals[] = {m_init, m_init};
    Script_SetGlobalScripts(globals, 2);
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_GlobalRuns, 2);
    EXPECT_EQ(reinterpret_cast<KZObjectBase*>(g_GlobalSelf), g_GlobalObject);
    EXPECT_EQ(reinterpret_cast<KZObjectBase*>(g_GlobalOther), g_GlobalObject);

    EXPECT_EQ(Script_FindByFunction(&vsl_Script_sum), Script_Get(0));
    EXPECT_EQ(Script_FindByFunction(&vsl_Script_other), Script_Get(1));
    EXPECT_TRUE(Script_Get(1)->IsConstructor());
    EXPECT_EQ(Script_FindByCodeIndex(m_other), Script_Get(1));
    EXPECT_EQ(Script_FindByCodeIndex(999), nullptr);
    EXPECT_EQ(Script_FindByCodeIndex(999), nullptr);  // from the cache
    auto* notAScript = reinterpret_cast<CompiledScriptFunction>(reinterpret_cast<void (*)()>(&PutU32));
    EXPECT_EQ(Script_FindByFunction(notAScript), nullptr);
    EXPECT_EQ(Script_FindByFunction(notAScript), nullptr);

    RValue args[] = {Real(2), Real(3), Real(4)};
    RValue result = Undefined();
    EXPECT_TRUE(Script_RunById(100000, nullptr, nullptr, 3, &result, args));
    EXPECT_EQ(RValue_AsReal(&result), 9.0);
    EXPECT_FALSE(Script_RunById(100002, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_RunById(-3, nullptr, nullptr, 0, &result, nullptr));
}

TEST_F(ScriptTableTest, GameEndStopsTheGlobalScripts)
{
    const int32_t globals[] = {m_init};
    Script_SetGlobalScripts(globals, 1);
    g_PendingRoom = kPendingRoomEndGame;
    EXPECT_TRUE(Script_Prepare());
    g_PendingRoom = kPendingRoomNone;
    EXPECT_EQ(g_GlobalRuns, 0);
}

TEST_F(ScriptTableTest, ScriptWithoutCompiledFunctionFailsPreparation)
{
    ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_sum", static_cast<uint32_t>(m_sum)}, {"lost", 77}})));
    EXPECT_FALSE(Script_Prepare());
    EXPECT_NE(std::string(Error_GetLastText()).find("COMPILATION ERROR in Script: lost"), std::string::npos);
}

TEST_F(ScriptTableTest, DamagedChunksAreRefused)
{
    const ScriptChunk good = BuildScripts({{"vsl_Script_sum", 0}, {"other", 1}});
    ASSERT_TRUE(LoadScripts(good));
    struct Damage {
        const char* what;
        size_t at;  // offset into the file image
        uint32_t value;
    };
    const size_t slots = good.payload + 4;
    uint32_t firstRecord = 0;
    std::memcpy(&firstRecord, good.file.data() + slots, 4);
    const Damage cases[] = {
        {"count past the chunk", good.payload, 3},
        {"huge count", good.payload, 0xFFFFFFFFu},
        {"record past the file", slots, static_cast<uint32_t>(good.file.size() - 4)},
        {"record far away", slots, 0xFFFFFFF0u},
        {"name past the file", firstRecord, 0xFFFFFFFFu},
        {"name without its length", firstRecord, 2},
        {"name not terminated", firstRecord, firstRecord - 2},
    };
    for (const Damage& damage : cases) {
        ScriptChunk bad = good;
        PutU32(&bad.file, damage.at, damage.value);
        EXPECT_FALSE(LoadScripts(bad)) << damage.what;
        EXPECT_EQ(Script_GetCount(), 0) << damage.what;
    }
    EXPECT_FALSE(SCPT_Load(good.file.data(), good.file.size(), good.file.size() - 2, 8));
    EXPECT_FALSE(SCPT_Load(nullptr, 0, 0, 0));
}
