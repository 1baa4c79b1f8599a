// A string or an array of strings read as a list of C strings: strings kept
// in order with other elements skipped, the pointers into the argument's own
// values, and the two console lines (no script error) for an array without
// elements and for any other kind.
#include "engine/assets/asset_args.h"
#include "engine/platform/console.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/strings.h"
#include "tests/engine/vm/vm_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string g_console;

class StringListArgument : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        g_console.clear();
        Console_SetOutputCallback([](const char* text) { g_console += text; });
    }
    void TearDown() override
    {
        Console_SetOutputCallback(nullptr);
        for (RValue& value : m_values)
            RValue_Release(&value);
        VmTest::TearDown();
    }
    RValue& Keep(RValue value)
    {
        m_values.push_back(value);
        return m_values.back();
    }
    static RValue Text(const char* text)
    {
        RValue value;
        value.flags = 0;
        RValue_InitStringCopy(&value, text);
        return value;
    }
    static RValue Array(std::vector<RValue> items)
    {
        RValue array;
        array.arr = ArrayRecord_Create();
        array.flags = 0;
        array.kind = VALUE_ARRAY;
        for (size_t i = 0; i < items.size(); ++i) {
            ArrayRecord_SetGrow(&array, &items[i], nullptr, static_cast<int32_t>(i));
            RValue_Release(&items[i]);
        }
        return array;
    }
    std::vector<std::string> Read(const RValue* args, int32_t n, int32_t* count)
    {
        const char** list = Arg_GetStringList(args, n, "tag_get_assets", count);
        std::vector<std::string> strings;
        if (list == nullptr)
            return {"<null>"};
        for (int32_t i = 0; i < *count; ++i)
            strings.emplace_back(list[i]);
        Mem_Free(list);
        return strings;
    }

    std::vector<RValue> m_values;
};

TEST_F(StringListArgument, StringsOfAnArrayOrOneString)
{
    m_values.reserve(4);
    RValue* args = &Keep(Array({Text("enemy"), Real(3), Text("boss")}));
    Keep(Text("flying"));
    int32_t count = -1;
    EXPECT_EQ(Read(args, 0, &count), (std::vector<std::string>{"enemy", "boss"}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Read(args, 1, &count), (std::vector<std::string>{"flying"}));
    EXPECT_EQ(count, 1);
    // The pointers are the argument's own text.
    const char** list = Arg_GetStringList(args, 1, "f", &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], StringRecord_Text(args[1].str));
    Mem_Free(list);
    // An array of no strings gives an empty list, not an error.
    RValue* numbers = &Keep(Array({Real(1), Real(2)}));
    EXPECT_EQ(Read(numbers, 0, &count), std::vector<std::string>{});
    EXPECT_EQ(count, 0);
    EXPECT_EQ(g_console, "");
}

TEST_F(StringListArgument, OtherKindsWriteTheirLineAndGiveNull)
{
    m_values.reserve(4);
    RValue* args = &Keep(Text("enemy"));
    Keep(Real(3));
    Keep(Array({}));
    Keep(Undefined());
    struct Case {
        int32_t n;
        const char* line;
    };
    const Case cases[] = {
        {1, "tag_get_assets: parameter 2 should be string or array of strings\n"},
        {2, "tag_get_assets: array parameter 3 invalid\n"},
        {3, "tag_get_assets: parameter 4 should be string or array of strings\n"},
    };
    for (const Case& c : cases) {
        g_console.clear();
        Error_ClearLast();
        int32_t count = 9;
        EXPECT_EQ(Read(args, c.n, &count), std::vector<std::string>{"<null>"}) << c.n;
        EXPECT_EQ(count, 0) << c.n;
        EXPECT_EQ(g_console, c.line);
        EXPECT_STREQ(Error_GetLastText(), "") << "no script error";
    }
}

} // namespace
