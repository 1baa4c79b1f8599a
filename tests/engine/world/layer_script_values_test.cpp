// A layer's script values: which values name a script, the proxy made for
// object values only, methods kept alive by the proxy through collections
// (torture mode, stores while marking), and a layer back in its pool
// letting them go.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/object_kinds.h"
#include "engine/vm/entry_points.h"
#include "engine/world/layer_gc_proxy.h"
#include "engine/world/room_layer_pools.h"
#include "tests/engine/runtime/gc_fixture.h"

namespace {

RValue* Nothing(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

class LayerScriptValuesTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        RValue_SetMethodMaker(&RValue_MakeMethod);
        Error_ClearLast();
        m_layer = LayerPool_Take();
    }
    void TearDown() override
    {
        LayerPool_Return(m_layer);
        GC_SetTortureMode(false);
        RValue_SetMethodMaker(nullptr);
        Error_ClearLast();
        CollectorTest::TearDown();
    }
    static RValue Method()
    {
        RValue value;
        RValue_InitMethod(&value, &Nothing, nullptr);
        return value;
    }
    static bool Freed(const CWeakRef* watch) { return watch->m_target == nullptr; }

    CRoomLayer* m_layer = nullptr;
};

struct ScriptValueCase {
    const char* name;
    RValue (*make)();
    bool error;
    bool hasScript;
    bool proxy;
};

RValue RealOf(double v)
{
    RValue value;
    RValue_InitReal(&value, v);
    return value;
}

TEST_F(LayerScriptValuesTest, ValuesThatNameScriptsAndTheProxyTheyNeed)
{
    const ScriptValueCase cases[] = {
        {"real -1 (none)", [] { return RealOf(-1); }, false, false, false},
        {"script index 3", [] { return RealOf(3); }, false, true, false},
        {"script reference", [] {
             RValue value;
             value.i64 = RefValue_Make(kRefTypeScript, 2);
             value.flags = 0;
             value.kind = VALUE_REF;
             return value;
         }, false, true, false},
        {"string: reported, stored all the same", [] {
             RValue value;
             RValue_InitStringCopy(&value, "scr");
             return value;
         }, true, false, false},
        {"method", &Method, false, true, true},
    };
    for (const ScriptValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerPool_Return(m_layer);
        m_layer = LayerPool_Take();
        EXPECT_FALSE(m_layer->HasBeginScript()) << "a layer from its pool has no script";
        Error_ClearLast();
        RValue value = c.make();
        m_layer->SetBeginScript(&value);
        RValue_Release(&value);
        EXPECT_EQ(std::string(Error_GetLastText()),
                  c.error ? "layer_script_begin :: invalid script reference" : "");
        EXPECT_EQ(m_layer->HasBeginScript(), c.hasScript);
        EXPECT_EQ(m_layer->proxy != nullptr, c.proxy);
        EXPECT_FALSE(m_layer->HasEndScript());
    }
    RValue text;
    RValue_InitStringCopy(&text, "scr");
    Error_ClearLast();
    m_layer->SetEndScript(&text);
    RValue_Release(&text);
    EXPECT_EQ(std::string(Error_GetLastText()), "layer_script_end :: invalid script reference");
}

TEST_F(LayerScriptValuesTest, MethodsLiveThroughTortureCollectionsWhileTheLayerHoldsThem)
{
    GC_SetTortureMode(true);
    // Stores land while a collection is marking: the proxy's owner scope
    // and the write barrier must keep the new values.
    GC_Collect(-1);
    GC_Collect(-1);
    RValue begin = Method();
    CWeakRef* watchBegin = Watch(begin.obj);
    m_layer->SetBeginScript(&begin);
    GC_Collect(-1);
    RValue effect = Method();
    CWeakRef* watchEffect = Watch(effect.obj);
    m_layer->SetEffect(&effect);
    for (int i = 0; i < 40; ++i) {
        NewStruct();
        GC_Collect(-1);
    }
    GC_CollectAll();
    EXPECT_FALSE(Freed(watchBegin));
    EXPECT_FALSE(Freed(watchEffect));
    EXPECT_TRUE(m_layer->HasBeginScript());

    // Replacing the begin script drops the old method.
    RValue none = RealOf(-1);
    m_layer->SetBeginScript(&none);
    GC_CollectAll();
    EXPECT_TRUE(Freed(watchBegin));
    EXPECT_FALSE(Freed(watchEffect));
    ASSERT_NE(m_layer->proxy, nullptr) << "the proxy stays once made";

    // Back in its pool, the layer lets the proxy and the effect go.
    LayerPool_Return(m_layer);
    EXPECT_EQ(m_layer->proxy, nullptr);
    EXPECT_EQ(RValue_GetKind(&m_layer->effect), static_cast<uint32_t>(VALUE_UNDEFINED));
    m_layer = LayerPool_Take();
    GC_CollectAll();
    EXPECT_TRUE(Freed(watchEffect));
}

} // namespace
