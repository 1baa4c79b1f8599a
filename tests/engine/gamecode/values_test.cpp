// Value: kinds and references through copies and moves, the engine's
// operator rules and its one comparison, and conversions with their errors.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/string_record.h"
#include "tests/engine/gamecode/game_code_fixture.h"

namespace {

int32_t RefCount(const Value& value) { return value.Raw()->str->count; }

} // namespace

using GameCodeValues = GameCodeTest;

TEST_F(GameCodeValues, CopiesCountReferencesAndMovesStealThem)
{
    Value text = Value("abc") + Value("def");
    ASSERT_TRUE(text.IsString());
    EXPECT_EQ(RefCount(text), 1);
    {
        Value copy = text;
        EXPECT_EQ(RefCount(text), 2);
        Value moved = std::move(copy);
        EXPECT_TRUE(copy.IsUndefined());
        EXPECT_EQ(RefCount(text), 2);
        moved = Value(7);
        EXPECT_EQ(RefCount(text), 1);
    }
    EXPECT_STREQ(text.Text(), "abcdef");
}

TEST_F(GameCodeValues, ArithmeticFollowsTheEngineKindRules)
{
    struct Case {
        const char* what;
        Value result;
        uint32_t kind;
        double real;
    };
    const Value truth = true;
    Value boolSum = truth;
    boolSum += 2;
    Value repeated = 3 * Value("ab");
    Value int32Sum = Value::Int32(2147483647);
    int32Sum += Value::Int32(1);
    const Case cases[] = {
        {"real + real", Value(1.5) + 2, VALUE_REAL, 3.5},
        {"constant - value", 10 - Value(4), VALUE_REAL, 6},
        {"bool += 2 keeps the bool", boolSum, VALUE_BOOL, 3},
        {"int32 wraps", int32Sum, VALUE_INT32, -2147483648.0},
        {"int32 + real is real", Value::Int32(2) + 0.5, VALUE_REAL, 2.5},
        {"real % real", Value(7.5) % Value(2), VALUE_REAL, 1.5},
        {"negation keeps int32", -Value::Int32(5), VALUE_INT32, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.Kind(), c.kind);
        const RValue* raw = c.result.Raw();
        const double got = c.kind == VALUE_INT32 ? raw->i32 : raw->real;
        EXPECT_EQ(got, c.real);
    }
    EXPECT_STREQ(repeated.Text(), "ababab");
}

TEST_F(GameCodeValues, ComparisonsUseTheMathEpsilonAndRefuseUnorderedPairs)
{
    EXPECT_TRUE(Value(0.1 + 0.2) == 0.3);
    EXPECT_TRUE(Value(1.0) == Value(1.000001));
    EXPECT_FALSE(Value(1.0) != Value(1.000001));
    EXPECT_TRUE(Value(1.0) != Value(1.1));
    EXPECT_TRUE(Value("a") < Value("b"));
    EXPECT_TRUE(Value("hero") == Value("hero"));
    EXPECT_TRUE(2 < Value(3));
    // undefined against a number has no order: every ordering is false.
    const Value undefined;
    EXPECT_FALSE(undefined < 1);
    EXPECT_FALSE(undefined >= 1);
    EXPECT_FALSE(1 > undefined);
    EXPECT_FALSE(undefined == 0);
}

TEST_F(GameCodeValues, ConversionsRaiseTheGettersErrors)
{
    EXPECT_EQ(Value("12").Real(), 12.0);
    EXPECT_TRUE(Value(0.6).Bool());
    EXPECT_FALSE(Value(0.4).Bool());
    EXPECT_STREQ(Value(4).Text(), "4");
    const std::string message = RunCatching([] { Array({1}).Real(); });
    EXPECT_NE(message.find("incorrect type"), std::string::npos) << message;
    const std::string added = RunCatching([] { Value("a") + 1; });
    EXPECT_EQ(added, "unable to add a number to string");
}
