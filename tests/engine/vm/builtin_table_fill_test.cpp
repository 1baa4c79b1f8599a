// The families fill the built-in table once per table: a second start-up
// that finds the table filled keeps it, with every id unchanged, where a
// second registration would append a copy of every built-in; a freed table
// is filled again, after anything registered before the families.
#include "engine/runner/builtin_families.h"
#include "tests/engine/vm/vm_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Handler_Probe(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_AssignReal(result, 7); }

std::vector<std::string> TableNames()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < BuiltinFunction_GetCount(); ++i)
        names.push_back(BuiltinFunction_Get(i)->name);
    return names;
}

class BuiltinTableFillTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        BuiltinFunction_FreeTable();
    }
};

TEST_F(BuiltinTableFillTest, TheFamiliesFillATableOnce)
{
    EXPECT_FALSE(BuiltinFunction_IsFilled());
    InitVSLFunctions();
    ASSERT_TRUE(BuiltinFunction_IsFilled());
    const std::vector<std::string> first = TableNames();
    ASSERT_FALSE(first.empty());

    struct Case {
        const char* name;
        void (*before)();
        // Entries registered ahead of the families by `before`.
        std::vector<std::string> ahead;
    };
    const Case cases[] = {
        {"a second start-up over the filled table", [] {}, {}},
        {"a start-up after the shutdown freed the table", [] { BuiltinFunction_FreeTable(); }, {}},
        {"a built-in registered before the families",
         [] {
             BuiltinFunction_FreeTable();
             BuiltinFunction_Register("probe_first", &Handler_Probe, 0);
         },
         {"probe_first"}},
        {"a third start-up keeps that built-in first", [] {}, {"probe_first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        InitVSLFunctions();
        std::vector<std::string> expected = c.ahead;
        expected.insert(expected.end(), first.begin(), first.end());
        EXPECT_EQ(TableNames(), expected);
        EXPECT_TRUE(BuiltinFunction_IsFilled());
    }
    BuiltinFunction_FreeTable();
    EXPECT_FALSE(BuiltinFunction_IsFilled());
    EXPECT_EQ(BuiltinFunction_GetCount(), 0);
}

} // namespace
